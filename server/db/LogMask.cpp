#include "LogMask.h"

#include "OccurrenceCover.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

const char kMaskedValue[] = "***";

namespace {

// No token: past the end of every statement.
const size_t kNoToken = static_cast<size_t>(-1);

enum Kind { kIdent, kQuotedIdent, kString, kNumber, kPlaceholder, kOp, kOpen, kClose, kComma, kOther };

struct Token {
    Kind kind;
    size_t begin;
    size_t end;
};

bool IsIdentStart(unsigned char c) { return isalpha(c) || c == '_' || c >= 0x80; }
bool IsIdentChar(unsigned char c) { return isalnum(c) || c == '_' || c == '$' || c >= 0x80; }
bool IsTypeChar(unsigned char c) { return isalnum(c) || c == '_' || c == '[' || c == ']' || c == ' '; }
char CloseOf(char quote) { return quote == '[' ? ']' : quote; }

// Whether the name (the part after its last ".") holds "passw" or "pwd",
// in any case.
bool NamesPassword(const char* name, size_t length) {
    size_t from = length;
    while (from > 0 && name[from - 1] != '.') --from;
    for (size_t i = from; i + 3 <= length; ++i) {
        if (tolower(static_cast<unsigned char>(name[i])) != 'p') continue;
        if ((i + 5 <= length && strncasecmp(name + i, "passw", 5) == 0) || strncasecmp(name + i, "pwd", 3) == 0)
            return true;
    }
    return false;
}

// Index after a literal or quoted name that opens at i with quote and closes
// with close; a doubled closing character stays inside. An unterminated one
// runs to the end.
size_t SkipQuoted(const std::string& s, size_t i, char close) {
    for (++i; i < s.size(); ++i) {
        if (s[i] != close) continue;
        if (i + 1 < s.size() && s[i + 1] == close && close != ']') {
            ++i;
            continue;
        }
        return i + 1;
    }
    return s.size();
}

// The text of a literal or quoted name without its quotes; a doubled
// closing character inside stands for one.
std::string Unquoted(const std::string& quoted) {
    const char close = CloseOf(quoted[0]);
    size_t end = quoted.size();
    if (end > 1 && quoted[end - 1] == close) --end;
    std::string value;
    value.reserve(end);
    for (size_t i = 1; i < end; ++i) {
        value += quoted[i];
        if (quoted[i] == close && i + 1 < end && quoted[i + 1] == close) ++i;
    }
    return value;
}

// The statement's tokens. Comments are no tokens: what each says (after
// "--" up to the line's end, between "/*" and "*/") goes to comments.
std::vector<Token> Tokenize(const std::string& s, std::vector<Token>& comments) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (isspace(c)) {
            ++i;
            continue;
        }
        if (s.compare(i, 2, "--") == 0) {
            const size_t end = std::min(s.find('\n', i), s.size());
            comments.push_back({kOther, i + 2, end});
            i = end;
            continue;
        }
        if (s.compare(i, 2, "/*") == 0) {
            const size_t end = std::min(s.find("*/", i + 2), s.size());
            comments.push_back({kOther, i + 2, end});
            i = end == s.size() ? end : end + 2;
            continue;
        }
        Token t{kOther, i, i + 1};
        if (c == '\'') {
            t = {kString, i, SkipQuoted(s, i, '\'')};
        } else if (c == '"' || c == '`') {
            t = {kQuotedIdent, i, SkipQuoted(s, i, static_cast<char>(c))};
        } else if (c == '[') {
            t = {kQuotedIdent, i, SkipQuoted(s, i, ']')};
        } else if (isdigit(c) || (c == '.' && i + 1 < s.size() && isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t e = i;
            while (e < s.size()) {
                const unsigned char d = static_cast<unsigned char>(s[e]);
                const bool exponentSign = (d == '+' || d == '-') && e > i && tolower(s[e - 1]) == 'e';
                if (!isalnum(d) && d != '.' && !exponentSign) break;
                ++e;
            }
            t = {kNumber, i, e};
        } else if (IsIdentStart(c)) {
            size_t e = i;
            while (e < s.size() && (IsIdentChar(static_cast<unsigned char>(s[e])) || s[e] == '.')) ++e;
            t = {kIdent, i, e};
        } else if ((c == ':' || c == '@') && i + 1 < s.size() &&
                   IsIdentStart(static_cast<unsigned char>(s[i + 1]))) {
            // ":name<type>" bind variables hold no value; a type is read as
            // the statement's binder reads it.
            size_t e = i + 1;
            while (e < s.size() && IsIdentChar(static_cast<unsigned char>(s[e]))) ++e;
            if (e < s.size() && s[e] == '<') {
                size_t close = e + 1;
                while (close < s.size() && IsTypeChar(static_cast<unsigned char>(s[close]))) ++close;
                if (close < s.size() && s[close] == '>') e = close + 1;
            }
            t = {kPlaceholder, i, e};
        } else if (c == '?') {
            t = {kPlaceholder, i, i + 1};
        } else if (c == '(') {
            t.kind = kOpen;
        } else if (c == ')') {
            t.kind = kClose;
        } else if (c == ',') {
            t.kind = kComma;
        } else if (strchr("=<>!|", c)) {
            static const char* const kTwo[] = {"<>", "!=", "<=", ">=", "==", "||"};
            t.kind = kOp;
            for (const char* two : kTwo) {
                if (s.compare(i, 2, two) == 0) t.end = i + 2;
            }
        } else if (strchr("+-*/%&~^", c)) {
            t.kind = kOp;
        }
        tokens.push_back(t);
        i = t.end;
    }
    return tokens;
}

class CMasker {
public:
    explicit CMasker(const std::string& sql)
        : m_sql(sql), m_tokens(Tokenize(sql, m_comments)), m_masked(m_tokens.size()), m_names(m_tokens.size()) {
        m_password.resize(m_tokens.size());
        for (size_t i = 0; i < m_tokens.size(); ++i) m_password[i] = FindPasswordName(i);
        FindBrackets();
        FindAssignedColumns();
        // A rule for each shape of statement would always miss one: where a
        // password can be written or compared, every literal is hidden, and
        // what the comments say. A double-quoted word that looks like a
        // password column's name ("Pwd1") may be a value: it hides every
        // literal, and is hidden itself, but where it stands as a name.
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            if (IsWord(i, "insert") || IsWord(i, "replace")) m_every = MaskInsert(i) || m_every;
            if (IsPasswordName(i)) {
                m_every = true;
                if (!IsDoubleQuoted(i) || IsName(i)) MaskComparisons(i);
            }
        }
        for (size_t i = 0; m_every && i < m_tokens.size(); ++i) {
            // SQLite takes a double-quoted word that names no column as a string.
            if (KindAt(i) == kString || KindAt(i) == kNumber || (IsDoubleQuoted(i) && !IsName(i))) m_masked[i] = true;
        }
    }

    std::string Text() const {
        struct Edit {
            size_t begin, end;
            std::string text;
        };
        std::vector<Edit> edits;
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            if (!m_masked[i]) continue;
            const Token& t = m_tokens[i];
            if (t.kind == kString) edits.push_back({t.begin, t.end, std::string("'") + kMaskedValue + "'"});
            else if (t.kind == kQuotedIdent)
                edits.push_back({t.begin, t.end, m_sql[t.begin] + std::string(kMaskedValue) + CloseOf(m_sql[t.begin])});
            else edits.push_back({t.begin, t.end, kMaskedValue});
        }
        for (const Token& c : MaskedComments()) {
            const bool closed = m_sql.compare(c.end, 2, "*/") == 0;
            edits.push_back({c.begin, c.end, std::string(" ") + kMaskedValue + (closed ? " " : "")});
        }
        std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
        std::string out;
        size_t at = 0;
        for (const Edit& e : edits) {
            out.append(m_sql, at, e.begin - at);
            out += e.text;
            at = e.end;
        }
        out.append(m_sql, at, std::string::npos);
        return out;
    }

    std::vector<std::string> Secrets() const {
        std::vector<std::string> secrets;
        for (const Token& c : MaskedComments()) {
            const std::string text = m_sql.substr(c.begin, c.end - c.begin);
            const size_t first = text.find_first_not_of(" \t\r\n");
            secrets.push_back(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
        }
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            if (!m_masked[i]) continue;
            const Token& t = m_tokens[i];
            std::string value = m_sql.substr(t.begin, t.end - t.begin);
            if (t.kind == kString || t.kind == kQuotedIdent) value = Unquoted(value);
            if (!value.empty()) secrets.push_back(value);
        }
        return secrets;
    }

private:
    // The comments that say something, when the statement's literals are hidden.
    std::vector<Token> MaskedComments() const {
        std::vector<Token> said;
        for (const Token& c : m_comments) {
            if (m_every && m_sql.substr(c.begin, c.end - c.begin).find_first_not_of(" \t\r\n") != std::string::npos)
                said.push_back(c);
        }
        return said;
    }

    bool IsDoubleQuoted(size_t i) const { return KindAt(i) == kQuotedIdent && m_sql[m_tokens[i].begin] == '"'; }

    // A quoted word that can stand only as a name: qualified, after a word
    // that names a table or an alias ("from" but not "is distinct from"), a
    // column assigned in a SET clause, or in an INSERT's column list.
    // Anywhere else (compared with anything, say) SQLite may take a
    // double-quoted word for a string, whatever its text.
    bool IsName(size_t i) const {
        static const char* const kBefore[] = {"from", "into", "update", "join", "table", "as"};
        if (m_names[i] || TextIs(i + 1, ".") || (i > 0 && TextIs(i - 1, "."))) return true;
        if (i == 0 || (IsWord(i - 1, "from") && i >= 2 && IsWord(i - 2, "distinct"))) return false;
        for (const char* word : kBefore) {
            if (IsWord(i - 1, word)) return true;
        }
        return false;
    }

    // The columns a SET clause assigns ("set c = ...", "set (c1, c2) = ...",
    // each after a comma of the clause) are names. One walk from each SET
    // up to the end of its clause, which ends at the next SET at the latest.
    void FindAssignedColumns() {
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            if (!IsWord(i, "set")) continue;
            bool target = true;
            int depth = 0;
            for (++i; i < m_tokens.size() && !IsWord(i, "set"); ++i) {
                const Kind k = KindAt(i);
                if (k == kOpen) {
                    ++depth;
                } else if (k == kClose) {
                    if (--depth < 0) break;
                    if (depth == 0) target = false;
                } else if (depth == 0 && k == kComma) {
                    target = true;
                    continue;
                } else if (depth == 0 && (TextIs(i, ";") || IsClauseWord(i))) {
                    break;
                }
                if (!target) continue;
                if (k == kIdent || k == kQuotedIdent) m_names[i] = true;
                if (depth == 0 && k != kOpen) target = false;
            }
            --i;  // the next SET, or what ended the clause
        }
    }

    // The token compares in place: a statement may hold a million of them,
    // each looked at many times.
    bool TextIs(size_t i, const char* text) const {
        return i < m_tokens.size() && m_tokens[i].end - m_tokens[i].begin == strlen(text) &&
               m_sql.compare(m_tokens[i].begin, strlen(text), text) == 0;
    }
    Kind KindAt(size_t i) const { return i < m_tokens.size() ? m_tokens[i].kind : kOther; }
    bool IsWord(size_t i, const char* word) const {
        return KindAt(i) == kIdent && m_tokens[i].end - m_tokens[i].begin == strlen(word) &&
               strncasecmp(m_sql.data() + m_tokens[i].begin, word, strlen(word)) == 0;
    }
    bool IsOp(size_t i, const char* op) const { return KindAt(i) == kOp && TextIs(i, op); }

    bool IsPasswordName(size_t i) const { return i < m_password.size() && m_password[i]; }
    bool FindPasswordName(size_t i) const {
        const Token& t = m_tokens[i];
        if (t.kind == kIdent) return NamesPassword(m_sql.data() + t.begin, t.end - t.begin);
        if (t.kind == kQuotedIdent && t.end - t.begin >= 2)
            return NamesPassword(m_sql.data() + t.begin + 1, t.end - t.begin - 2);
        return false;
    }

    // Words that end an operand.
    bool IsClauseWord(size_t i) const {
        static const char* const kWords[] = {"and",   "or",     "where",  "from",      "order",
                                             "group", "having", "limit",  "offset",    "union",
                                             "then",  "else",   "when",   "end",       "set",
                                             "values", "returning", "escape", "collate", "not"};
        for (const char* w : kWords) {
            if (IsWord(i, w)) return true;
        }
        return false;
    }

    bool IsComparison(size_t i) const {
        static const char* const kOps[] = {"=", "==", "<>", "!=", "<", ">", "<=", ">="};
        static const char* const kWords[] = {"like", "ilike", "glob", "match", "regexp", "in", "between", "is"};
        for (const char* op : kOps) {
            if (IsOp(i, op)) return true;
        }
        for (const char* word : kWords) {
            if (IsWord(i, word)) return true;
        }
        return false;
    }

    // Where the operand right of a comparison that begins at op starts
    // ("= x", "not like x", "is not x", "is not distinct from x"); kNoToken
    // when no comparison begins there.
    size_t OperandAfter(size_t op) const {
        if (IsWord(op, "not")) ++op;
        if (!IsComparison(op)) return kNoToken;
        if (!IsWord(op, "is")) return op + 1;
        size_t at = op + 1;
        if (IsWord(at, "not")) ++at;
        if (IsWord(at, "distinct") && IsWord(at + 1, "from")) at += 2;
        return at;
    }

    // Where the operand left of a comparison that ends right before i
    // stands ("x = ", "x not like ", "x is not distinct from "); kNoToken
    // when none ends there.
    size_t OperandBefore(size_t i) const {
        if (i < 2) return kNoToken;
        size_t op = i - 1;
        if (IsWord(op, "from") && IsWord(op - 1, "distinct")) op -= 2;
        if (IsWord(op, "not") && op > 0 && IsWord(op - 1, "is")) --op;
        if (!IsComparison(op)) return kNoToken;
        if (!IsWord(op, "is") && op > 0 && IsWord(op - 1, "not")) --op;
        return op > 0 && OperandAfter(op) == i ? op - 1 : kNoToken;
    }

    bool IsValueToken(size_t i) const {
        const Kind k = KindAt(i);
        if (k == kString || k == kNumber || k == kQuotedIdent) return true;
        static const char* const kKeywords[] = {"null", "select", "case", "distinct", "exists"};
        for (const char* w : kKeywords) {
            if (IsWord(i, w)) return false;
        }
        return k == kIdent && !IsClauseWord(i) && KindAt(i + 1) != kOpen;
    }

    // Masks (when mask is set) the values of the expression from i up to a
    // comma, a closing bracket of an outer group or (inWhere) a clause word;
    // returns the index where it ended.
    size_t MaskExpression(size_t i, bool mask, bool inWhere) {
        int depth = 0;
        for (; i < m_tokens.size(); ++i) {
            const Kind k = KindAt(i);
            if (k == kOpen) {
                ++depth;
            } else if (k == kClose) {
                if (depth == 0) break;
                --depth;
            } else if (depth == 0 && (k == kComma || TextIs(i, ";") || (inWhere && IsClauseWord(i)))) {
                break;
            } else if (mask && IsValueToken(i)) {
                m_masked[i] = true;
            }
        }
        return i;
    }

    void MaskComparisons(size_t name) {
        // The column compared or assigned: "USER_PASSWD = 'x'", "... NOT LIKE 'x'", "IN (...)",
        // "IS NOT DISTINCT FROM x".
        if (KindAt(name + 1) == kOpen) return;  // a function of that name
        const size_t value = OperandAfter(name + 1);
        // An operand inside one masked before is masked already: each walk
        // ends no later than the walk it lies in.
        if (value != kNoToken && value >= m_comparedTo) m_comparedTo = MaskExpression(value, true, true);
        // The other way round: "'x' = USER_PASSWD", "x IS DISTINCT FROM USER_PASSWD",
        // and with the column in brackets or a list: "x IN ('a', USER_PASSWD)".
        for (const size_t right : {name, m_openOf[name]}) {
            const size_t before = right == kNoToken ? kNoToken : OperandBefore(right);
            if (before != kNoToken && IsValueToken(before)) m_masked[before] = true;
        }
    }

    // For each token the opening bracket it stands in, kNoToken outside any.
    void FindBrackets() {
        m_openOf.assign(m_tokens.size(), kNoToken);
        std::vector<size_t> open;
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            if (KindAt(i) == kClose && !open.empty()) open.pop_back();
            if (!open.empty()) m_openOf[i] = open.back();
            if (KindAt(i) == kOpen) open.push_back(i);
        }
    }

    // "INSERT [OR ...] INTO t [(c1, c2, ...)] VALUES (v1, v2, ...), (...)":
    // masks the values of password columns; true when the INSERT names no
    // columns, so that any value may be a password.
    bool MaskInsert(size_t i) {
        // Up to INTO; a later INSERT or REPLACE before it reads the same
        // INTO itself (so that no word is read once for each of them).
        for (++i; i < m_tokens.size() && !IsWord(i, "into"); ++i) {
            if (KindAt(i) == kOpen || TextIs(i, ";") || IsWord(i, "insert") || IsWord(i, "replace"))
                return false;
        }
        // The table, maybe quoted, with its schema or an alias.
        for (++i; i < m_tokens.size(); ++i) {
            const bool name = (KindAt(i) == kIdent && !IsWord(i, "values") && !IsWord(i, "select") &&
                               !IsWord(i, "with") && !IsWord(i, "default")) ||
                              KindAt(i) == kQuotedIdent || TextIs(i, ".");
            if (!name) break;
        }
        if (KindAt(i) != kOpen || IsWord(i + 1, "select") || IsWord(i + 1, "with")) return true;
        std::vector<bool> secret;
        for (++i; i < m_tokens.size() && KindAt(i) != kClose; ++i) {
            m_names[i] = true;
            if (KindAt(i) != kComma) secret.push_back(IsPasswordName(i));
        }
        ++i;
        if (std::find(secret.begin(), secret.end(), true) == secret.end()) return false;
        if (!IsWord(i, "values")) return false;
        ++i;
        while (KindAt(i) == kOpen) {
            ++i;
            for (size_t column = 0; i < m_tokens.size() && KindAt(i) != kClose; ++column) {
                i = MaskExpression(i, column < secret.size() && secret[column], false);
                if (KindAt(i) != kClose) ++i;  // the comma (or a stray ';')
            }
            ++i;  // the closing bracket
            if (KindAt(i) != kComma) break;
            ++i;
        }
        return false;
    }

    const std::string& m_sql;
    std::vector<Token> m_comments;
    std::vector<Token> m_tokens;
    std::vector<bool> m_masked;
    std::vector<bool> m_names;  // the words of an INSERT's column list, the columns SET assigns
    bool m_every = false;
    size_t m_comparedTo = 0;  // where the last walk of MaskComparisons ended
    std::vector<bool> m_password;  // the tokens that name a password column
    std::vector<size_t> m_openOf;   // the opening bracket each token stands in
};

}  // namespace

bool IsPasswordColumn(const std::string& name) {
    return NamesPassword(name.data(), name.size());
}

std::string MaskSqlSecrets(const std::string& sql) {
    return CMasker(sql).Text();
}

std::vector<std::string> FindSqlSecrets(const std::string& sql) {
    return CMasker(sql).Secrets();
}

std::string MaskSecretsOf(const std::string& text, const std::string& sql) {
    // Each run of bytes that lie in secrets, overlapping or side by side,
    // becomes one mask: no secret is left half shown.
    const std::vector<bool> cover = OccurrenceCover(text, FindSqlSecrets(sql));
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (!cover[i]) out += text[i];
        else if (i == 0 || !cover[i - 1]) out += kMaskedValue;
    }
    return out;
}

std::string ClientTextForLog(const std::string& text) {
    std::string out;
    size_t at = 0;
    for (; at < text.size() && out.size() < kClientTextLogLimit; ++at) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x20 && c != 0x7f) {
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    if (at == text.size()) return out;
    // Cut between characters, never inside one.
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80) {
        --at;
        out.pop_back();
    }
    return out + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string SqlForLog(const std::string& sql) {
    return ClientTextForLog(MaskSqlSecrets(sql));
}

std::string ErrorForLog(const std::string& text, const std::string& sql) {
    return ClientTextForLog(MaskSecretsOf(text, sql));
}
