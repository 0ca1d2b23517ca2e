/*
 * Rewrites formula text in a single scan without a full parse. ShiftReferences copies strings,
 * quoted names, bracketed parts and runs before '(', '!' or '[' unchanged, and moves each other
 * run that parses as a cell, cell range, column range or row range, writing #REF! when it leaves
 * the sheet. RenameSheet scans for sheet names before '!', alone or as a First:Last range, and
 * replaces the old name, quoting as QuoteSheetName decides.
 */
#include "CXlsxFormulaText.h"

#include "CXlsxRef.h"
#include "CXlsxUnicode.h"

#include <cctype>
#include <vector>
#include <strings.h>

namespace XlsxFormulaText {

namespace {

// Bytes from 0x80 up count as name characters, so UTF-8 names pass whole; digits and '.' may
// continue a name but not start one.
bool IsNameChar(unsigned char c, bool first)
{
    if (std::isalpha(c) || c == '_' || c == '\\' || c >= 0x80)
        return true;
    return !first && (std::isdigit(c) || c == '.');
}

// "R1C1", "R", "C12" look like R1C1 references and must be quoted.
bool LooksR1C1(const std::string& name)
{
    size_t i = 0;
    auto part = [&](char letter) {
        if (i < name.size() && std::toupper(static_cast<unsigned char>(name[i])) == letter) {
            ++i;
            while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])))
                ++i;
            return true;
        }
        return false;
    };
    bool any = part('R');
    // part('C') is called first so it still runs after an R was found: "R2C3" and "RC" are true,
    // "R2X" stops short of the end and is false.
    any = part('C') || any;
    return any && i == name.size();
}

// One piece of a reference: "$A$1", "B7", "$C", "12"; kind 'c' cell,
// 'l' letters only (a column), 'd' digits only (a row).
struct SRefPart {
    char m_kind = 0;
    bool m_absColumn = false, m_absRow = false;
    int m_column = 0, m_row = 0;
};

// Example: "$B7" gives column 2 absolute, row 7 relative, kind 'c'; "$3" gives kind 'd' with its
// leading dollar moved from column to row.
bool ParsePart(const std::string& text, SRefPart& part)
{
    size_t i = 0, n = text.size();
    part = SRefPart();
    if (i < n && text[i] == '$') {
        part.m_absColumn = true;
        ++i;
    }
    size_t letters = 0;
    // Stops at a fourth letter, which the check below rejects; the column is a base-26 sum, "AB" =
    // 1*26+2 = 28.
    while (i < n && std::isalpha(static_cast<unsigned char>(text[i])) && letters < 4) {
        part.m_column = part.m_column * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
        ++i;
        ++letters;
    }
    if (letters > 3)
        return false;
    bool dollar = false;
    if (i < n && text[i] == '$') {
        dollar = true;
        ++i;
    }
    size_t digits = 0;
    // At most eight digits are read, so the row cannot overflow an int; a ninth is left over and
    // fails the end check.
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 8) {
        part.m_row = part.m_row * 10 + (text[i] - '0');
        ++i;
        ++digits;
    }
    if (i != n || (letters == 0 && digits == 0))
        return false;
    if (letters && digits) {
        part.m_kind = 'c';
        part.m_absRow = dollar;
    } else if (letters) {
        // "A$" has a row dollar but no row.
        if (dollar)
            return false;
        part.m_kind = 'l';
    } else {
        if (part.m_absColumn && dollar)
            return false;
        part.m_kind = 'd';
        part.m_absRow = part.m_absColumn || dollar;
        part.m_absColumn = false;
    }
    // Row 0 is no row, except for a column part, whose row stays 0.
    return part.m_column <= CXlsxRef::MaxColumn && part.m_row <= CXlsxRef::MaxRow
        && (part.m_kind == 'l' || part.m_row >= 1);
}

// The part moved; false when it left the sheet.
bool ShiftPart(SRefPart& part, int rows, int columns, std::string& out)
{
    // Absolute parts stay; a column part has no row to move and a row part no column. Example:
    // "B$7" moved by rows 3, columns -1 gives "A$7".
    if (part.m_kind != 'd' && !part.m_absColumn)
        part.m_column += columns;
    if (part.m_kind != 'l' && !part.m_absRow)
        part.m_row += rows;
    // Checked before anything is written; "A1" moved one column left reaches column 0 and fails.
    if ((part.m_kind != 'd' && (part.m_column < 1 || part.m_column > CXlsxRef::MaxColumn))
        || (part.m_kind != 'l' && (part.m_row < 1 || part.m_row > CXlsxRef::MaxRow)))
        return false;
    if (part.m_kind != 'd') {
        if (part.m_absColumn)
            out += '$';
        out += CXlsxRef::ColumnName(part.m_column);
    }
    if (part.m_kind != 'l') {
        if (part.m_absRow)
            out += '$';
        out += std::to_string(part.m_row);
    }
    return true;
}

// The run of reference characters (a cell, "A1:B2", "A:C", "1:3") moved,
// or false when it is no reference.
bool ShiftRun(const std::string& run, int rows, int columns, std::string& out)
{
    std::vector<SRefPart> parts;
    size_t start = 0;
    while (true) {
        size_t colon = run.find(':', start);
        SRefPart part;
        if (!ParsePart(run.substr(start, colon == std::string::npos ? std::string::npos : colon - start), part))
            return false;
        // Both ends must be of one kind: "A1:B" is no reference.
        if (!parts.empty() && part.m_kind != parts[0].m_kind)
            return false;
        parts.push_back(part);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    // A lone column or row is a name or a number, not a reference.
    if (parts.size() > 2 || (parts[0].m_kind != 'c' && parts.size() != 2))
        return false;
    // Parts go to a local string first, so when either end leaves the sheet the whole range
    // becomes one #REF! rather than half a range.
    std::string moved;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            moved += ':';
        if (!ShiftPart(parts[i], rows, columns, moved)) {
            out += "#REF!";
            return true;
        }
    }
    out += moved;
    return true;
}

// The text in quotes, its quotes doubled.
std::string Quoted(const std::string& text)
{
    // Example: It's becomes 'It''s'.
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

} // namespace

std::string ShiftReferences(const std::string& formula, int rows, int columns)
{
    const std::string& f = formula;
    std::string out;
    out.reserve(f.size() + 8);
    size_t i = 0, n = f.size();
    // A doubled quote is an escaped quote, not the end; an unclosed quote copies the rest of the
    // formula.
    auto quoted = [&](char quote) {
        size_t j = i + 1;
        while (j < n) {
            if (f[j] == quote) {
                if (j + 1 < n && f[j + 1] == quote) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        j = j < n ? j + 1 : n;
        out.append(f, i, j - i);
        i = j;
    };
    // '.' joins a number such as 1.5 into one run, which then fails to parse and is copied.
    auto isRunChar = [](unsigned char c) {
        return std::isalnum(c) || c == '$' || c == ':' || c == '_' || c == '.' || c == '\\' || c >= 0x80;
    };
    while (i < n) {
        char c = f[i];
        if (c == '"' || c == '\'') {
            quoted(c);
            continue;
        }
        if (c == '[') {
            // structured and external references: copied as they are
            size_t j = i, depth = 0;
            // Depth counts nested brackets, so "[@[Col 1]]" is copied through its last ']'; an
            // unbalanced one copies the rest.
            do {
                if (f[j] == '[')
                    ++depth;
                else if (f[j] == ']')
                    --depth;
                ++j;
            } while (j < n && depth > 0);
            out.append(f, i, j - i);
            i = j;
            continue;
        }
        if (isRunChar(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < n && isRunChar(static_cast<unsigned char>(f[j])))
                ++j;
            std::string run = f.substr(i, j - i);
            // A run before '(' is a function, before '!' a sheet, before '[' a table; so LOG10(
            // stays a function though LOG10 also reads as a cell.
            bool name = j < n && (f[j] == '(' || f[j] == '!' || f[j] == '[');
            if (name || !ShiftRun(run, rows, columns, out))
                out += run;
            i = j;
            continue;
        }
        // The '!' after a sheet name lands here, so the reference after it, as in Sheet1!A1, is
        // moved like any other.
        out += c;
        ++i;
    }
    return out;
}

bool SameSheetName(const std::string& a, const std::string& b)
{
    // Lengths must match first, since strncasecmp compares only a.size() bytes.
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string QuoteSheetName(const std::string& name)
{
    // a name with symbols or punctuation is quoted, as a formula reads it
    bool plain = !name.empty();
    // NameCharAt gives the byte length of the character at i, or 0 when it may not stand there,
    // which ends the loop; an empty name comes out as ''.
    for (size_t i = 0, n = 0; plain && i < name.size(); i += n) {
        n = XlsxUnicode::NameCharAt(name, i, i == 0);
        plain = n > 0 && name[i] != '\\' && name[i] != '?';
    }
    int row = 0, column = 0;
    // A name reading as a cell ("A1") or an R1C1 reference ("R2C3") would be taken as a reference,
    // so it is quoted.
    if (plain && (CXlsxRef::ParseCell(name, row, column) || LooksR1C1(name)))
        plain = false;
    return plain ? name : Quoted(name);
}

namespace {

// A sheet name where a reference may begin: quoted ("'It''s'", unquoted
// in m_name) or plain; m_end is past it. False for an unclosed quote.
struct SSheetName {
    std::string m_name;
    size_t m_end = 0;
    bool m_quoted = false;
};

// Requires i < f.size(); an unquoted name fails when even its first character is no name
// character.
bool ReadSheetName(const std::string& f, size_t i, SSheetName& name)
{
    name = SSheetName();
    const size_t n = f.size();
    if (f[i] != '\'') {
        size_t j = i;
        while (j < n && IsNameChar(static_cast<unsigned char>(f[j]), j == i))
            ++j;
        name.m_name = f.substr(i, j - i);
        name.m_end = j;
        return j > i;
    }
    name.m_quoted = true;
    for (size_t j = i + 1; j < n; ++j) {
        if (f[j] != '\'') {
            name.m_name += f[j];
        } else if (j + 1 < n && f[j + 1] == '\'') {
            name.m_name += '\'';
            ++j;
        } else {
            name.m_end = j + 1;
            return true;
        }
    }
    return false;
}

bool IsExternal(const std::string& name)
{
    // A bracket marks another workbook, as in "[1]Sheet1".
    return name.find_first_of("[]") != std::string::npos;
}

// A range of sheets as Excel writes it: "First:Last", or quoted whole.
std::string QuoteSheetRange(const std::string& first, const std::string& last)
{
    const std::string range = first + ":" + last;
    // Example: "Jan" and "Feb" give Jan:Feb; "Jan" and "A1" give 'Jan:A1'.
    return QuoteSheetName(first) == first && QuoteSheetName(last) == last ? range : Quoted(range);
}

} // namespace

bool RenameSheet(std::string& formula, const std::string& oldName, const std::string& newName)
{
    std::string out;
    out.reserve(formula.size() + newName.size());
    bool changed = false;
    const std::string& f = formula;
    auto renamed = [&](const std::string& name) { return SameSheetName(name, oldName) ? newName : name; };
    size_t i = 0, n = f.size();
    while (i < n) {
        char c = f[i];
        if (c == '"') {
            size_t j = i + 1;
            while (j < n) {
                if (f[j] == '"') {
                    if (j + 1 < n && f[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = j < n ? j + 1 : n;
            out.append(f, i, j - i);
            i = j;
            continue;
        }
        // A name right after ']' follows a workbook index such as [1] and belongs to that
        // workbook.
        const bool external = i > 0 && f[i - 1] == ']';
        // A plain name starts only where the previous character cannot continue one, so "MySheet1"
        // is not read from its inner "Sheet1"; a quote may start anywhere.
        const bool boundary = i == 0 || !IsNameChar(static_cast<unsigned char>(f[i - 1]), false);
        SSheetName first;
        // Non-names are copied one character at a time; a name is consumed whole even when
        // unchanged, so the scan never resumes inside it.
        if (!(c == '\'' || (boundary && IsNameChar(static_cast<unsigned char>(c), true))) || !ReadSheetName(f, i, first)) {
            out += c;
            ++i;
            continue;
        }
        // end stops at the '!' or ':' after the name, which later passes copy as plain characters.
        size_t end = first.m_end;
        std::string replacement;
        if (end < n && f[end] == '!') {
            const size_t colon = first.m_name.find(':');
            if (external || IsExternal(first.m_name)) {
                // another workbook's sheet: not this one
            } else if (first.m_quoted && colon != std::string::npos) {
                // 'First:Last'!: a range of sheets quoted whole
                const std::string a = first.m_name.substr(0, colon), b = first.m_name.substr(colon + 1);
                // Rewritten only when either end is the renamed sheet, and the range stays quoted
                // whole.
                if (renamed(a) != a || renamed(b) != b)
                    replacement = QuoteSheetRange(renamed(a), renamed(b));
            } else if (SameSheetName(first.m_name, oldName)) {
                // Renaming to "A1" writes 'A1'!, since QuoteSheetName quotes it.
                replacement = QuoteSheetName(newName);
            }
        } else if (end + 1 < n && f[end] == ':' && (first.m_quoted || QuoteSheetName(first.m_name) == first.m_name)) {
            // First:Last!, or as LibreOffice writes one with quotes, each
            // name quoted on its own: 'First':'Last'!
            SSheetName last;
            const bool quoteStarts = f[end + 1] == '\'';
            // Only a second name followed by '!' makes a sheet range; otherwise only the first
            // name is copied.
            if ((quoteStarts || IsNameChar(static_cast<unsigned char>(f[end + 1]), true)) && ReadSheetName(f, end + 1, last)
                && last.m_end < n && f[last.m_end] == '!') {
                end = last.m_end;
                const std::string a = renamed(first.m_name), b = renamed(last.m_name);
                // A range keeps the quoting it was found with: names quoted one by one stay so,
                // others go through QuoteSheetRange.
                if (!external && !IsExternal(first.m_name) && !IsExternal(last.m_name)
                    && (a != first.m_name || b != last.m_name))
                    replacement = first.m_quoted || last.m_quoted ? QuoteSheetName(a) + ":" + QuoteSheetName(b)
                                                                  : QuoteSheetRange(a, b);
            }
        }
        if (replacement.empty()) {
            out.append(f, i, end - i);
        } else {
            out += replacement;
            changed = true;
        }
        i = end;
    }
    // The formula is replaced only when a name changed, which the result reports.
    if (changed)
        formula = std::move(out);
    return changed;
}

} // namespace XlsxFormulaText
