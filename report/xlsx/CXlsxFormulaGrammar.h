// Whether a typed text is a formula as Excel's grammar has it (A1 style,
// English names and separators): operands, operators, function calls,
// references, strings, array constants and balanced brackets, where each
// name names something of the workbook: a function called with
// parentheses, a defined name, a table and its columns, a sheet or a cell.
// Excel takes such a text as a formula; the rest stays text, also forms
// the file stores under other names ("=A1#", "=@A1", "[@Column]").
#pragma once

#include <string_view>

class CXlsxNames;

namespace XlsxFormulaGrammar {

// text with its leading "=", typed into the worksheet sheet (1-based) of
// the workbook whose names are names; false for a text without one, for
// one longer than Excel's 8192 characters and for one nested deeper than
// 255 levels.
bool IsFormula(std::string_view text, const CXlsxNames& names, int sheet);

} // namespace XlsxFormulaGrammar
