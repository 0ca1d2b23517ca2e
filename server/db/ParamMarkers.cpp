#include "ParamMarkers.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsAsciiAlnum(unsigned char c) { return c < 0x80 && isalnum(c); }

// SQLite's reading: '...', "...", `...` (a doubled quote stays inside),
// [...], "--" to the end of the line, "/* */" not nested.
size_t CountAsSqlite(const std::string& s) {
    const size_t n = s.size();
    size_t count = 0;
    size_t i = 0;
    while (i < n) {
        const char c = s[i];
        size_t end = i + 1;
        if (c == '\'' || c == '"' || c == '`') {
            for (;;) {
                end = s.find(c, end);
                if (end == std::string::npos) return count;
                if (end + 1 < n && s[end + 1] == c) {
                    end += 2;
                    continue;
                }
                ++end;
                break;
            }
        } else if (c == '[') {
            end = s.find(']', end);
            if (end == std::string::npos) return count;
            ++end;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            end = s.find('\n', i);
            if (end == std::string::npos) return count;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            end = s.find("*/", i + 2);
            if (end == std::string::npos) return count;
            end += 2;
        } else if (c == '?') {
            ++count;
        }
        i = end;
    }
    return count;
}

// The length of the dollar-quote tag ("$tag$") at s[i], 0 when none:
// letters, digits and bytes of multibyte characters between two "$".
size_t DollarTag(const std::string& s, size_t i) {
    for (size_t j = i + 1; j < s.size(); ++j) {
        const unsigned char c = static_cast<unsigned char>(s[j]);
        if (c == '$') return j - i + 1;
        if (c < 0x80 && !isalnum(c)) return 0;
    }
    return 0;
}

// psqlODBC's reading: words run on over letters, digits, "_" and "$" (so
// "a$$" opens nothing); '...' takes backslash escapes after an E, or
// everywhere when the connection's strings are not standard-conforming;
// "$tag$ ... $tag$", "...", "--" lines and nested "/* */". Its count of
// markers reads "/*/" as an open comment, as PostgreSQL does; its
// converter, which numbers them, opens a comment at the "/" and reads the
// "*" again, so that "/*/" closes it at once.
size_t CountAsPsqlOdbc(const std::string& s, bool backslashEverywhere, bool converter) {
    const size_t n = s.size();
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80 || IsAsciiAlnum(c)) {
            while (i + 1 < n) {
                const unsigned char d = static_cast<unsigned char>(s[i + 1]);
                if (!(d >= 0x80 || IsAsciiAlnum(d) || d == '_' || d == '$')) break;
                ++i;
            }
        } else if (c == '?') {
            ++count;
        } else if (c == '\'') {
            const bool escapes = backslashEverywhere || (i > 0 && s[i - 1] == 'E');
            size_t j = i + 1;
            while (j < n && s[j] != '\'') j += escapes && s[j] == '\\' ? 2 : 1;
            if (j >= n) return count;
            i = j;
        } else if (c == '"') {
            i = s.find('"', i + 1);
            if (i == std::string::npos) return count;
        } else if (c == '$') {
            const size_t tag = DollarTag(s, i);
            if (tag > 0) {
                const size_t close = s.find(s.substr(i, tag), i + tag);
                if (close == std::string::npos) return count;
                i = close + tag - 1;
            }
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            i = s.find('\n', i);
            if (i == std::string::npos) return count;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            int level = 1;
            for (i += converter ? 1 : 2; i < n && level > 0; ++i) {
                if (s.compare(i, 2, "/*") == 0) {
                    ++level;
                    ++i;
                } else if (s.compare(i, 2, "*/") == 0) {
                    --level;
                    ++i;
                }
            }
            if (level > 0) return count;
            --i;
        }
    }
    return count;
}

}  // namespace

size_t CountParamMarkers(const std::string& sql, MarkerReader reader) {
    if (reader == MarkerReader::kSqlite) return CountAsSqlite(sql);
    const size_t psqlOdbc = std::max({CountAsPsqlOdbc(sql, false, false), CountAsPsqlOdbc(sql, true, false),
                                      CountAsPsqlOdbc(sql, false, true), CountAsPsqlOdbc(sql, true, true)});
    return reader == MarkerReader::kAny ? std::max(psqlOdbc, CountAsSqlite(sql)) : psqlOdbc;
}

bool HoldsMoreMarkers(const std::string& sql, size_t most, MarkerReader reader) {
    const size_t marks = static_cast<size_t>(std::count(sql.begin(), sql.end(), '?'));
    if (reader != MarkerReader::kSqlite && marks > kMostPsqlOdbcMarks) return true;
    if (marks <= most) return false;
    return CountParamMarkers(sql, reader) > most;
}
