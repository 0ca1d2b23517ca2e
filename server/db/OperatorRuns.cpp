#include "OperatorRuns.h"

namespace {

struct CCharClasses {
    bool op[256];
    bool identStart[256];
    bool identCont[256];
    constexpr CCharClasses() : op(), identStart(), identCont() {
        for (const char* p = "~!@#^&|`?+-*/%<>="; *p; ++p) op[static_cast<unsigned char>(*p)] = true;
        for (int c = 0; c < 256; ++c) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
            identStart[c] = letter;
            identCont[c] = letter || (c >= '0' && c <= '9') || c == '$';
        }
    }
};
constexpr CCharClasses kClasses;

class CLexerCost {
public:
    explicit CLexerCost(const std::string& s) : m_s(s), m_n(s.size()) {}
    // The cost of the whole text, stopping once it passes most.
    unsigned long long Cost(unsigned long long most);

private:
    unsigned char At(size_t i) const { return i < m_n ? static_cast<unsigned char>(m_s[i]) : 0; }
    bool Op(size_t i) const { return i < m_n && kClasses.op[At(i)]; }
    size_t RunEnd(size_t i) const {
        while (Op(i)) ++i;
        return i;
    }
    // Past the quoted text opened at open: a doubled quote stays inside, a
    // backslash takes the next character when escapes says so.
    size_t QuotedEnd(size_t open, bool escapes) const;
    // Past a dollar quote opened at i, or i when none opens there.
    size_t DollarQuoteEnd(size_t i) const;
    // An operator at i, in statement text: its length as the lexer takes it.
    size_t OperatorLength(size_t i, size_t end) const;

    const std::string& m_s;
    const size_t m_n;
};

size_t CLexerCost::QuotedEnd(size_t open, bool escapes) const {
    const char quote = m_s[open];
    for (size_t i = open + 1; i < m_n; ++i) {
        if (escapes && m_s[i] == '\\') {
            ++i;
        } else if (m_s[i] == quote) {
            if (At(i + 1) != static_cast<unsigned char>(quote)) return i + 1;
            ++i;
        }
    }
    return m_n;
}

size_t CLexerCost::DollarQuoteEnd(size_t i) const {
    size_t j = i + 1;
    if (kClasses.identStart[At(j)]) {
        while (j < m_n && kClasses.identCont[At(j)] && m_s[j] != '$') ++j;
    }
    if (At(j) != '$') return i;
    const size_t tag = j - i + 1;
    const size_t close = m_s.find(m_s.data() + i, j + 1, tag);
    return close == std::string::npos ? m_n : close + tag;
}

size_t CLexerCost::OperatorLength(size_t i, size_t end) const {
    size_t length = end - i;
    for (size_t k = i + 1; k + 1 < end; ++k) {
        if ((m_s[k] == '/' && m_s[k + 1] == '*') || (m_s[k] == '-' && m_s[k + 1] == '-')) {
            length = k - i;
            break;
        }
    }
    const char last = m_s[i + length - 1];
    if (length > 1 && (last == '+' || last == '-')) {
        // Trailing "+" and "-" go unless a character of no SQL operator
        // stands before them.
        for (size_t k = i; k + 1 < i + length; ++k) {
            switch (m_s[k]) {
            case '~': case '!': case '@': case '#': case '^': case '&': case '|': case '`': case '?':
            case '%':
                return length;
            default:
                break;
            }
        }
        while (length > 1 && (m_s[i + length - 1] == '+' || m_s[i + length - 1] == '-')) --length;
    }
    return length;
}

unsigned long long CLexerCost::Cost(unsigned long long most) {
    unsigned long long cost = 0;
    int depth = -1;  // nesting of the comment read, -1 outside
    size_t i = 0;
    while (i < m_n && cost <= most) {
        const unsigned char c = At(i);
        const bool commentStart = c == '/' && At(i + 1) == '*';
        if (depth >= 0) {
            if (commentStart) {
                // The rule of a comment start reads the rest of the run.
                cost += RunEnd(i) - i;
                ++depth;
                i += 2;
            } else if (c == '*') {
                while (At(i) == '*') ++i;
                if (At(i) == '/') {
                    --depth;
                    ++i;
                }
            } else {
                ++i;
            }
        } else if (commentStart) {
            cost += RunEnd(i) - i;
            depth = 0;
            i += 2;
        } else if (c == '-' && At(i + 1) == '-') {
            const size_t end = m_s.find('\n', i);
            i = end == std::string::npos ? m_n : end;
        } else if (kClasses.op[c]) {
            const size_t end = RunEnd(i);
            const size_t length = OperatorLength(i, end);
            cost += 2 * (end - i);  // the rule's match, then the search for comment starts
            i += length;
        } else if (c == '\'' || c == '"') {
            i = QuotedEnd(i, false);
        } else if (kClasses.identStart[c]) {
            size_t j = i;
            while (j < m_n && kClasses.identCont[At(j)]) ++j;
            const unsigned char first = c | 0x20;
            if (j == i + 1 && At(j) == '\'' &&
                (first == 'e' || first == 'b' || first == 'x' || first == 'n')) {
                i = QuotedEnd(j, first == 'e');
            } else if (j == i + 1 && first == 'u' && At(j) == '&' && (At(j + 1) == '\'' || At(j + 1) == '"')) {
                i = QuotedEnd(j + 1, false);
            } else {
                i = j;
            }
        } else if (c >= '0' && c <= '9') {
            // A letter after a number starts a word of its own (or ends the
            // statement with an error): 1e'...' reads as 1 and E'...'.
            while (i < m_n && ((At(i) >= '0' && At(i) <= '9') || m_s[i] == '.')) ++i;
        } else if (c == '$') {
            const size_t end = At(i + 1) >= '0' && At(i + 1) <= '9' ? i : DollarQuoteEnd(i);
            i = end > i ? end : i + 1;
        } else {
            ++i;
        }
    }
    return cost;
}

}  // namespace

bool WithinOperatorRunBound(const std::string& sql, std::string& error) {
    if (CLexerCost(sql).Cost(kMostOperatorRunCost) <= kMostOperatorRunCost) return true;
    error = "the statement holds runs of operator characters too long to read";
    return false;
}
