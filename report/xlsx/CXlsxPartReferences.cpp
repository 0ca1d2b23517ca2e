#include "CXlsxPartReferences.h"

#include "CXlsxFormulaText.h"
#include "CXlsxXml.h"

#include <cstring>
#include <iterator>

namespace XlsxPartReferences {

namespace {

// Elements whose text is a formula: x14 "xm:f" and chart "c:f" are "f".
const char* const kFormulaElements[] = { "f", "formula", "formula1", "formula2", "calculatedColumnFormula",
                                         "totalsRowFormula" };
// Attributes whose value is a formula or a location: links, form
// controls, shapes that show a cell.
const char* const kFormulaAttributes[] = { "location", "fmlaLink", "fmlaRange", "fmlaTxbx", "fmlaGroup", "textlink" };

bool In(const char* name, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(name, names[i]) == 0)
            return true;
    return false;
}

} // namespace

bool RenameSheet(pugi::xml_node node, const std::string& oldName, const std::string& newName)
{
    bool changed = false;
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        const char* local = XlsxXml::LocalName(n.name());
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            // a colour scale's or data bar's threshold may be a formula too
            if (In(a.name(), kFormulaAttributes, std::size(kFormulaAttributes))
                || (std::strcmp(local, "cfvo") == 0 && std::strcmp(a.name(), "val") == 0)) {
                std::string text = a.value();
                if (XlsxFormulaText::RenameSheet(text, oldName, newName)) {
                    a.set_value(text.c_str());
                    changed = true;
                }
            } else if (std::strcmp(local, "worksheetSource") == 0 && std::strcmp(a.name(), "sheet") == 0
                       && XlsxFormulaText::SameSheetName(a.value(), oldName)) {
                a.set_value(newName.c_str()); // a plain name, not a reference
                changed = true;
            }
        }
        if (In(local, kFormulaElements, std::size(kFormulaElements))) {
            std::string text = n.text().get();
            if (XlsxFormulaText::RenameSheet(text, oldName, newName)) {
                n.text().set(text.c_str());
                changed = true;
            }
        }
        // x14 formulas hold theirs in a child ("x14:formula1" > "xm:f")
        changed = RenameSheet(n, oldName, newName) || changed;
    }
    return changed;
}

bool MayHoldReferences(const char* contentType)
{
    static const char* const kinds[] = { "drawingml.chart+xml", "chartex+xml", "drawing+xml", "controlproperties+xml",
                                         "pivotCacheDefinition+xml", "table+xml" };
    const size_t length = std::strlen(contentType);
    for (const char* kind : kinds) {
        const size_t n = std::strlen(kind);
        if (length >= n && std::strcmp(contentType + length - n, kind) == 0)
            return true;
    }
    return false;
}

} // namespace XlsxPartReferences
