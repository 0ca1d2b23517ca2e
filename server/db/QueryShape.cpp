/*
 * Reads a statement text with a tokenizer of SQLite's syntax, in which comments count as blank and
 * quoted texts, bracketed names and numbers are single tokens. Outline walks the tokens of the top
 * level, counting parentheses, and records the first word, any top-level INTO or
 * LIMIT/OFFSET/FETCH, and where a first ";" stands. FirstWord, IsPlainQuery and AppendRowLimit
 * decide from that record. ShapeQuery makes a pass of its own: in the outer WHERE clause it turns
 * each integer that follows a comparison into "?" and collects the values. It hands out the shape
 * and the values only when the whole pass succeeds.
 */
#include "QueryShape.h"

#include "CBindValue.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// TK_SPACE covers comments as well as whitespace, so every caller skips both alike.
enum TokenKind { TK_SPACE, TK_WORD, TK_INTEGER, TK_OTHER_NUMBER, TK_STRING, TK_IDENT,
                 TK_COMPARE, TK_OPEN, TK_CLOSE, TK_PARAM, TK_END_STATEMENT, TK_OTHER };

bool IsWordStart(unsigned char c) { return isalpha(c) || c == '_' || c >= 0x80; }
// Bytes from 0x80 up count as word characters, so a multibyte character stays inside its word; "$"
// may continue a word but not start one.
bool IsWordChar(unsigned char c) { return isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// The token at pos of SQLite's syntax; its length in length. An unclosed
// quote or comment runs to the end.
TokenKind NextToken(const std::string& s, size_t pos, size_t& length) {
    const size_t n = s.size();
    const unsigned char c = static_cast<unsigned char>(s[pos]);
    size_t i = pos + 1;
    // Searches from i, past the token's opening bytes; a close that is never found makes the token
    // run to the end of the text.
    auto until = [&](const char* close) {
        size_t end = s.find(close, i);
        return end == std::string::npos ? n : end + strlen(close);
    };
    TokenKind kind = TK_OTHER;
    if (isspace(c)) {
        while (i < n && isspace(static_cast<unsigned char>(s[i]))) ++i;
        kind = TK_SPACE;
    } else if (c == '-' && i < n && s[i] == '-') {
        i = until("\n");
        kind = TK_SPACE;
    } else if (c == '/' && i < n && s[i] == '*') {
        ++i;
        i = until("*/");
        kind = TK_SPACE;
    } else if (c == '\'' || c == '"' || c == '`') {
        // A doubled quote stands for itself.
        for (;;) {
            while (i < n && s[i] != static_cast<char>(c)) ++i;
            if (i + 1 < n && s[i + 1] == static_cast<char>(c)) {
                i += 2;
                continue;
            }
            i = i < n ? i + 1 : n;
            break;
        }
        kind = c == '\'' ? TK_STRING : TK_IDENT;
    } else if (c == '[') {
        i = until("]");
        kind = TK_IDENT;
    } else if (isdigit(c) || (c == '.' && i < n && isdigit(static_cast<unsigned char>(s[i])))) {
        // "plain" stays true only while the token is all digits: "42" is TK_INTEGER, while ".5",
        // "1.0" and "0x1F" are TK_OTHER_NUMBER.
        bool plain = c != '.';
        while (i < n) {
            const char d = s[i];
            if (isdigit(static_cast<unsigned char>(d))) {
                ++i;
            } else if ((d == '+' || d == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E') && !plain) {
                ++i;
            } else if (IsWordChar(static_cast<unsigned char>(d)) || d == '.') {
                plain = false;
                ++i;
            } else {
                break;
            }
        }
        kind = plain ? TK_INTEGER : TK_OTHER_NUMBER;
    } else if (IsWordStart(c)) {
        while (i < n && IsWordChar(static_cast<unsigned char>(s[i]))) ++i;
        kind = TK_WORD;
    } else if (c == '?' || c == ':' || c == '@' || c == '$' || c == '#') {
        kind = TK_PARAM;
    } else if (c == '(') {
        kind = TK_OPEN;
    } else if (c == ')') {
        kind = TK_CLOSE;
    } else if (c == ';') {
        kind = TK_END_STATEMENT;
    } else if (c == '=') {
        // SQLite also takes "==" for equality.
        if (i < n && s[i] == '=') ++i;
        kind = TK_COMPARE;
    } else if (c == '!') {
        // A "!" without "=" stays TK_OTHER, one byte long.
        if (i < n && s[i] == '=') {
            ++i;
            kind = TK_COMPARE;
        }
    } else if (c == '<' || c == '>') {
        // "<<" and ">>" are shifts, not comparisons.
        if (i < n && s[i] == static_cast<char>(c)) {
            ++i;
        } else {
            // "<=", ">=" and "<>" are two-byte comparisons; a lone "<" or ">" is one byte.
            if (i < n && (s[i] == '=' || (c == '<' && s[i] == '>'))) ++i;
            kind = TK_COMPARE;
        }
    }
    length = i - pos;
    return kind;
}

bool WordIs(const std::string& s, size_t pos, size_t length, const char* word) {
    // Case-insensitive and of exact length: "SELECT" matches "select", "selected" does not.
    return strlen(word) == length && strncasecmp(s.c_str() + pos, word, length) == 0;
}

// Words that end the WHERE clause of the query they belong to.
bool EndsWhere(const std::string& s, size_t pos, size_t length) {
    // Checked only at depth 0, so a subquery's SELECT inside parentheses leaves the outer WHERE
    // open.
    static const char* const words[] = {"select", "union", "intersect", "except", "values",
                                        "group",  "order", "limit",     "having", "window"};
    for (const char* w : words)
        if (WordIs(s, pos, length, w)) return true;
    return false;
}

}  // namespace

namespace {

// What the top level of a statement holds: its first word, whether a
// second statement follows, the words that matter to the helpers below,
// and where a closing ";" begins.
struct CStatementOutline {
    // Lowercased; " " when the first token is not a word, which matches no keyword.
    std::string firstWord;
    bool secondStatement = false;
    bool topInto = false;
    bool topLimit = false;  // LIMIT, OFFSET or FETCH
    // npos when no ";" appears at the top level.
    size_t end = std::string::npos;  // the ";" that ends the statement
};

CStatementOutline Outline(const std::string& sql) {
    CStatementOutline o;
    int depth = 0;
    for (size_t pos = 0, length = 0; pos < sql.size(); pos += length) {
        const TokenKind kind = NextToken(sql, pos, length);
        if (kind == TK_SPACE) continue;
        // Any non-blank token after the ";" marks a second statement; a trailing comment does not,
        // since it reads as TK_SPACE.
        if (o.end != std::string::npos) {
            o.secondStatement = true;
            break;
        }
        if (o.firstWord.empty() && kind != TK_WORD) o.firstWord = " ";  // not a word: matches none
        switch (kind) {
        case TK_WORD:
            if (o.firstWord.empty()) {
                for (size_t i = 0; i < length; ++i)
                    o.firstWord += static_cast<char>(tolower(static_cast<unsigned char>(sql[pos + i])));
            } else if (depth == 0) {
                // Words are checked only at depth 0: an INTO or LIMIT inside parentheses belongs
                // to a subquery.
                if (WordIs(sql, pos, length, "into")) o.topInto = true;
                if (WordIs(sql, pos, length, "limit") || WordIs(sql, pos, length, "offset") ||
                    WordIs(sql, pos, length, "fetch"))
                    o.topLimit = true;
            }
            break;
        case TK_OPEN: ++depth; break;
        case TK_CLOSE: --depth; break;
        case TK_END_STATEMENT: o.end = pos; break;
        default: break;
        }
    }
    return o;
}

}  // namespace

std::string FirstWord(const std::string& sql) {
    const std::string word = Outline(sql).firstWord;
    // Turns the non-word marker back into an empty result.
    return word == " " ? std::string() : word;
}

bool IsPlainQuery(const std::string& sql) {
    const CStatementOutline o = Outline(sql);
    // A single trailing ";" is allowed, since secondStatement needs a token after it.
    return o.firstWord == "select" && !o.secondStatement && !o.topInto;
}

bool AppendRowLimit(const std::string& sql, int rows, std::string& out) {
    const CStatementOutline o = Outline(sql);
    if (o.firstWord != "select" || o.secondStatement || o.topInto || o.topLimit || rows < 0)
        return false;
    // On a line of its own: the text may end in a "--" comment.
    out = sql.substr(0, o.end) + "\nLIMIT " + std::to_string(rows);
    if (o.end != std::string::npos) out += sql.substr(o.end);
    return true;
}

bool HoldsStatement(const std::string& sql) {
    for (size_t pos = 0, length = 0; pos < sql.size(); pos += length) {
        const TokenKind kind = NextToken(sql, pos, length);
        // Empty text, blanks, comments and lone ";" all give false.
        if (kind != TK_SPACE && kind != TK_END_STATEMENT) return true;
    }
    return false;
}

bool StartsWithSelect(const std::string& sql) {
    for (size_t pos = 0, length = 0; pos < sql.size(); pos += length) {
        const TokenKind kind = NextToken(sql, pos, length);
        if (kind != TK_SPACE) return kind == TK_WORD && WordIs(sql, pos, length, "select");
    }
    return false;
}

bool ShapeQuery(const std::string& sql, MarkerReader reader, std::string& shape,
                std::vector<long long>& values) {
    std::string out;
    std::vector<long long> found;
    out.reserve(sql.size());
    int depth = 0;
    bool inWhere = false;  // inside the WHERE clause of the outer query
    bool first = true;
    TokenKind previous = TK_SPACE;  // the last token that was not blank
    size_t copied = 0;
    for (size_t pos = 0, length = 0; pos < sql.size(); pos += length) {
        const TokenKind kind = NextToken(sql, pos, length);
        if (kind == TK_SPACE) continue;
        if (first) {
            // The first non-blank token must be the word SELECT; a leading parenthesis fails.
            if (kind != TK_WORD || !WordIs(sql, pos, length, "select")) return false;
            first = false;
        }
        switch (kind) {
        case TK_PARAM:
            // Any ?, :, @, $ or # in statement text fails the call, so the shape's markers are the
            // only ones this reading finds.
            return false;
        case TK_END_STATEMENT:
            // A ";" anywhere fails, even a final one.
            return false;
        case TK_OPEN: ++depth; break;
        case TK_CLOSE: --depth; break;
        case TK_WORD:
            if (depth == 0) {
                if (WordIs(sql, pos, length, "where"))
                    inWhere = true;
                else if (EndsWhere(sql, pos, length))
                    inWhere = false;
            }
            break;
        case TK_INTEGER:
            // Only a number right after the operator is taken: "id = 5" becomes "id = ?", while "5
            // = id" and "id = -5" stay as written, since "-" is TK_OTHER.
            if (inWhere && previous == TK_COMPARE) {
                errno = 0;
                char* end = nullptr;
                const long long value = strtoll(sql.c_str() + pos, &end, 10);
                // A number beyond 64 bits is a real to SQLite: kept as written.
                if (errno == 0 && end == sql.c_str() + pos + length) {
                    // Reaching the cap fails the whole call rather than shaping only some of the
                    // numbers.
                    if (found.size() == kMostBindValues) return false;
                    // Copies the text between the last replaced number and this one. Example:
                    // "select * from t where id = 42" gives "select * from t where id = ?" with
                    // values {42}.
                    out.append(sql, copied, pos - copied);
                    out += '?';
                    copied = pos + length;
                    found.push_back(value);
                }
            }
            break;
        default: break;
        }
        previous = kind;
    }
    // Without a replaced literal there is no shape, and shape and values stay as they were.
    if (found.empty()) return false;
    out.append(sql, copied, std::string::npos);
    // A "?" this reading takes for quoted text (in brackets, say) may be a
    // marker to the driver, counting with the shape's own.
    if (HoldsMoreMarkers(out, kMostBindValues, reader)) return false;
    // Swapped only on success, so a failed call leaves both outputs untouched.
    shape.swap(out);
    values.swap(found);
    return true;
}
