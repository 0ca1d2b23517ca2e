// Whether a typed text is a formula as Excel's grammar has it (A1 style,
// English names and separators): operands, operators, function calls,
// references, strings, array constants and balanced brackets. Excel takes
// such a text as a formula and refuses the rest, which stays text.
#pragma once

#include <string_view>

namespace XlsxFormulaGrammar {

// text with its leading "="; false for a text without one, for one longer
// than Excel's 8192 characters and for one nested deeper than 255 levels.
bool IsFormula(std::string_view text);

} // namespace XlsxFormulaGrammar
