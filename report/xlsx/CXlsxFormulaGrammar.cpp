#include "CXlsxFormulaGrammar.h"

#include "CXlsxFormulaScope.h"
#include "CXlsxNames.h"
#include "CXlsxRef.h"
#include "CXlsxUnicode.h"
#include "CXlsxXml.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

namespace XlsxFormulaGrammar {

namespace {

constexpr size_t kMaxUnits = 8192;
constexpr int kMaxDepth = 255;

bool IsRefError(std::string_view error)
{
    return error.size() == 5 && strncasecmp(error.data(), "#REF!", 5) == 0;
}

// What a run of reference characters is: 'c' a cell ("A1", "$A$1"), 'l' a
// column ("A", "$XFD"), 'd' a row ("1", "$3"), each within the sheet's
// bounds; 0 for anything else.
char RefPart(std::string_view t)
{
    size_t i = 0, n = t.size();
    if (i < n && t[i] == '$')
        ++i;
    long column = 0, row = 0;
    size_t letters = 0, digits = 0;
    for (; i < n && std::isalpha(static_cast<unsigned char>(t[i])) && letters <= 3; ++i, ++letters)
        column = column * 26 + (std::toupper(static_cast<unsigned char>(t[i])) - 'A' + 1);
    const bool mark = letters && i < n && t[i] == '$';
    if (mark)
        ++i;
    for (; i < n && std::isdigit(static_cast<unsigned char>(t[i])) && digits <= 7; ++i, ++digits)
        row = row * 10 + (t[i] - '0');
    if (i != n || letters > 3 || digits > 7 || column > CXlsxRef::MaxColumn || row > CXlsxRef::MaxRow)
        return 0;
    if (letters && digits)
        return row >= 1 ? 'c' : 0;
    if (letters)
        return mark ? 0 : 'l';
    return digits && row >= 1 ? 'd' : 0;
}

bool EqualsNoCase(std::string_view a, const char* b)
{
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

constexpr std::string_view kNewFunction = "_xlfn.", kParameter = "_xlpm.";

// name without prefix, which the file stores before it ("_xlfn.LET").
std::string_view Bare(std::string_view name, std::string_view prefix)
{
    const bool has = name.size() > prefix.size() && strncasecmp(name.data(), prefix.data(), prefix.size()) == 0;
    return has ? name.substr(prefix.size()) : name;
}

// LET, LAMBDA and the helpers that take a LAMBDA: the file stores them with
// "_xlfn." before the name, as Excel writes them.
bool IsLambdaFamily(std::string_view name)
{
    static const char* const family[] = { "LET",  "LAMBDA",    "MAP",      "REDUCE", "SCAN",
                                          "BYROW", "BYCOL", "MAKEARRAY", "ISOMITTED" };
    for (const char* f : family)
        if (EqualsNoCase(name, f))
            return true;
    return false;
}

// Where the names after a reference's prefix come from.
enum class EScope {
    Here,     // none: the workbook's and this sheet's own
    Sheet,    // "Sheet!": that sheet's own
    None,     // "Sheet1:Sheet3!": cells only
    External, // "[1]Sheet!" or "[1]!": an external workbook's, not looked up
};

// A recursive-descent reader of one formula; each reader returns false at
// the first thing the grammar does not allow.
class CReader
{
public:
    CReader(std::string_view text, const CXlsxNames& names, int sheet) : m_s(text), m_names(names), m_sheet(sheet) {}

    bool Formula()
    {
        bool ref = false;
        if (!Expression(ref))
            return false;
        SkipSpace();
        return m_i == m_s.size();
    }

    // The formula read as the file stores it.
    std::string Stored() const
    {
        std::string stored;
        stored.reserve(m_s.size() + m_prefixes.size() * kParameter.size());
        size_t at = 0;
        for (const auto& p : m_prefixes) {
            stored.append(m_s, at, p.first - at);
            stored += p.second;
            at = p.first;
        }
        return stored.append(m_s, at, std::string_view::npos);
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

    size_t NameChar(size_t at, bool first) const { return XlsxUnicode::NameCharAt(m_s, at, first); }

    // The end of the run of name characters from at, "$" marks with them
    // when marks is set.
    size_t RunEnd(size_t at, bool marks) const
    {
        for (;;) {
            if (marks && at < m_s.size() && m_s[at] == '$') {
                ++at;
                continue;
            }
            const size_t n = NameChar(at, false);
            if (n == 0)
                return at;
            at += n;
        }
    }

    bool Enter() { return ++m_depth <= kMaxDepth; }
    void Leave() { --m_depth; }

    // name, a view into the text, takes prefix in the stored form unless it
    // has it already.
    void Prefix(std::string_view name, std::string_view prefix)
    {
        if (Bare(name, prefix).size() == name.size())
            m_prefixes.emplace_back(static_cast<size_t>(name.data() - m_s.data()), prefix);
    }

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

    bool StartsOperand() const
    {
        const char c = Peek();
        return NameChar(m_i, true) || std::isdigit(static_cast<unsigned char>(c)) || c == '$' || c == '\''
            || c == '(' || c == '"' || c == '#' || c == '[' || c == '{' || c == '.';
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
            if (!range && !(space && StartsOperand())) {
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
            return Quoted('\'') && AfterQuotedSheet(m_s.substr(start + 1, m_i - start - 2));
        }
        if (c == '[') {
            ref = true;
            return ExternalBook(m_s, m_i) && AfterBrackets();
        }
        if (std::isdigit(u) || c == '.')
            return NumberOrRows(ref);
        if (NameChar(m_i, true) || c == '$')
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
        const size_t start = m_i;
        while (std::isdigit(static_cast<unsigned char>(Peek())))
            ++m_i;
        if (m_i > start && Peek() == ':') {
            const size_t end = RunEnd(m_i + 1, true);
            if (RefPart(m_s.substr(start, m_i - start)) == 'd' && RefPart(m_s.substr(m_i + 1, end - m_i - 1)) == 'd') {
                m_i = end;
                ref = true;
                return true;
            }
        }
        m_i = start;
        return Number();
    }

    // A function call, a cell, a range of columns or rows, a name, a table's
    // structured reference, or a sheet prefix with what follows it. Every
    // name must name something of the workbook; any function may be called
    // (one Excel does not know shows #NAME?, as typed).
    bool NameOrReference(bool& ref)
    {
        const size_t start = m_i;
        m_i = RunEnd(m_i, true);
        const std::string_view token = m_s.substr(start, m_i - start);
        const bool marked = token.find('$') != std::string_view::npos;
        ref = true;
        if (Peek() == '(' || Peek() == '!' || Peek() == '[') {
            if (marked)
                return false;
            if (Peek() == '(')
                return Call(token);
            if (Peek() == '[')
                return m_names.IsTable(token) && Structured(token);
            ++m_i;
            const int sheet = m_names.FindSheet(token);
            return sheet && SheetReference(EScope::Sheet, sheet);
        }
        if (Peek() == ':' && !marked) {
            // "Sheet1:Sheet3!A1": a range of sheets before its reference
            const size_t second = m_i + 1;
            const size_t end = NameChar(second, true) ? RunEnd(second, false) : second;
            if (end > second && end < m_s.size() && m_s[end] == '!') {
                m_i = end + 1;
                return m_names.FindSheet(token) && m_names.FindSheet(m_s.substr(second, end - second))
                    && SheetReference(EScope::None, 0);
            }
        }
        return CellOrName(token, EScope::Here, 0, ref);
    }

    // A run read at m_i's left: a cell, a range of columns or rows ("A:C",
    // "$1:$3", whose second half it reads), or a name from scope (sheet the
    // one of EScope::Sheet).
    bool CellOrName(std::string_view token, EScope scope, int sheet, bool& ref)
    {
        const char part = RefPart(token);
        if (part == 'c')
            return true;
        if (part && Peek() == ':') {
            const size_t end = RunEnd(m_i + 1, true);
            if (RefPart(m_s.substr(m_i + 1, end - m_i - 1)) == part) {
                m_i = end;
                return true;
            }
        }
        if (token.find('$') != std::string_view::npos || !XlsxUnicode::NameCharAt(token, 0, true))
            return false;
        switch (scope) {
        case EScope::Sheet: return m_names.IsNameOf(token, sheet);
        case EScope::None: return false;
        case EScope::External: return true;
        case EScope::Here: break;
        }
        if (EqualsNoCase(token, "TRUE") || EqualsNoCase(token, "FALSE")) {
            ref = false;
            return true;
        }
        if (m_scope.IsBound(Bare(token, kParameter))) {
            Prefix(token, kParameter);
            return true;
        }
        // a table by its bare name stands for its cells
        return m_names.IsName(token, m_sheet) || m_names.IsTable(token);
    }

    // What follows "Sheet!": a cell, a range of columns or rows, a name
    // from scope, or #REF!.
    bool SheetReference(EScope scope, int sheet)
    {
        if (Peek() == '#') {
            std::string_view error;
            return ErrorLiteral(error) && IsRefError(error);
        }
        const size_t start = m_i;
        m_i = RunEnd(m_i, true);
        bool ref = true;
        return m_i > start && CellOrName(m_s.substr(start, m_i - start), scope, sheet, ref);
    }

    // After a quoted sheet name (quoted, without its quotes): "!" and what
    // follows. It may name a range of sheets ("'My Data:Other'") or a sheet
    // of an external workbook ("'[1]My Data'").
    bool AfterQuotedSheet(std::string_view quoted)
    {
        if (Peek() != '!')
            return false;
        ++m_i;
        std::string name;
        for (size_t i = 0; i < quoted.size(); ++i) {
            name += quoted[i];
            if (quoted[i] == '\'')
                ++i;
        }
        if (name.empty())
            return false;
        if (name[0] == '[') {
            size_t at = 0;
            return ExternalBook(name, at) && SheetReference(EScope::External, 0);
        }
        const size_t colon = name.find(':');
        if (colon != std::string::npos)
            return m_names.FindSheet(std::string_view(name).substr(0, colon))
                && m_names.FindSheet(std::string_view(name).substr(colon + 1)) && SheetReference(EScope::None, 0);
        const int sheet = m_names.FindSheet(name);
        return sheet && SheetReference(EScope::Sheet, sheet);
    }

    // "[1]" at text[at], past which it moves at: the index of one of the
    // workbook's external references. A bare "[Column]" is no reference in
    // a file, which names the table before it.
    bool ExternalBook(std::string_view text, size_t& at) const
    {
        size_t i = at + 1;
        unsigned long index = 0;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && index < 1000000; ++i)
            index = index * 10 + static_cast<unsigned long>(text[i] - '0');
        if (i == at + 1 || i >= text.size() || text[i] != ']' || !m_names.IsExternal(index))
            return false;
        at = i + 1;
        return true;
    }

    // After a leading "[1]": a sheet or a name of that external workbook
    // ("[1]Sheet1!A1", "[1]'My Data'!A1", "[1]!Total").
    bool AfterBrackets()
    {
        if (Peek() == '\'') {
            if (!Quoted('\''))
                return false;
        } else if (NameChar(m_i, true)) {
            m_i = RunEnd(m_i, false);
        }
        if (Peek() != '!')
            return false;
        ++m_i;
        return SheetReference(EScope::External, 0);
    }

    // After a table's name: "[]", "[Column]", "[#Data]" or a list of items
    // "[[#Headers],[#Data],[First]:[Last]]". Every column must be one of the
    // table's. "@" for this row is the form Excel shows; a file stores
    // "[#This Row]".
    bool Structured(std::string_view table)
    {
        ++m_i;
        if (Peek() == ']') {
            ++m_i;
            return true;
        }
        if (Peek() != '[')
            return Item(table);
        for (;;) {
            if (!BracketedItem(table))
                return false;
            if (Peek() == ':') {
                ++m_i;
                SkipSpace();
                if (!BracketedItem(table))
                    return false;
            }
            if (Peek() == ']') {
                ++m_i;
                return true;
            }
            if (Peek() != ',')
                return false;
            ++m_i;
            SkipSpace();
        }
    }

    // "[" item "]" and the spaces after it.
    bool BracketedItem(std::string_view table)
    {
        if (Peek() != '[')
            return false;
        ++m_i;
        if (!Item(table))
            return false;
        SkipSpace();
        return true;
    }

    // One item up to and with its "]": a special item ("#Data") or a column
    // of the table, "'" escaping the character after it.
    bool Item(std::string_view table)
    {
        if (Peek() == '@')
            return false;
        if (Peek() == '#') {
            static const char* const specials[] = { "#All]", "#Data]", "#Headers]", "#Totals]", "#This Row]" };
            for (const char* special : specials) {
                const size_t n = std::strlen(special);
                if (m_s.size() - m_i >= n && strncasecmp(m_s.data() + m_i, special, n) == 0) {
                    m_i += n;
                    return true;
                }
            }
            return false;
        }
        std::string column;
        for (; !AtEnd() && Peek() != ']'; ++m_i) {
            if (Peek() == '[')
                return false;
            if (Peek() == '\'' && ++m_i == m_s.size())
                return false;
            column += Peek();
        }
        if (AtEnd() || column.empty())
            return false;
        ++m_i;
        return m_names.IsColumn(table, column);
    }

    // A function called by name: LET and LAMBDA bind names within their
    // call; a name LET bound may hold a LAMBDA to call.
    bool Call(std::string_view name)
    {
        if (m_scope.IsBound(Bare(name, kParameter))) {
            Prefix(name, kParameter);
            return Arguments();
        }
        const std::string_view bare = Bare(name, kNewFunction);
        if (!IsLambdaFamily(bare))
            return Arguments();
        Prefix(name, kNewFunction);
        if (EqualsNoCase(bare, "LET"))
            return Bindings(true);
        if (EqualsNoCase(bare, "LAMBDA"))
            return Bindings(false);
        return Arguments();
    }

    // The end of a name at m_i that a call may bind: followed by ",", no
    // cell, TRUE or FALSE, no "." but in its stored prefix; 0 when none is
    // there.
    size_t BindingName() const
    {
        if (!NameChar(m_i, true))
            return 0;
        const size_t end = RunEnd(m_i, false);
        const std::string_view name = m_s.substr(m_i, end - m_i);
        size_t after = end;
        while (after < m_s.size() && (m_s[after] == ' ' || m_s[after] == '\n' || m_s[after] == '\r'))
            ++after;
        if (after == m_s.size() || m_s[after] != ',' || RefPart(name) == 'c' || EqualsNoCase(name, "TRUE")
            || EqualsNoCase(name, "FALSE") || Bare(name, kParameter).find('.') != std::string_view::npos)
            return 0;
        return end;
    }

    // LET's "(" (name "," value ",")+ calculation ")", each name bound from
    // the argument after its value on; LAMBDA's "(" (name ",")* calculation
    // ")", its parameters bound in the calculation. The names are unbound
    // after ")".
    bool Bindings(bool let)
    {
        if (!Enter())
            return false;
        const size_t mark = m_scope.Mark();
        ++m_i;
        bool bound = false;
        for (;;) {
            SkipSpace();
            const size_t start = m_i, end = BindingName();
            if (end == 0)
                break;
            const std::string_view name = m_s.substr(start, end - start);
            Prefix(name, kParameter);
            m_i = end;
            SkipSpace();
            ++m_i;
            if (let) {
                bool ref = false;
                if (!Expression(ref))
                    return false;
                SkipSpace();
                if (Peek() != ',')
                    return false;
                ++m_i;
            }
            m_scope.Bind(Bare(name, kParameter));
            bound = true;
        }
        bool ref = false;
        if ((let && !bound) || !Expression(ref))
            return false;
        SkipSpace();
        if (Peek() != ')')
            return false;
        ++m_i;
        m_scope.Close(mark);
        Leave();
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
    const CXlsxNames& m_names;
    const int m_sheet;
    size_t m_i = 0;
    int m_depth = 0;
    CXlsxFormulaScope m_scope;
    std::vector<std::pair<size_t, std::string_view>> m_prefixes; // where the stored form adds what, in order
};

} // namespace

bool IsFormula(std::string_view text, const CXlsxNames& names, int sheet, std::string* stored)
{
    if (text.size() < 2 || text[0] != '=' || XlsxXml::Utf16Units(text) > kMaxUnits)
        return false;
    CReader reader(text.substr(1), names, sheet);
    if (!reader.Formula())
        return false;
    if (stored)
        *stored = reader.Stored();
    return true;
}

} // namespace XlsxFormulaGrammar
