#include "CXlsxFormulaGrammar.h"

#include "CXlsxXml.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace XlsxFormulaGrammar {

namespace {

constexpr size_t kMaxUnits = 8192;
constexpr int kMaxDepth = 255;

bool IsRefError(std::string_view error)
{
    return error.size() == 5 && strncasecmp(error.data(), "#REF!", 5) == 0;
}

bool IsNameStart(unsigned char c)
{
    return std::isalpha(c) || c == '_' || c == '\\' || c >= 0x80;
}

bool IsNameChar(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c == '\\' || c == '.' || c == '?' || c >= 0x80;
}

// A cell, column or row with "$" marks: "$A$1", "A$1", "$A", "$1".
bool IsMarkedRefPart(std::string_view t)
{
    size_t i = 0, n = t.size();
    if (i < n && t[i] == '$')
        ++i;
    size_t letters = 0;
    while (i < n && std::isalpha(static_cast<unsigned char>(t[i]))) {
        ++i;
        ++letters;
    }
    if (letters > 3)
        return false;
    if (i < n && t[i] == '$') {
        if (letters == 0)
            return false;
        ++i;
    }
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(t[i]))) {
        ++i;
        ++digits;
    }
    return i == n && (letters || digits) && !(letters && t.back() == '$');
}

// A recursive-descent reader of one formula; each reader returns false at
// the first thing the grammar does not allow.
class CReader
{
public:
    explicit CReader(std::string_view text) : m_s(text) {}

    bool Formula()
    {
        bool ref = false;
        if (!Expression(ref))
            return false;
        SkipSpace();
        return m_i == m_s.size();
    }

private:
    char Peek(size_t ahead = 0) const { return m_i + ahead < m_s.size() ? m_s[m_i + ahead] : '\0'; }
    bool AtEnd() const { return m_i >= m_s.size(); }

    bool SkipSpace()
    {
        size_t start = m_i;
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\n' || Peek() == '\r'))
            ++m_i;
        return m_i > start;
    }

    bool Enter() { return ++m_depth <= kMaxDepth; }
    void Leave() { --m_depth; }

    // Binary operators between terms, at m_i; their length, 0 for none.
    size_t Operator() const
    {
        char c = Peek();
        if ((c == '<' && (Peek(1) == '=' || Peek(1) == '>')) || (c == '>' && Peek(1) == '='))
            return 2;
        return c && std::strchr("+-*/^&=<>", c) ? 1 : 0;
    }

    // expression: term (operator term)*. ref tells whether it is a lone
    // reference (which a range or intersection may take).
    bool Expression(bool& ref)
    {
        bool alone = true;
        for (;;) {
            bool termRef = false;
            if (!Term(termRef))
                return false;
            ref = alone && termRef;
            size_t before = m_i;
            SkipSpace();
            size_t op = Operator();
            if (op == 0) {
                m_i = before;
                return true;
            }
            m_i += op;
            alone = false;
        }
    }

    // term: prefix signs, a reference expression, percent signs after it.
    bool Term(bool& ref)
    {
        SkipSpace();
        bool sign = false;
        while (Peek() == '+' || Peek() == '-') {
            ++m_i;
            sign = true;
            SkipSpace();
        }
        if (!ReferenceExpression(ref))
            return false;
        for (;;) {
            size_t before = m_i;
            SkipSpace();
            if (Peek() != '%') {
                m_i = before;
                break;
            }
            ++m_i;
            ref = false;
        }
        ref = ref && !sign;
        return true;
    }

    bool StartsOperand(char c) const
    {
        unsigned char u = static_cast<unsigned char>(c);
        return IsNameStart(u) || std::isdigit(u) || c == '$' || c == '\'' || c == '(' || c == '"' || c == '#'
            || c == '[' || c == '{' || c == '.';
    }

    // primary (":" primary | space primary)*: ranges and intersections,
    // which only references take.
    bool ReferenceExpression(bool& ref)
    {
        if (!Primary(ref))
            return false;
        for (;;) {
            size_t before = m_i;
            bool range = Peek() == ':';
            bool space = !range && SkipSpace();
            if (!range && !(space && StartsOperand(Peek()))) {
                m_i = before;
                return true;
            }
            if (!ref)
                return false;
            if (range)
                ++m_i;
            bool right = false;
            if (!Primary(right) || !right)
                return false;
        }
    }

    bool Primary(bool& ref)
    {
        ref = false;
        char c = Peek();
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"')
            return Quoted('"');
        if (c == '#') {
            std::string_view error;
            if (!ErrorLiteral(error))
                return false;
            ref = IsRefError(error);
            return true;
        }
        if (c == '{')
            return Array();
        if (c == '(')
            return Parenthesized(ref);
        if (c == '\'') {
            ref = true;
            const size_t start = m_i;
            return Quoted('\'') && m_i - start > 2 && AfterSheet(); // a sheet has a name
        }
        if (c == '[') {
            ref = true;
            return Bracketed() && AfterBrackets();
        }
        if (std::isdigit(u) || c == '.')
            return NumberOrRows(ref);
        if (IsNameStart(u) || c == '$')
            return NameOrReference(ref);
        return false;
    }

    // A text in quote characters, a doubled one standing for itself.
    bool Quoted(char quote)
    {
        for (++m_i; !AtEnd(); ++m_i) {
            if (Peek() != quote)
                continue;
            if (Peek(1) != quote) {
                ++m_i;
                return true;
            }
            ++m_i;
        }
        return false;
    }

    bool ErrorLiteral(std::string_view& error)
    {
        static const char* const codes[] = { "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A",
                                             "#GETTING_DATA" };
        for (const char* code : codes) {
            size_t n = std::strlen(code);
            if (m_s.size() - m_i >= n && strncasecmp(m_s.data() + m_i, code, n) == 0) {
                error = m_s.substr(m_i, n);
                m_i += n;
                return true;
            }
        }
        return false;
    }

    // digits with an optional point and exponent; a whole number directly
    // followed by ":" and another is a range of rows ("1:3").
    bool Number()
    {
        size_t digits = 0;
        while (std::isdigit(static_cast<unsigned char>(Peek()))) {
            ++m_i;
            ++digits;
        }
        if (Peek() == '.') {
            ++m_i;
            while (std::isdigit(static_cast<unsigned char>(Peek()))) {
                ++m_i;
                ++digits;
            }
        }
        if (digits == 0)
            return false;
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_i;
            if (Peek() == '+' || Peek() == '-')
                ++m_i;
            size_t exponent = 0;
            while (std::isdigit(static_cast<unsigned char>(Peek()))) {
                ++m_i;
                ++exponent;
            }
            if (exponent == 0)
                return false;
        }
        return true;
    }

    bool NumberOrRows(bool& ref)
    {
        size_t start = m_i;
        while (std::isdigit(static_cast<unsigned char>(Peek())))
            ++m_i;
        if (m_i > start && Peek() == ':') {
            size_t colon = m_i++;
            if (Peek() == '$')
                ++m_i;
            size_t digits = m_i;
            while (std::isdigit(static_cast<unsigned char>(Peek())))
                ++m_i;
            if (m_i > digits && !IsNameChar(static_cast<unsigned char>(Peek())) && Peek() != '$') {
                ref = true;
                return true;
            }
            m_i = colon;
        }
        m_i = start;
        return Number();
    }

    // A name, a function call, a cell or column with "$" marks, or a sheet
    // prefix with what follows it.
    bool NameOrReference(bool& ref)
    {
        size_t start = m_i;
        while (!AtEnd() && (IsNameChar(static_cast<unsigned char>(Peek())) || Peek() == '$'))
            ++m_i;
        std::string_view token = m_s.substr(start, m_i - start);
        bool marked = token.find('$') != std::string_view::npos;
        ref = true;
        if (Peek() == '(') {
            if (marked)
                return false;
            return Arguments();
        }
        if (Peek() == '!') {
            ++m_i;
            return !marked && SheetReference();
        }
        if (Peek() == ':' && !marked) {
            // "Sheet1:Sheet3!A1": a range of sheets before its reference
            size_t colon = m_i++;
            size_t second = m_i;
            while (!AtEnd() && IsNameChar(static_cast<unsigned char>(Peek())))
                ++m_i;
            if (m_i > second && IsNameStart(static_cast<unsigned char>(m_s[second])) && Peek() == '!') {
                ++m_i;
                return SheetReference();
            }
            m_i = colon;
        }
        if (Peek() == '[' && !marked)
            return Bracketed();
        return !marked || IsMarkedRefPart(token);
    }

    // What follows "Sheet!": a cell, column, row or name, or #REF!.
    bool SheetReference()
    {
        if (Peek() == '#') {
            std::string_view error;
            return ErrorLiteral(error) && IsRefError(error);
        }
        size_t start = m_i;
        while (!AtEnd() && (IsNameChar(static_cast<unsigned char>(Peek())) || Peek() == '$'))
            ++m_i;
        std::string_view token = m_s.substr(start, m_i - start);
        if (token.empty())
            return false;
        if (token.find('$') != std::string_view::npos && !IsMarkedRefPart(token))
            return false;
        if (token.find_first_not_of("$0123456789") == std::string_view::npos && Peek() == ':') {
            // rows "Sheet!1:3": the second row is no operand of its own
            ++m_i;
            if (Peek() == '$')
                ++m_i;
            size_t digits = m_i;
            while (std::isdigit(static_cast<unsigned char>(Peek())))
                ++m_i;
            return m_i > digits;
        }
        return true;
    }

    bool AfterSheet()
    {
        if (Peek() != '!')
            return false;
        ++m_i;
        return SheetReference();
    }

    // "[...]" with nested brackets: a workbook or a table's columns.
    bool Bracketed()
    {
        int depth = 0;
        for (; !AtEnd(); ++m_i) {
            if (Peek() == '[') {
                ++depth;
            } else if (Peek() == ']' && --depth == 0) {
                ++m_i;
                return true;
            }
        }
        return false;
    }

    // After a leading "[...]": an external sheet ("[1]Sheet1!A1"), a name of
    // that workbook ("[1]!Total"), or nothing (a column of the own table).
    bool AfterBrackets()
    {
        if (Peek() == '!') {
            ++m_i;
            return SheetReference();
        }
        if (Peek() == '\'')
            return Quoted('\'') && AfterSheet();
        if (IsNameStart(static_cast<unsigned char>(Peek()))) {
            while (!AtEnd() && IsNameChar(static_cast<unsigned char>(Peek())))
                ++m_i;
            return AfterSheet();
        }
        return true;
    }

    // "(" [argument] ("," [argument])* ")"; an argument may be left empty.
    bool Arguments()
    {
        if (!Enter())
            return false;
        ++m_i;
        for (;;) {
            SkipSpace();
            if (Peek() != ',' && Peek() != ')') {
                bool ref = false;
                if (!Expression(ref))
                    return false;
                SkipSpace();
            }
            if (Peek() == ')') {
                ++m_i;
                Leave();
                return true;
            }
            if (Peek() != ',')
                return false;
            ++m_i;
        }
    }

    // "(" expression ")", or a union of references "(A1,B2)".
    bool Parenthesized(bool& ref)
    {
        if (!Enter())
            return false;
        ++m_i;
        bool parts = false, allRefs = true;
        for (;;) {
            bool part = false;
            if (!Expression(part))
                return false;
            allRefs = allRefs && part;
            SkipSpace();
            if (Peek() == ')') {
                ++m_i;
                Leave();
                ref = allRefs;
                return !parts || allRefs;
            }
            if (Peek() != ',')
                return false;
            ++m_i;
            parts = true;
        }
    }

    // "{" constant (("," | ";") constant)* "}"
    bool Array()
    {
        ++m_i;
        for (;;) {
            SkipSpace();
            if (Peek() == '+' || Peek() == '-')
                ++m_i;
            char c = Peek();
            if (c == '"') {
                if (!Quoted('"'))
                    return false;
            } else if (c == '#') {
                std::string_view error;
                if (!ErrorLiteral(error))
                    return false;
            } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
                if (!Number())
                    return false;
            } else if (m_s.size() - m_i >= 4 && strncasecmp(m_s.data() + m_i, "TRUE", 4) == 0) {
                m_i += 4;
            } else if (m_s.size() - m_i >= 5 && strncasecmp(m_s.data() + m_i, "FALSE", 5) == 0) {
                m_i += 5;
            } else {
                return false;
            }
            SkipSpace();
            if (Peek() == '}') {
                ++m_i;
                return true;
            }
            if (Peek() != ',' && Peek() != ';')
                return false;
            ++m_i;
        }
    }

    std::string_view m_s;
    size_t m_i = 0;
    int m_depth = 0;
};

} // namespace

bool IsFormula(std::string_view text)
{
    if (text.size() < 2 || text[0] != '=' || XlsxXml::Utf16Units(text) > kMaxUnits)
        return false;
    return CReader(text.substr(1)).Formula();
}

} // namespace XlsxFormulaGrammar
