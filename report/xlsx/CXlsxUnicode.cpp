/*
 * Tests whether characters may appear in formula names and case-folds names for comparison. ASCII
 * bytes take a quick path; other bytes are decoded with ICU's U8_NEXT and then judged by their
 * general category or folded with u_foldCase.
 */
#include "CXlsxUnicode.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace XlsxUnicode {

namespace {

// The code point at text[at] and its length; c is negative for broken UTF-8.
UChar32 Decode(std::string_view text, size_t at, int32_t& length)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data() + at);
    // At most four bytes are offered, the longest UTF-8 sequence, and never past the end of text,
    // so U8_NEXT cannot read beyond it. On broken input c comes back negative and i still moves
    // past at least one byte.
    const int32_t n = static_cast<int32_t>(std::min<size_t>(text.size() - at, 4));
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(s, i, n, c);
    length = i;
    return c;
}

} // namespace

size_t NameCharAt(std::string_view text, size_t at, bool first)
{
    if (at >= text.size())
        return 0;
    const unsigned char b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) {
        if (std::isalpha(b) || b == '_' || b == '\\')
            return 1;
        return !first && (std::isdigit(b) || b == '.' || b == '?') ? 1 : 0;
    }
    int32_t length = 0;
    const UChar32 c = Decode(text, at, length);
    if (c < 0)
        return 0;
    // The first character must be a letter; later ones may also be a mark or a decimal digit, so a
    // combining accent cannot open a name.
    const uint32_t mask = first ? U_GC_L_MASK : U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK;
    return (U_GET_GC_MASK(c) & mask) ? static_cast<size_t>(length) : 0;
}

std::string Fold(std::string_view text)
{
    std::string folded;
    folded.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[at]);
        if (b < 0x80) {
            folded += static_cast<char>(std::tolower(b));
            ++at;
            continue;
        }
        int32_t length = 0;
        const UChar32 c = Decode(text, at, length);
        if (c < 0) {
            folded.append(text, at, static_cast<size_t>(length));
        } else {
            uint8_t out[U8_MAX_LENGTH];
            int32_t n = 0;
            // Folding can change the byte length, e.g. U+212A KELVIN SIGN (three bytes) folds to
            // "k" (one byte), so each folded code point is encoded afresh rather than copied.
            U8_APPEND_UNSAFE(out, n, u_foldCase(c, U_FOLD_CASE_DEFAULT));
            folded.append(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
        }
        at += static_cast<size_t>(length);
    }
    return folded;
}

} // namespace XlsxUnicode
