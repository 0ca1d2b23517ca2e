/*
 * Sorts number formats into numbers, dates and text. KindOfCode scans a format code once, skipping
 * quoted literals, escaped or padding characters and bracketed parts. It judges the code by the
 * date letters and elapsed-time brackets of its first section and by '@'. KindOfBuiltin maps a
 * built-in id by fixed ranges.
 */
#include "CXlsxNumberFormat.h"

#include <cctype>

namespace XlsxNumberFormat {

namespace {

bool IsDateLetter(char c)
{
    switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'y': case 'm': case 'd': case 'h': case 's':
        return true;
    default:
        return false;
    }
}

// "[h]", "[mm]", "[ss]": elapsed time. Other brackets hold colours,
// conditions and locales.
bool IsElapsed(const std::string& inner)
{
    if (inner.empty())
        return false;
    // Every character must be the same letter in either case, so "[hh]" and "[MM]" count while
    // "[h:mm]" and "[Red]" do not.
    for (char c : inner)
        if (std::tolower(static_cast<unsigned char>(c)) != std::tolower(static_cast<unsigned char>(inner[0])))
            return false;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(inner[0])));
    return c == 'h' || c == 'm' || c == 's';
}

} // namespace

EKind KindOfCode(const std::string& code)
{
    bool date = false, at = false;
    int section = 0;
    for (size_t i = 0, n = code.size(); i < n; ++i) {
        const char c = code[i];
        if (c == '"') {
            const size_t close = code.find('"', i + 1);
            i = close == std::string::npos ? n : close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i; // the next character is shown or padded with, never a code
        } else if (c == '[') {
            const size_t close = code.find(']', i + 1);
            const std::string inner = code.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            if (section == 0 && IsElapsed(inner))
                date = true;
            i = close == std::string::npos ? n : close;
        } else if (c == ';') {
            ++section;
        } else if (c == '@') {
            at = true;
        } else if (section == 0 && IsDateLetter(c)) {
            date = true;
        }
    }
    // Only a one-section code is Text: in "0;@" the '@' sits in a later section, and the code
    // stays a Number.
    if (at && section == 0)
        return Text;
    return date ? Date : Number;
}

EKind KindOfBuiltin(std::uint32_t id)
{
    if (id == 49)
        return Text;
    // Ids outside these ranges, unknown ones included, count as Number.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58)
        || (id >= 71 && id <= 81))
        return Date;
    return Number;
}

} // namespace XlsxNumberFormat
