// Characters of names in formulas, as the spreadsheet rules have them:
// letters of any script, and after the first also marks, digits, "." and
// "?"; "_" and "\" anywhere. Symbols and punctuation are no name
// characters. Names compare ignoring case in every script.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace XlsxUnicode {

// The length in bytes of the name character at text[at] (the first of a
// name when first is set); 0 when none is there or the UTF-8 is broken.
size_t NameCharAt(std::string_view text, size_t at, bool first);
// text with every character case-folded, for comparing names; bytes of
// broken UTF-8 stay as they are.
std::string Fold(std::string_view text);

} // namespace XlsxUnicode
