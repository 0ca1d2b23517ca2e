// Whether a typed text is a formula as Excel's grammar has it (A1 style,
// English names and separators): operands, operators, function calls,
// references, strings, array constants and balanced brackets, where each
// name names something of the workbook: a function called with
// parentheses, a defined name, a table (by its bare name, or with its
// columns), a sheet or a cell; or a name LET or LAMBDA binds, within that
// call. Excel takes such a text as a formula; the rest stays text, also
// forms the file stores under other names ("=A1#", "=@A1", "[@Column]").
#pragma once

#include <string>
#include <string_view>

class CXlsxNames;

namespace XlsxFormulaGrammar {

// text with its leading "=", typed into the worksheet sheet (1-based) of
// the workbook whose names are names; false for a text without one, for
// one longer than Excel's 8192 characters and for one nested deeper than
// 255 levels. stored, when given, gets the formula (without "=") as the
// file stores it: LET, LAMBDA and the helpers that take a LAMBDA with
// "_xlfn." and the names they bind with "_xlpm.", as Excel writes them.
bool IsFormula(std::string_view text, const CXlsxNames& names, int sheet, std::string* stored = nullptr);

} // namespace XlsxFormulaGrammar
