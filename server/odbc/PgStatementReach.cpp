#include "PgStatementReach.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

enum TokenKind { TK_WORD, TK_NAME, TK_OPEN, TK_SEMICOLON, TK_BRACE, TK_DOT, TK_OTHER };

struct CToken {
    TokenKind kind;
    std::string word;  // a word in small letters, a quoted name as written
};

bool IdentStart(unsigned char c) { return (c < 0x80 && isalpha(c)) || c == '_' || c >= 0x80; }
bool IdentCont(unsigned char c) { return IdentStart(c) || (c < 0x80 && isdigit(c)) || c == '$'; }
bool IsDigit(unsigned char c) { return c < 0x80 && isdigit(c); }

// The end of the quoted text opened at s[open] (past its closing quote); a
// doubled quote stays inside, a backslash escapes the next character when
// escapes says so. npos when it never closes.
size_t QuotedEnd(const std::string& s, size_t open, bool escapes) {
    const char quote = s[open];
    for (size_t i = open + 1; i < s.size(); ++i) {
        if (escapes && s[i] == '\\') {
            ++i;
        } else if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return std::string::npos;
}

// The length of the dollar-quote tag ("$$", "$tag$") at s[i], 0 when none.
size_t DollarTag(const std::string& s, size_t i) {
    size_t j = i + 1;
    if (j < s.size() && IdentStart(static_cast<unsigned char>(s[j]))) {
        while (j < s.size() && IdentCont(static_cast<unsigned char>(s[j])) && s[j] != '$') ++j;
    }
    return j < s.size() && s[j] == '$' ? j - i + 1 : 0;
}

// The tokens of the text; false when a quote or comment never ends
// (PostgreSQL then runs none of it). Plain quotes take backslash escapes
// when escapes says so.
bool Lex(const std::string& s, bool escapes, std::vector<CToken>& tokens) {
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (isspace(c)) {
            ++i;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            const size_t end = s.find('\n', i);
            i = end == std::string::npos ? n : end;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            int depth = 1;
            for (i += 2; i < n && depth > 0;) {
                if (s.compare(i, 2, "/*") == 0) {
                    ++depth;
                    i += 2;
                } else if (s.compare(i, 2, "*/") == 0) {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            if (depth > 0) return false;
        } else if (c == '\'' || c == '"') {
            const size_t end = QuotedEnd(s, i, c == '\'' && escapes);
            if (end == std::string::npos) return false;
            // A quoted name as written, its doubled quotes undone.
            std::string name;
            for (size_t k = i + 1; c == '"' && k + 1 < end; ++k) {
                name += s[k];
                if (s[k] == '"') ++k;
            }
            tokens.push_back({c == '"' ? TK_NAME : TK_OTHER, name});
            i = end;
        } else if (IdentStart(c)) {
            size_t j = i;
            while (j < n && IdentCont(static_cast<unsigned char>(s[j]))) ++j;
            std::string word;
            for (size_t k = i; k < j; ++k)
                word += static_cast<char>(tolower(static_cast<unsigned char>(s[k])));
            // A prefix glued to a quote: E'...' takes backslash escapes;
            // B'', X'', N'' are plain; U&'...' and U&"..." take no escape
            // of the quote.
            if (j < n && s[j] == '\'' && (word == "e" || word == "b" || word == "x" || word == "n")) {
                const size_t end = QuotedEnd(s, j, word == "e" || escapes);
                if (end == std::string::npos) return false;
                tokens.push_back({TK_OTHER, std::string()});
                i = end;
            } else if (word == "u" && j + 1 < n && s[j] == '&' && (s[j + 1] == '\'' || s[j + 1] == '"')) {
                const size_t end = QuotedEnd(s, j + 1, false);
                if (end == std::string::npos) return false;
                // A name of escapes may spell any name.
                tokens.push_back({s[j + 1] == '"' ? TK_NAME : TK_OTHER,
                                  s[j + 1] == '"' ? std::string("pg_settings") : std::string()});
                i = end;
            } else {
                tokens.push_back({TK_WORD, word});
                i = j;
            }
        } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(static_cast<unsigned char>(s[i + 1])))) {
            while (i < n && (IsDigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
            if (i < n && (s[i] == 'e' || s[i] == 'E')) {
                size_t j = i + 1;
                if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
                if (j < n && IsDigit(static_cast<unsigned char>(s[j]))) {
                    i = j;
                    while (i < n && IsDigit(static_cast<unsigned char>(s[i]))) ++i;
                }
            }
            tokens.push_back({TK_OTHER, std::string()});
        } else if (c == '$') {
            const size_t tag = IsDigit(static_cast<unsigned char>(i + 1 < n ? s[i + 1] : 0)) ? 0 : DollarTag(s, i);
            if (tag > 0) {
                const size_t close = s.find(s.substr(i, tag), i + tag);
                if (close == std::string::npos) return false;
                i = close + tag;
            } else {
                ++i;
                while (i < n && IsDigit(static_cast<unsigned char>(s[i]))) ++i;
            }
            tokens.push_back({TK_OTHER, std::string()});
        } else {
            const TokenKind kind = c == '(' ? TK_OPEN : c == ';' ? TK_SEMICOLON : c == '{' ? TK_BRACE
                                 : c == '.' ? TK_DOT : TK_OTHER;
            tokens.push_back({kind, std::string()});
            ++i;
        }
    }
    return true;
}

bool IsOneOf(const std::string& word, const char* const* list, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (word == list[i]) return true;
    return false;
}

// Words a "(" follows in the grammar without calling a function by name,
// type names with a length, and built-ins that read nothing but their
// arguments.
bool OpensHarmlessly(const std::string& word) {
    static const char* const words[] = {
        // grammar
        "all", "and", "any", "array", "as", "between", "by", "case", "cast", "coalesce", "conflict",
        "cube", "distinct", "else", "except", "exists", "extract", "filter", "from", "greatest",
        "group", "having", "ilike", "in", "intersect", "is", "join", "lateral", "least", "like",
        "limit", "not", "nullif", "offset", "on", "or", "over", "overlay", "position", "returning",
        "rollup", "row", "select", "set", "sets", "similar", "some", "substring", "then", "trim",
        "union", "using", "values", "when", "where", "within",
        // types
        "bit", "char", "character", "dec", "decimal", "float", "interval", "numeric", "time",
        "timestamp", "timestamptz", "timetz", "varbit", "varchar", "varying",
        // built-ins
        "abs", "age", "array_agg", "avg", "bool_and", "bool_or", "btrim", "ceil", "ceiling",
        "char_length", "character_length", "concat", "concat_ws", "count", "date_part",
        "date_trunc", "every", "floor", "initcap", "left", "length", "lower", "lpad", "ltrim", "max",
        "md5", "min", "mod", "now", "octet_length", "power", "replace", "reverse", "right", "round",
        "rpad", "rtrim", "split_part", "sqrt", "string_agg", "strpos", "substr", "sum", "to_char",
        "to_date", "to_number", "to_timestamp", "trunc", "upper"};
    return IsOneOf(word, words, sizeof words / sizeof *words);
}

bool MayChange(const std::vector<CToken>& tokens) {
    // One statement: nothing but ";" after the first ";".
    size_t end = tokens.size();
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != TK_SEMICOLON) continue;
        for (size_t rest = k + 1; rest < tokens.size(); ++rest)
            if (tokens[rest].kind != TK_SEMICOLON) return true;
        end = k;
        break;
    }
    static const char* const firstWords[] = {"select", "insert", "update", "delete",
                                             "with",   "values", "table"};
    if (end == 0 || tokens[0].kind != TK_WORD ||
        !IsOneOf(tokens[0].word, firstWords, sizeof firstWords / sizeof *firstWords))
        return true;
    // INSERT INTO name [. name ...] [AS alias] (columns): the "(" of the
    // column list calls nothing.
    size_t columns = end;
    const bool insert = tokens[0].word == "insert";
    if (insert && end > 2 && tokens[1].kind == TK_WORD && tokens[1].word == "into") {
        size_t k = 2;
        auto isName = [&](size_t at) { return at < end && (tokens[at].kind == TK_WORD || tokens[at].kind == TK_NAME); };
        if (isName(k)) {
            ++k;
            while (k + 1 < end && tokens[k].kind == TK_DOT && isName(k + 1)) k += 2;
            if (k + 1 < end && tokens[k].kind == TK_WORD && tokens[k].word == "as" && isName(k + 1)) k += 2;
            if (k < end && tokens[k].kind == TK_OPEN) columns = k;
        }
    }
    for (size_t k = 0; k < end; ++k) {
        const CToken& t = tokens[k];
        if (t.kind == TK_BRACE) return true;
        // A rule of the system's own sets the setting a row of it is
        // updated to.
        if ((t.kind == TK_WORD || t.kind == TK_NAME) && t.word == "pg_settings") return true;
        // SELECT ... INTO makes a table, a temporary one too.
        if (t.kind == TK_WORD && t.word == "into" && !(insert && k == 1)) return true;
        if (t.kind != TK_OPEN || k == columns || k == 0) continue;
        const CToken& before = tokens[k - 1];
        if (before.kind == TK_NAME) return true;
        // A call qualified by a schema may name a function of the
        // database's own, whatever its name.
        if (k >= 2 && tokens[k - 2].kind == TK_DOT) return true;
        if (before.kind == TK_WORD && !OpensHarmlessly(before.word)) return true;
    }
    return false;
}

}  // namespace

bool MayChangePgSession(const std::string& sql) {
    for (bool escapes : {false, true}) {
        std::vector<CToken> tokens;
        // A text that does not read to its end is not judged.
        if (!Lex(sql, escapes, tokens) || MayChange(tokens)) return true;
    }
    return false;
}
