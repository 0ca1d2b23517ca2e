/*
 * Reads and writes the cells, rows, columns and merges of one worksheet. Values live in the
 * CXlsxSheetPart's cell store, texts in the book's shared-string table and styles in the book's
 * style table. Failures go to the book's error through Fail or XlsxGuard. Every cell write goes
 * through Writable, which creates a missing cell with the style it inherits and gives the
 * followers of a shared formula their own text; ValueChanged then marks the sheet and the book.
 * SetInput judges typed text as a user's entry would be judged, and ReplaceText and
 * TransformStrings rewrite texts across the sheet.
 */
#include "CXlsxSheet.h"

#include "CXlsxBookContext.h"
#include "CXlsxDate.h"
#include "CXlsxFormulaGrammar.h"
#include "CXlsxFormulaText.h"
#include "CXlsxGuard.h"
#include "CXlsxRichText.h"
#include "CXlsxSheetPart.h"
#include "CXlsxXml.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

// Returned by reference when the book holds no error, so it must outlive every call.
const std::string kNoError;
constexpr double kDigitWidth = 7; // pixels of a digit in Calibri 11, the default font

double FileWidthToChars(double width)
{
    // Removes the 5 pixels of padding that a file width includes, rounding to hundredths. Example:
    // 9.140625 * 7 = 63.98 pixels, less 5 is 58.98, and over 7 is 8.426, shown as 8.43.
    double chars = (width * kDigitWidth - 5) / kDigitWidth;
    if (chars < 0)
        chars = 0;
    return std::floor(chars * 100 + 0.5) / 100;
}

double CharsToFileWidth(double chars)
{
    // The inverse, cut down to 1/256. Example: 8.43 chars give (59.01 + 5) / 7 = 9.1443, times 256
    // is 2340.9, so the width is 2340 / 256 = 9.140625.
    return std::floor((chars * kDigitWidth + 5) / kDigitWidth * 256) / 256;
}

// A decimal number as a user would type it: digits with an optional sign,
// point and exponent; no spaces, no hexadecimal, no inf/nan.
bool ParseDecimal(const std::string& s, double& value)
{
    // Accepts "5", ".5", "5." and "-1.5e+3"; refuses "+", "1e", "1,000" and " 5". The text reaches
    // strtod only once all of it matches, and a result that overflows, such as "1e999", fails
    // isfinite.
    size_t i = 0, n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t exp = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) {
            ++i;
            ++exp;
        }
        if (exp == 0)
            return false;
    }
    if (i != n)
        return false;
    value = std::strtod(s.c_str(), nullptr);
    return std::isfinite(value);
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// Excel keeps at most 32767 characters (UTF-16 units) in a cell and calls a
// file with a longer text broken; a longer text is cut at a character. A
// text of no more bytes than that is never too long.
constexpr size_t kMaxCellUnits = 32767;

bool CutToCellLimit(const std::string& text, std::string& cut)
{
    if (text.size() <= kMaxCellUnits)
        return false;
    // Counts UTF-16 units by UTF-8 lead byte: four-byte sequences take two units and others one. A
    // byte that leads no sequence counts as one, and a sequence cut off by the end is clipped to
    // it.
    size_t units = 0, i = 0, n = text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (length > n - i)
            length = n - i;
        size_t width = length == 4 ? 2 : 1;
        // Example: 32766 ASCII bytes followed by a four-byte character reach 32768 units, so the
        // cut falls after byte 32766.
        if (units + width > kMaxCellUnits)
            break;
        units += width;
        i += length;
    }
    // The whole text fitted, which is possible when it holds many multibyte characters: no cut.
    if (i >= n)
        return false;
    cut = text.substr(0, i);
    return true;
}

// Every occurrence of key (not empty) replaced, scanning on past each value.
void ReplaceAll(std::string& text, const std::string& key, const std::string& value)
{
    // Scanning on from after the inserted value keeps a value that contains the key from being
    // replaced again: key "a" with value "aa" turns "a" into "aa". An empty key would never
    // advance, so callers refuse it.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

} // namespace

CXlsxSheet::CXlsxSheet(CXlsxSheetKey, CXlsxBookContext& book, std::unique_ptr<CXlsxSheetPart> part)
    : m_book(book), m_part(std::move(part))
{
}

CXlsxSheet::~CXlsxSheet() = default;

std::string CXlsxSheet::GetName() const
{
    return m_part->m_name;
}

int CXlsxSheet::GetIndex() const
{
    return m_part->m_index;
}

const std::string& CXlsxSheet::GetError() const
{
    return m_book.m_error ? *m_book.m_error : kNoError;
}

namespace {

// Returns what Fail returns after recording where the cell lies.
bool CheckCell(CXlsxBookContext& book, int row, int column)
{
    if (CXlsxRef::IsValid(row, column))
        return true;
    return book.Fail("cell (" + std::to_string(row) + ", " + std::to_string(column) + ") is outside the sheet");
}

// The value of attribute name in raw attributes (' a="x" b="y"'); false
// when it is not there.
bool RawAttr(const std::string& attrs, const char* name, std::string& value)
{
    // The leading space keeps a name from matching the end of another, so " t=\"" is not found
    // inside " ut=\"". The value ends at the next quote, or runs to the end when there is none.
    std::string key = std::string(" ") + name + "=\"";
    size_t at = attrs.find(key);
    if (at == std::string::npos)
        return false;
    at += key.size();
    size_t end = attrs.find('"', at);
    value = attrs.substr(at, end == std::string::npos ? std::string::npos : end - at);
    return true;
}

// The raw attributes without t, ref and si: a formula of its own.
std::string WithoutSharing(const std::string& attrs)
{
    // Walks name="value" pairs, taking each name from after the one character that precedes it,
    // and stops at the first pair without both quotes. The pairs kept keep their leading space.
    std::string out;
    for (size_t at = 0; at < attrs.size();) {
        size_t eq = attrs.find("=\"", at);
        size_t end = eq == std::string::npos ? std::string::npos : attrs.find('"', eq + 2);
        if (end == std::string::npos)
            break;
        std::string name = attrs.substr(at + 1, eq - at - 1);
        if (name != "t" && name != "ref" && name != "si")
            out.append(attrs, at, end + 1 - at);
        at = end + 1;
    }
    return out;
}

// Before the master cell of a shared formula (the one that holds its text)
// changes, every other cell of the group gets the formula text of its own,
// moved to where it stands: a group without its master is a broken file.
void UnshareFormula(CXlsxSheetPart& part, const CXlsxCell& cell, std::uint32_t row, std::uint32_t column)
{
    CXlsxFormula& master = part.m_cells.FormulaOf(cell);
    std::string type, ref, si;
    // Only the master has text and t="shared" with ref and si. A follower's record has empty text,
    // so writing a follower returns here and leaves the group as it is.
    if (master.m_text.empty() || !RawAttr(master.m_attrs, "t", type) || type != "shared"
        || !RawAttr(master.m_attrs, "ref", ref) || !RawAttr(master.m_attrs, "si", si))
        return;
    CXlsxRange range;
    const std::string text = master.m_text;
    // The master loses its sharing attributes before ref is parsed, so it stands alone even when
    // ref cannot be read.
    master.m_attrs = WithoutSharing(master.m_attrs);
    if (!CXlsxRef::ParseRange(ref, range))
        return;
    for (CXlsxRowData& r : part.m_cells.Rows()) {
        if (r.m_row < static_cast<std::uint32_t>(range.m_firstRow) || r.m_row > static_cast<std::uint32_t>(range.m_lastRow))
            continue;
        for (const CXlsxCell& c : r.m_cells) {
            if (c.m_kind != CXlsxCell::Formula || c.m_column < static_cast<std::uint32_t>(range.m_firstColumn)
                || c.m_column > static_cast<std::uint32_t>(range.m_lastColumn) || (r.m_row == row && c.m_column == column))
                continue;
            CXlsxFormula& f = part.m_cells.FormulaOf(c);
            std::string fType, fSi;
            // Followers are the formula cells in ref that have no text of their own and carry the
            // master's si.
            if (!f.m_text.empty() || !RawAttr(f.m_attrs, "t", fType) || fType != "shared"
                || !RawAttr(f.m_attrs, "si", fSi) || fSi != si)
                continue;
            // Offsets are taken from the master: a follower at B4 of master B2 shifts the text by
            // 2 rows and 0 columns.
            f.m_text = XlsxFormulaText::ShiftReferences(text, static_cast<int>(r.m_row) - static_cast<int>(row),
                                                        static_cast<int>(c.m_column) - static_cast<int>(column));
            f.m_attrs = WithoutSharing(f.m_attrs);
        }
    }
    part.m_changed = true;
}

// The cell to write, added with the style it inherits when missing.
CXlsxCell& Writable(CXlsxSheetPart& part, int row, int column)
{
    // A new cell takes the style DefaultStyle finds for its row record and column. An existing
    // formula is unshared here, before the caller overwrites it, which covers every setter below.
    bool created = false;
    std::uint32_t r = static_cast<std::uint32_t>(row), c = static_cast<std::uint32_t>(column);
    CXlsxCell& cell = part.m_cells.Get(r, c, created);
    if (created)
        cell.m_style = part.DefaultStyle(part.m_cells.FindRow(r), c);
    else if (cell.m_kind == CXlsxCell::Formula)
        UnshareFormula(part, cell, r, c);
    // Only the sheet is marked here; style-only writes such as ApplyStyle stop at this.
    part.m_changed = true;
    return cell;
}

void ValueChanged(CXlsxSheetPart& part)
{
    part.m_changed = true;
    // Value changes also mark the book's cells; style, size and merge changes leave that flag
    // alone.
    part.m_book.m_cellsChanged = true;
}

} // namespace

CXlsxValue CXlsxSheet::GetValue(int row, int column) const
{
    // An invalid or empty cell reads as a default CXlsxValue.
    if (!CXlsxRef::IsValid(row, column))
        return {};
    const CXlsxCell* c = m_part->m_cells.Find(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column));
    if (!c)
        return {};
    const CXlsxCells& cells = m_part->m_cells;
    bool formula = c->m_kind == CXlsxCell::Formula;
    CXlsxValue v;
    // A formula is read through its cached kind, and a cached text lies in the sheet's pool, while
    // a plain Shared cell indexes the book's table. Error codes are always pooled.
    switch (formula ? c->m_cached : c->m_kind) {
    case CXlsxCell::Number:
        return CXlsxValue::MakeNumber(c->m_number);
    case CXlsxCell::Shared:
        return CXlsxValue::MakeString(formula ? cells.Pool(c->m_index) : m_book.m_strings.Text(c->m_index));
    case CXlsxCell::RichInline:
    // RichInline keeps its plain text at m_index and its XML at m_aux; a Date cell is read as its
    // pooled text.
    case CXlsxCell::Date:
        return CXlsxValue::MakeString(cells.Pool(c->m_index));
    case CXlsxCell::Boolean:
        return CXlsxValue::MakeBoolean(c->m_index != 0);
    case CXlsxCell::Error:
        v.m_type = CXlsxValue::Error;
        v.m_text = cells.Pool(c->m_index);
        return v;
    default:
        return v;
    }
}

CXlsxValue CXlsxSheet::GetValue(const std::string& ref) const
{
    int row = 0, column = 0;
    if (!CXlsxRef::ParseCell(ref, row, column)) {
        m_book.Fail("not a cell reference: \"" + ref + "\"");
        return {};
    }
    return GetValue(row, column);
}

// The text comes back as stored, without the '=' that SetFormula strips. A follower of a shared
// formula has no text and reads as empty.
std::string CXlsxSheet::GetFormula(int row, int column) const
{
    if (!CXlsxRef::IsValid(row, column))
        return "";
    const CXlsxCell* c = m_part->m_cells.Find(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column));
    if (!c || c->m_kind != CXlsxCell::Formula)
        return "";
    return m_part->m_cells.FormulaOf(*c).m_text;
}

bool CXlsxSheet::SetNumber(int row, int column, double value)
{
    if (!CheckCell(m_book, row, column))
        return false;
    // Checked before the guard, so a refused value creates no cell.
    if (!std::isfinite(value))
        return m_book.Fail("a cell cannot hold an infinite or undefined number");
    return XlsxGuard(*m_book.m_error, false, [&] {
        CXlsxCell& c = Writable(*m_part, row, column);
        c.m_kind = CXlsxCell::Number;
        c.m_number = value;
        ValueChanged(*m_part);
        return true;
    });
}

bool CXlsxSheet::SetString(int row, int column, const std::string& text)
{
    if (!CheckCell(m_book, row, column))
        return false;
    return XlsxGuard(*m_book.m_error, false, [&] {
        // The text goes into the shared table, cut to the cell limit, before the cell is written.
        // The cell's old index stays in the table, which never drops items.
        std::string cut;
        std::uint32_t index = m_book.m_strings.Add(CutToCellLimit(text, cut) ? cut : text);
        CXlsxCell& c = Writable(*m_part, row, column);
        c.m_kind = CXlsxCell::Shared;
        c.m_index = index;
        ValueChanged(*m_part);
        return true;
    });
}

bool CXlsxSheet::SetBoolean(int row, int column, bool value)
{
    if (!CheckCell(m_book, row, column))
        return false;
    return XlsxGuard(*m_book.m_error, false, [&] {
        CXlsxCell& c = Writable(*m_part, row, column);
        c.m_kind = CXlsxCell::Boolean;
        c.m_index = value ? 1 : 0;
        ValueChanged(*m_part);
        return true;
    });
}

bool CXlsxSheet::SetFormula(int row, int column, const std::string& formula, bool keepCachedValue)
{
    if (!CheckCell(m_book, row, column))
        return false;
    // One leading '=' is dropped, so "=" alone is an empty formula and fails.
    std::string text = !formula.empty() && formula[0] == '=' ? formula.substr(1) : formula;
    if (text.empty())
        return m_book.Fail("an empty formula");
    return XlsxGuard(*m_book.m_error, false, [&] {
        // Read first, as the cell is about to be overwritten.
        CXlsxValue old = GetValue(row, column);
        CXlsxCell& c = Writable(*m_part, row, column);
        CXlsxFormula record;
        record.m_text = text;
        c.m_cached = CXlsxCell::Blank;
        // With keepCachedValue the old value becomes the cached result, and its text or error code
        // is added to the sheet's pool; otherwise the result is Blank. A rich or date text is
        // cached as a plain String.
        if (keepCachedValue) {
            switch (old.m_type) {
            case CXlsxValue::Number: c.m_cached = CXlsxCell::Number; c.m_number = old.m_number; break;
            case CXlsxValue::String: c.m_cached = CXlsxCell::Shared; c.m_index = m_part->m_cells.AddPool(old.m_text); break;
            case CXlsxValue::Boolean: c.m_cached = CXlsxCell::Boolean; c.m_index = old.m_boolean ? 1 : 0; break;
            case CXlsxValue::Error: c.m_cached = CXlsxCell::Error; c.m_index = m_part->m_cells.AddPool(old.m_text); break;
            default: break;
            }
        }
        c.m_kind = CXlsxCell::Formula;
        c.m_aux = m_part->m_cells.AddFormula(std::move(record));
        ValueChanged(*m_part);
        return true;
    });
}

bool CXlsxSheet::SetValue(int row, int column, const CXlsxValue& value)
{
    switch (value.m_type) {
    case CXlsxValue::Number: return SetNumber(row, column, value.m_number);
    case CXlsxValue::String: return SetString(row, column, value.m_text);
    case CXlsxValue::Boolean: return SetBoolean(row, column, value.m_boolean);
    // Only these codes are accepted, and they are checked before the cell, so an unknown code
    // fails even at a valid cell. Any other value type, Blank included, clears the cell.
    case CXlsxValue::Error: {
        static const char* const codes[] = { "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A", "#GETTING_DATA" };
        bool known = false;
        for (const char* code : codes)
            known = known || value.m_text == code;
        if (!known)
            return m_book.Fail("not an error value: \"" + value.m_text + "\"");
        if (!CheckCell(m_book, row, column))
            return false;
        return XlsxGuard(*m_book.m_error, false, [&] {
            std::uint32_t index = m_part->m_cells.AddPool(value.m_text);
            CXlsxCell& c = Writable(*m_part, row, column);
            c.m_kind = CXlsxCell::Error;
            c.m_index = index;
            ValueChanged(*m_part);
            return true;
        });
    }
    default: return ClearCell(row, column);
    }
}

namespace {

enum class EInput { Clear, Formula, Boolean, Number, Date, Text };

// How a typed text is taken on the sheet; number is the number or date
// serial, format the date's, formula the formula as the file stores it.
EInput Classify(const std::string& text, const CXlsxBookContext& book, int sheet, double& number,
                const char*& format, std::string& formula)
{
    // Checks go in order. Empty clears; '=' makes a formula only when the grammar accepts it, and
    // text otherwise; TRUE or FALSE in any case is a boolean; then comes a decimal, then a date.
    // Examples: "true" is Boolean, "1e5" is the number 100000 and "007" the number 7.
    if (text.empty())
        return EInput::Clear;
    if (text[0] == '=')
        return XlsxFormulaGrammar::IsFormula(text, book.m_names, sheet, &formula) ? EInput::Formula : EInput::Text;
    if (EqualsNoCase(text, "TRUE") || EqualsNoCase(text, "FALSE"))
        return EInput::Boolean;
    if (ParseDecimal(text, number))
        return EInput::Number;
    // Parse fills number with the date's serial in the workbook's date system; a null format means
    // no date was found.
    format = XlsxDate::FormatFor(XlsxDate::Parse(text, book.m_date1904, number));
    return format ? EInput::Date : EInput::Text;
}

} // namespace

std::uint32_t CXlsxSheet::StyleOf(int row, int column) const
{
    std::uint32_t r = static_cast<std::uint32_t>(row), c = static_cast<std::uint32_t>(column);
    const CXlsxCell* cell = m_part->m_cells.Find(r, c);
    // An absent cell has the style Writable would give it on creation.
    return cell ? cell->m_style : m_part->DefaultStyle(m_part->m_cells.FindRow(r), c);
}

bool CXlsxSheet::IsTextCell(int row, int column) const
{
    // AnyText is asked first, so a false answer skips the cell's style lookup.
    return m_book.m_styles.AnyText() && CXlsxRef::IsValid(row, column) && m_book.m_styles.IsText(StyleOf(row, column));
}

bool CXlsxSheet::SetInput(int row, int column, const std::string& text)
{
    double number = 0;
    const char* format = nullptr;
    std::string formula;
    const EInput input = Classify(text, m_book, m_part->m_index, number, format, formula);
    // A cell formatted as text takes what is typed as it is; dates are
    // judged with their style below.
    if ((input == EInput::Formula || input == EInput::Boolean || input == EInput::Number) && IsTextCell(row, column))
        return SetString(row, column, text);
    // Empty input clears even a text cell. A typed date goes to SetDate, which stores the text as
    // a string when DateStyle gives no style.
    switch (input) {
    case EInput::Clear: return ClearCell(row, column);
    case EInput::Formula: return SetFormula(row, column, formula);
    case EInput::Boolean: return SetBoolean(row, column, EqualsNoCase(text, "TRUE"));
    case EInput::Number: return SetNumber(row, column, number);
    case EInput::Date: return SetDate(row, column, number, format, text);
    default: return SetString(row, column, text);
    }
}

bool CXlsxSheet::ReplaceInput(int row, int column, const std::string& key, const std::string& value)
{
    if (!CheckCell(m_book, row, column))
        return false;
    if (key.empty())
        return m_book.Fail("an empty text cannot be replaced");
    const CXlsxValue old = GetValue(row, column);
    if (old.m_type != CXlsxValue::String)
        return m_book.Fail("cell " + CXlsxRef::CellName(row, column) + " holds no text");
    // A text without the key is a success that changes nothing.
    if (old.m_text.find(key) == std::string::npos)
        return true;
    std::string replaced = old.m_text;
    // Example: a plain cell "{n}" with key "{n}" and value "42" becomes "42", which SetInput
    // stores as the number 42.
    ReplaceAll(replaced, key, value);
    // The cell is not null, since GetValue found a String there. Rich means an inline rich cell or
    // a shared rich item.
    const CXlsxCell* cell = m_part->m_cells.Find(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column));
    const bool rich = cell->m_kind == CXlsxCell::RichInline
        || (cell->m_kind == CXlsxCell::Shared && m_book.m_strings.IsRich(cell->m_index));
    double number = 0;
    const char* format = nullptr;
    std::string formula;
    // A rich text keeps its runs unless the result would be taken as something other than text on
    // a cell not formatted as text; then SetInput stores it as typed input.
    if (!rich
        || (Classify(replaced, m_book, m_part->m_index, number, format, formula) != EInput::Text
            && !IsTextCell(row, column)))
        return SetInput(row, column, replaced);
    return XlsxGuard(*m_book.m_error, false, [&] {
        CXlsxCell& c = Writable(*m_part, row, column);
        // A shared item is replaced by a new item. An inline cell gets its new plain text and
        // inner XML appended to the sheet's pool, at m_index and m_aux.
        if (c.m_kind == CXlsxCell::Shared) {
            std::uint32_t index = c.m_index;
            if (!m_book.m_strings.ReplaceInRuns(c.m_index, key, value, index))
                return m_book.Fail("the text of cell " + CXlsxRef::CellName(row, column) + " cannot be read");
            c.m_index = index;
        } else {
            std::string inner, text;
            if (!XlsxRichText::Replace(m_part->m_cells.Pool(c.m_aux), key, value, inner, text))
                return m_book.Fail("the text of cell " + CXlsxRef::CellName(row, column) + " cannot be read");
            c.m_index = m_part->m_cells.AddPool(std::move(text));
            c.m_aux = m_part->m_cells.AddPool(std::move(inner));
        }
        ValueChanged(*m_part);
        return true;
    });
}

bool CXlsxSheet::SetDate(int row, int column, double serial, const char* format, const std::string& text)
{
    if (!CheckCell(m_book, row, column))
        return false;
    return XlsxGuard(*m_book.m_error, false, [&] {
        // DateStyle derives from the current style one for format and returns it in style. When it
        // gives none, the typed text is kept as a string.
        std::uint32_t style = StyleOf(row, column);
        if (!m_book.m_styles.DateStyle(style, format, style))
            return SetString(row, column, text);
        CXlsxCell& written = Writable(*m_part, row, column);
        written.m_style = style;
        written.m_kind = CXlsxCell::Number;
        written.m_number = serial;
        ValueChanged(*m_part);
        return true;
    });
}

bool CXlsxSheet::SetInputs(int row, int column, const std::string* const* texts, size_t count)
{
    // Each string lookup waits for memory; started together the waits overlap.
    for (size_t i = 0; i < count; ++i)
        if (texts[i] && !texts[i]->empty())
            m_book.m_strings.Prefetch(*texts[i]);
    static const std::string empty;
    bool ok = true;
    for (size_t i = 0; i < count; ++i)
        ok = SetInput(row, column + static_cast<int>(i), texts[i] ? *texts[i] : empty) && ok;
    return ok;
}

bool CXlsxSheet::SetInput(const std::string& ref, const std::string& text)
{
    int row = 0, column = 0;
    if (!CXlsxRef::ParseCell(ref, row, column))
        return m_book.Fail("not a cell reference: \"" + ref + "\"");
    return SetInput(row, column, text);
}

bool CXlsxSheet::ClearCell(int row, int column)
{
    if (!CheckCell(m_book, row, column))
        return false;
    return XlsxGuard(*m_book.m_error, false, [&] {
        std::uint32_t r = static_cast<std::uint32_t>(row), c = static_cast<std::uint32_t>(column);
        const CXlsxCell* cell = m_part->m_cells.Find(r, c);
        if (!cell)
            return true;
        if (cell->m_kind == CXlsxCell::Formula)
            UnshareFormula(*m_part, *cell, r, c);
        // A cell with style 0 is erased, while a styled cell stays as Blank so its format
        // survives. The formula was unshared above, so Writable finds nothing left to unshare.
        if (cell->m_style == 0)
            m_part->m_cells.Erase(r, c);
        else
            Writable(*m_part, row, column).m_kind = CXlsxCell::Blank;
        ValueChanged(*m_part);
        return true;
    });
}

CXlsxCellStyle CXlsxSheet::GetStyle(int row, int column) const
{
    if (!CXlsxRef::IsValid(row, column))
        return {};
    return m_book.m_styles.Describe(StyleOf(row, column));
}

bool CXlsxSheet::ApplyStyle(int row, int column, const CXlsxStyleChange& change)
{
    if (!CheckCell(m_book, row, column))
        return false;
    // An empty change creates no cell.
    if (change.IsEmpty())
        return true;
    return XlsxGuard(*m_book.m_error, false, [&] {
        CXlsxCell& c = Writable(*m_part, row, column);
        // Derive builds an xf from the cell's style and the change and writes its own error. There
        // is no ValueChanged, as only the style moves.
        std::uint32_t xf = 0;
        if (!m_book.m_styles.Derive(c.m_style, change, xf, *m_book.m_error))
            return false;
        c.m_style = xf;
        return true;
    });
}

bool CXlsxSheet::ApplyStyle(const CXlsxRange& range, const CXlsxStyleChange& change)
{
    // Cells are styled one by one, and the first failure stops the loop, leaving earlier cells
    // changed. A range whose first row or column lies past its last styles nothing and succeeds.
    if (!CheckCell(m_book, range.m_firstRow, range.m_firstColumn) || !CheckCell(m_book, range.m_lastRow, range.m_lastColumn))
        return false;
    for (int r = range.m_firstRow; r <= range.m_lastRow; ++r)
        for (int c = range.m_firstColumn; c <= range.m_lastColumn; ++c)
            if (!ApplyStyle(r, c, change))
                return false;
    return true;
}

bool CXlsxSheet::AddMerge(const CXlsxRange& range)
{
    if (!CheckCell(m_book, range.m_firstRow, range.m_firstColumn) || !CheckCell(m_book, range.m_lastRow, range.m_lastColumn)
        || range.m_firstRow > range.m_lastRow || range.m_firstColumn > range.m_lastColumn)
        return m_book.Fail("not a range of the sheet");
    // Example: A1:A1 is refused, and A1:B1 is accepted unless an existing merge overlaps it. The
    // cells' contents stay as they are.
    if (range.RowCount() == 1 && range.ColumnCount() == 1)
        return m_book.Fail("a merge needs more than one cell");
    for (const CXlsxRange& m : m_part->m_merges)
        if (m.Overlaps(range))
            return m_book.Fail(CXlsxRef::RangeName(range) + " overlaps the merged range " + CXlsxRef::RangeName(m));
    return XlsxGuard(*m_book.m_error, false, [&] {
        m_part->AddMergeNode(range);
        m_part->m_changed = true;
        return true;
    });
}

bool CXlsxSheet::GetMergeArea(int row, int column, CXlsxRange& area) const
{
    // The first merge that contains the cell is returned; area is reset when none does.
    for (const CXlsxRange& m : m_part->m_merges) {
        if (m.Contains(row, column)) {
            area = m;
            return true;
        }
    }
    area = CXlsxRange();
    return false;
}

std::vector<CXlsxRange> CXlsxSheet::GetMerges() const
{
    return m_part->m_merges;
}

double CXlsxSheet::GetRowHeight(int row) const
{
    // A negative height means the row has no height of its own. The sheet format's
    // defaultRowHeight is used then, and 15 without it.
    if (const CXlsxRowData* r = m_part->m_cells.FindRow(static_cast<std::uint32_t>(row)))
        if (r->m_height >= 0)
            return r->m_height;
    pugi::xml_node format = m_part->SheetFormat();
    return format.attribute("defaultRowHeight").as_double(15);
}

bool CXlsxSheet::SetRowHeight(int row, double points)
{
    if (!CheckCell(m_book, row, 1))
        return false;
    if (!(points >= 0 && points <= 409))
        return m_book.Fail("a row height must be 0 to 409 points");
    return XlsxGuard(*m_book.m_error, false, [&] {
        CXlsxRowData& r = m_part->m_cells.GetRow(static_cast<std::uint32_t>(row));
        r.m_height = points;
        r.m_customHeight = true;
        m_part->m_changed = true;
        return true;
    });
}

double CXlsxSheet::GetColumnWidth(int column) const
{
    if (const CXlsxColumnInfo* c = m_part->Column(static_cast<std::uint32_t>(column))) {
        // A hidden column reads as width 0, whatever width it holds.
        if (c->m_hidden)
            return 0;
        if (c->m_width >= 0)
            return FileWidthToChars(c->m_width);
    }
    pugi::xml_node format = m_part->SheetFormat();
    if (pugi::xml_attribute w = format.attribute("defaultColWidth"))
        return FileWidthToChars(w.as_double());
    // Excel widens the default to whole multiples of 8 pixels.
    double pixels = format.attribute("baseColWidth").as_double(8) * kDigitWidth + 5;
    // Example: baseColWidth 8 gives 8 * 7 + 5 = 61 pixels, rounded up to 64, and (64 - 5) / 7 =
    // 8.43 characters.
    pixels = std::ceil(pixels / 8) * 8;
    return std::floor((pixels - 5) / kDigitWidth * 100 + 0.5) / 100;
}

bool CXlsxSheet::SetColumnWidth(int column, double width)
{
    if (!CheckCell(m_book, 1, column))
        return false;
    if (!(width >= 0 && width <= 255))
        return m_book.Fail("a column width must be 0 to 255 characters");
    return XlsxGuard(*m_book.m_error, false, [&] {
        pugi::xml_node col = m_part->OwnColumn(static_cast<std::uint32_t>(column));
        // The old attributes are removed before appending so none is written twice. Width 0 hides
        // the column and writes a width of 0.
        col.remove_attribute("width");
        col.remove_attribute("customWidth");
        col.remove_attribute("hidden");
        col.append_attribute("width") = width == 0 ? 0.0 : CharsToFileWidth(width);
        col.append_attribute("customWidth") = "1";
        if (width == 0)
            col.append_attribute("hidden") = "1";
        // The part's column table is read again so that Column and GetColumnWidth see the new
        // width.
        m_part->ReadColumns();
        m_part->m_changed = true;
        return true;
    });
}

bool CXlsxSheet::GetUsedRange(CXlsxRange& range) const
{
    return m_part->UsedRange(range);
}

int CXlsxSheet::TransformStrings(const std::function<bool(const std::string&, std::string&)>& fn)
{
    return XlsxGuard(*m_book.m_error, -1, [&] {
        int changed = 0;
        // One transform runs per distinct shared text. The memo maps an index to the index fn's
        // result was added at, or to -1 when fn returned false; 64 bits hold both -1 and any
        // 32-bit index.
        std::unordered_map<std::uint32_t, std::int64_t> memo; // shared index -> new index, -1 unchanged
        std::string out;
        for (CXlsxRowData& r : m_part->m_cells.Rows()) {
            for (CXlsxCell& c : r.m_cells) {
                if (c.m_kind == CXlsxCell::Shared) {
                    auto it = memo.find(c.m_index);
                    std::int64_t result = -1;
                    if (it != memo.end()) {
                        result = it->second;
                    } else {
                        out.clear();
                        // the text is copied: adding to the table may not move it, but fn may hold it
                        std::string text = m_book.m_strings.Text(c.m_index);
                        // For a plain item reached first in the hash, an out equal to its text
                        // gives back the same index, and the cell is not counted. A rich item's
                        // text comes back as a plain item.
                        if (fn(text, out))
                            result = m_book.m_strings.Add(out);
                        memo.emplace(c.m_index, result);
                    }
                    if (result >= 0 && static_cast<std::uint32_t>(result) != c.m_index) {
                        c.m_index = static_cast<std::uint32_t>(result);
                        ++changed;
                    }
                } else if (c.m_kind == CXlsxCell::RichInline) {
                    out.clear();
                    // An inline rich cell is compared with its own text and, when changed, becomes
                    // a plain shared text with its runs dropped.
                    if (fn(m_part->m_cells.Pool(c.m_index), out) && out != m_part->m_cells.Pool(c.m_index)) {
                        c.m_kind = CXlsxCell::Shared;
                        c.m_index = m_book.m_strings.Add(out);
                        ++changed;
                    }
                }
            }
        }
        if (changed)
            ValueChanged(*m_part);
        // The count is of cells, not of texts; -1 is XlsxGuard's failure result.
        return changed;
    });
}

int CXlsxSheet::ReplaceText(const std::string& key, const std::string& value)
{
    if (key.empty()) {
        m_book.Fail("an empty text cannot be replaced");
        return -1;
    }
    return XlsxGuard(*m_book.m_error, -1, [&] {
    // Rich texts keep their runs.
    int changedRich = 0;
    // Maps each rich index to its replacement, or to itself when the key is absent or the
    // replacement fails, so each item is replaced once however many cells share it.
    std::unordered_map<std::uint32_t, std::uint32_t> rich;
    for (CXlsxRowData& r : m_part->m_cells.Rows()) {
        for (CXlsxCell& c : r.m_cells) {
            if (c.m_kind != CXlsxCell::Shared || !m_book.m_strings.IsRich(c.m_index))
                continue;
            auto it = rich.find(c.m_index);
            std::uint32_t result = c.m_index;
            if (it != rich.end())
                result = it->second;
            else if (m_book.m_strings.Text(c.m_index).find(key) != std::string::npos
                     && m_book.m_strings.ReplaceInRuns(c.m_index, key, value, result))
                rich.emplace(c.m_index, result);
            else
                rich.emplace(c.m_index, c.m_index);
            if (result != c.m_index) {
                c.m_index = result;
                ++changedRich;
            }
        }
    }
    if (changedRich)
        ValueChanged(*m_part);
    // Plain shared texts and inline rich cells go through TransformStrings, which turns changed
    // inline ones into plain shared text.
    int changed = TransformStrings([&](const std::string& text, std::string& out) {
        if (text.find(key) == std::string::npos)
            return false;
        out = text;
        ReplaceAll(out, key, value);
        return true;
    });
    // A failed transform makes the whole result -1, though the rich cells changed above stay
    // changed.
    return changed < 0 ? -1 : changed + changedRich;
    });
}
