// Sheet references that parts hold outside cell formulas and defined names:
// the formulas of validations, conditional formats, sparklines, charts,
// tables and form controls, the locations of links, the source sheets of
// pivot caches. A renamed sheet is renamed in each of them.
#pragma once

#include <pugixml.hpp>

#include <string>

namespace XlsxPartReferences {

// Every reference to oldName in node's tree made to refer to newName;
// true when anything changed.
bool RenameSheet(pugi::xml_node node, const std::string& oldName, const std::string& newName);

// Whether a part of this content type may hold such references (worksheets
// aside, which the workbook keeps in memory).
bool MayHoldReferences(const char* contentType);

} // namespace XlsxPartReferences
