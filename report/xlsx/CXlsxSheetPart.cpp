/*
 * Turns a worksheet XML part into an editable in-memory form and back. Load parses the part with
 * pugixml, moves every row and cell of sheetData into the cell store m_cells, with unmodelled row,
 * formula and inline-string markup kept as raw text in its pool, then empties sheetData. Columns
 * and merges are read into m_columns and m_merges. The rest of the document stays a pugixml tree
 * that the other methods edit in place. Serialize prints that tree with sheetData renamed to a
 * marker and splices rows written from m_cells where the marker stands, so Load must run before
 * Serialize.
 */
#include "CXlsxSheetPart.h"

#include "CXlsxBookContext.h"
#include "CXlsxPartReferences.h"
#include "CXlsxXml.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// The worksheet element's children in the sequence the SpreadsheetML schema fixes; Ensure hands it
// to InsertInOrder so that a newly created element lands after the ones that must precede it.
const char* const kWorksheetOrder[] = {
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr", "sheetProtection",
    "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate", "customSheetViews", "mergeCells",
    "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions", "pageMargins",
    "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties", "cellWatches", "ignoredErrors",
    "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls",
    "webPublishItems", "tableParts", "extLst",
};

// Serialize gives sheetData this name, behind the document's prefix, while printing, so the
// emptied element shows up as one self-closing tag that can be found and replaced by the row text.
const char kMarker[] = "zxlsxCellData";

// Appends ` name="value"` with the value escaped again by XlsxXml::AppendAttr, so attributes the
// code does not model are written back in their original order.
void AppendRawAttr(std::string& out, const pugi::xml_attribute& a)
{
    out += ' ';
    out += a.name();
    out += "=\"";
    XlsxXml::AppendAttr(out, a.value());
    out += '"';
}

// Compares the local part of name, as XlsxXml::LocalName returns it, with local, so elements are
// matched by local name and the prefix is left out of the comparison.
bool Is(const char* name, const char* local)
{
    return std::strcmp(XlsxXml::LocalName(name), local) == 0;
}

// Column letters of "AB12" -> 28; 0 when there are none.
std::uint32_t ColumnOfRef(const char* ref)
{
    // Lower-case letters count like upper-case ones, and '$' is skipped, so "$ab$12" also gives
    // 28. Scanning stops at the first other character. There is no upper bound here; Load rejects
    // a result above CXlsxRef::MaxColumn.
    std::uint32_t col = 0;
    for (; *ref; ++ref) {
        char c = *ref;
        if (c >= 'A' && c <= 'Z')
            col = col * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            col = col * 26 + static_cast<std::uint32_t>(c - 'a' + 1);
        else if (c != '$')
            break;
    }
    return col;
}

// References to the prefixed tag strings WriteRows builds once per call; they must not outlive
// those strings.
struct SCellTags {
    const std::string& m_cOpen;     // <c r="
    const std::string& m_vOpen;
    const std::string& m_vClose;
    const std::string& m_cClose;
};

// No bounds check; the caller must already have room for text at at.
char* Put(char* at, std::string_view text)
{
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

char* PutUInt(char* at, std::uint32_t value)
{
    // Ten characters hold any 32-bit unsigned value (4294967295 has ten digits), so to_chars has
    // room for every input.
    return std::to_chars(at, at + 10, value).ptr;
}

// A number, shared-string, boolean or style-only cell, as the general
// writer would write it; returns the end.
char* WriteCell(char* at, const CXlsxCell& c, std::uint32_t row, const SCellTags& tags)
{
    at = Put(at, tags.m_cOpen);
    char letters[4];
    int n = 0;
    // Bijective base 26, lowest letter first: column 28 gives (27 % 26) = 1, 'B', then col = 27 /
    // 26 = 1, which gives 'A', and the reversal below prints "AB". Three letters cover MaxColumn
    // 16384 ("XFD").
    for (std::uint32_t col = c.m_column; col > 0; col = (col - 1) / 26)
        letters[n++] = static_cast<char>('A' + (col - 1) % 26);
    while (n > 0)
        *at++ = letters[--n];
    at = PutUInt(at, row);
    *at++ = '"';
    // Style 0 is left out, because a cell without s takes xf 0.
    if (c.m_style) {
        at = Put(at, " s=\"");
        at = PutUInt(at, c.m_style);
        *at++ = '"';
    }
    switch (c.m_kind) {
    case CXlsxCell::Number:
        *at++ = '>';
        at = Put(at, tags.m_vOpen);
        at = XlsxXml::WriteNumber(at, c.m_number);
        break;
    case CXlsxCell::Shared:
        at = Put(at, " t=\"s\">");
        at = Put(at, tags.m_vOpen);
        at = PutUInt(at, c.m_index);
        break;
    case CXlsxCell::Boolean:
        at = Put(at, " t=\"b\">");
        at = Put(at, tags.m_vOpen);
        *at++ = c.m_index ? '1' : '0';
        break;
    // A Blank cell here is style-only and gets no value, so it closes itself with "/>".
    default:
        return Put(at, "/>");
    }
    at = Put(at, tags.m_vClose);
    return Put(at, tags.m_cClose);
}

} // namespace

// Returns the existing child or inserts a new one at its schema position, so repeated calls never
// add a second copy.
pugi::xml_node CXlsxSheetPart::Ensure(const char* localName)
{
    pugi::xml_node n = XlsxXml::Child(m_root, localName);
    return n ? n : XlsxXml::InsertInOrder(m_root, localName, kWorksheetOrder, std::size(kWorksheetOrder));
}

bool CXlsxSheetPart::Load(const std::string& xml, std::string& error)
{
    // A parse failure leaves the part unloaded, with pugixml's description of it in error.
    pugi::xml_parse_result res = m_doc.load_buffer(xml.data(), xml.size(), XlsxXml::ParseFlags);
    if (!res) {
        error = "sheet " + m_partName + ": " + res.description();
        return false;
    }
    m_root = m_doc.document_element();
    if (!Is(m_root.name(), "worksheet")) {
        error = "sheet " + m_partName + ": no worksheet element";
        return false;
    }
    // The root's prefix is kept so that new elements and the tags written for rows and cells use
    // the document's own namespace prefix.
    m_prefix = XlsxXml::PrefixOf(m_root);
    // sheetData is created if it is missing, because Serialize needs it in the tree as the place
    // to splice the rows.
    m_sheetData = Ensure("sheetData");
    CXlsxSharedStrings& strings = m_book.m_strings;

    std::uint32_t lastRow = 0;
    for (pugi::xml_node rn = m_sheetData.first_child(); rn; rn = rn.next_sibling()) {
        if (rn.type() != pugi::node_element || !Is(rn.name(), "row"))
            continue;
        // A row without r takes the number after the previous row. Numbers must rise strictly and
        // stay within MaxRow: rows r="3", then one with no r (4), then r="4" fail the load.
        std::uint32_t rowNumber = rn.attribute("r").as_uint(lastRow + 1);
        if (rowNumber <= lastRow || rowNumber > static_cast<std::uint32_t>(CXlsxRef::MaxRow)) {
            error = "sheet " + m_partName + ": rows out of order";
            return false;
        }
        lastRow = rowNumber;
        CXlsxRowData& row = m_cells.GetRow(rowNumber);
        std::string attrs;
        // r and spans are not kept; r is written again from the row number and spans is never
        // written. Height, custom height, style and custom format go into fields, and every other
        // attribute is kept as raw text.
        for (pugi::xml_attribute a = rn.first_attribute(); a; a = a.next_attribute()) {
            const char* n = a.name();
            if (!std::strcmp(n, "r") || !std::strcmp(n, "spans"))
                continue;
            if (!std::strcmp(n, "ht"))
                row.m_height = a.as_double();
            else if (!std::strcmp(n, "customHeight"))
                row.m_customHeight = a.as_bool();
            else if (!std::strcmp(n, "s"))
                row.m_style = a.as_uint();
            else if (!std::strcmp(n, "customFormat"))
                row.m_customFormat = a.as_bool();
            else
                AppendRawAttr(attrs, a);
        }
        // m_attrs stays 0 for a row with no other attributes, which WriteRows reads as nothing to
        // add.
        if (!attrs.empty())
            row.m_attrs = m_cells.AddPool(std::move(attrs));

        std::uint32_t lastColumn = 0;
        for (pugi::xml_node cn = rn.first_child(); cn; cn = cn.next_sibling()) {
            if (cn.type() != pugi::node_element || !Is(cn.name(), "c"))
                continue;
            // A cell without r takes the next column. A reference with no letters gives column 0,
            // which fails the test below like any cell out of order.
            std::uint32_t column = lastColumn + 1;
            if (pugi::xml_attribute r = cn.attribute("r"))
                column = ColumnOfRef(r.value());
            if (column <= lastColumn || column > static_cast<std::uint32_t>(CXlsxRef::MaxColumn)) {
                error = "sheet " + m_partName + ": cells out of order in row " + std::to_string(rowNumber);
                return false;
            }
            lastColumn = column;
            CXlsxCell cell;
            cell.m_column = column;
            cell.m_style = cn.attribute("s").as_uint();
            const char* type = cn.attribute("t").value();
            pugi::xml_node f = XlsxXml::Child(cn, "f");
            pugi::xml_node v = XlsxXml::Child(cn, "v");
            // pugixml returns "" when there is no text, so vtext is never null, even when v is
            // missing.
            const char* vtext = v.text().get();
            CXlsxCell::EKind kind = CXlsxCell::Blank;
            // the value (or the formula's cached result)
            if (!std::strcmp(type, "s")) {
                // A shared-string cell without v stays Blank; otherwise m_index holds the index
                // from v.
                if (v) {
                    kind = CXlsxCell::Shared;
                    cell.m_index = static_cast<std::uint32_t>(std::strtoul(vtext, nullptr, 10));
                }
            } else if (!std::strcmp(type, "inlineStr")) {
                // m_index pools the item's plain text and m_aux pools the children of <is>, which
                // WriteRows puts back between <is> tags unchanged, so rich-text runs survive.
                pugi::xml_node is = XlsxXml::Child(cn, "is");
                std::string raw;
                for (pugi::xml_node c = is.first_child(); c; c = c.next_sibling())
                    raw += XlsxXml::NodeText(c);
                kind = CXlsxCell::RichInline;
                cell.m_index = m_cells.AddPool(XlsxXml::ItemText(is));
                cell.m_aux = m_cells.AddPool(std::move(raw));
            } else if (!std::strcmp(type, "str")) {
                // A formula's text result is pooled as text rather than indexed into the shared
                // strings; WriteRows writes it back as t="str" with that text.
                if (f) {
                    kind = CXlsxCell::Shared; // a formula's text result: pool text
                    cell.m_index = m_cells.AddPool(XlsxXml::DecodeEscapes(vtext));
                } else {
                    // A plain "str" cell becomes an inline string with one preserved-space <t>
                    // run, built with the document's prefix.
                    std::string text = XlsxXml::DecodeEscapes(vtext);
                    std::string raw = "<" + m_prefix + "t xml:space=\"preserve\">";
                    XlsxXml::AppendText(raw, text);
                    raw += "</" + m_prefix + "t>";
                    kind = CXlsxCell::RichInline;
                    cell.m_index = m_cells.AddPool(std::move(text));
                    cell.m_aux = m_cells.AddPool(std::move(raw));
                }
            } else if (!std::strcmp(type, "b")) {
                // A boolean keeps 1 or 0 in m_index; without v the cell stays Blank.
                if (v) {
                    kind = CXlsxCell::Boolean;
                    cell.m_index = XlsxXml::ParseBool(vtext, false) ? 1 : 0;
                }
            } else if (!std::strcmp(type, "e")) {
                // An error keeps its text in the pool; with no v that text is "".
                kind = CXlsxCell::Error;
                cell.m_index = m_cells.AddPool(vtext);
            } else if (!std::strcmp(type, "d")) {
                if (v) {
                    // A "d" cell keeps its text as written in v, not as a serial.
                    kind = CXlsxCell::Date;
                    cell.m_index = m_cells.AddPool(vtext);
                }
            } else if (v && *vtext) {
                // Any other or absent t with non-empty v is read as a number; an empty v leaves
                // the cell Blank.
                kind = CXlsxCell::Number;
                cell.m_number = std::strtod(vtext, nullptr);
            }
            // The formula text, its <f> attributes and the cell's cm and vm attributes are kept so
            // the formula is written back as found.
            if (f) {
                CXlsxFormula formula;
                formula.m_text = f.text().get();
                for (pugi::xml_attribute a = f.first_attribute(); a; a = a.next_attribute())
                    AppendRawAttr(formula.m_attrs, a);
                for (pugi::xml_attribute a = cn.first_attribute(); a; a = a.next_attribute())
                    if (!std::strcmp(a.name(), "cm") || !std::strcmp(a.name(), "vm"))
                        AppendRawAttr(formula.m_cellAttrs, a);
                // A formula's cached result can't be an inline string, so such a result is dropped
                // to Blank; m_aux then holds the formula, not the pooled markup.
                cell.m_cached = kind == CXlsxCell::RichInline ? CXlsxCell::Blank : kind;
                cell.m_kind = CXlsxCell::Formula;
                cell.m_aux = m_cells.AddFormula(std::move(formula));
            } else {
                // A shared index at or past the number of shared strings reads as empty; e.g.
                // index 5 with 5 strings makes the cell Blank.
                if (kind == CXlsxCell::Shared && cell.m_index >= strings.Count() && !std::strcmp(type, "s"))
                    kind = CXlsxCell::Blank; // a dangling index reads as empty
                cell.m_kind = kind;
            }
            row.m_cells.push_back(cell);
        }
    }
    // From here on the cells live only in m_cells; anything else inside sheetData that is not a
    // row is not kept.
    m_sheetData.remove_children();

    ReadColumns();
    pugi::xml_node merges = XlsxXml::Child(m_root, "mergeCells");
    // A mergeCell whose ref doesn't parse is left out of m_merges but stays in the tree.
    for (pugi::xml_node m = XlsxXml::Child(merges, "mergeCell"); m; m = XlsxXml::NextSibling(m, "mergeCell")) {
        CXlsxRange range;
        if (CXlsxRef::ParseRange(m.attribute("ref").value(), range))
            m_merges.push_back(range);
    }
    return true;
}

void CXlsxSheetPart::ReadColumns()
{
    // Rebuilds m_columns from <cols>. max defaults to min, and a record with min 0 or max below
    // min is skipped. m_hasStyle tells an explicit style 0 from no style.
    m_columns.clear();
    pugi::xml_node cols = XlsxXml::Child(m_root, "cols");
    for (pugi::xml_node c = XlsxXml::Child(cols, "col"); c; c = XlsxXml::NextSibling(c, "col")) {
        CXlsxColumnInfo info;
        info.m_min = c.attribute("min").as_uint();
        info.m_max = c.attribute("max").as_uint(info.m_min);
        if (pugi::xml_attribute w = c.attribute("width"))
            info.m_width = w.as_double();
        info.m_hidden = c.attribute("hidden").as_bool();
        if (pugi::xml_attribute s = c.attribute("style")) {
            info.m_style = s.as_uint();
            info.m_hasStyle = true;
        }
        if (info.m_min >= 1 && info.m_max >= info.m_min)
            m_columns.push_back(info);
    }
}

// Linear search; the first record whose min..max holds the column wins, and nullptr means the
// column has no record.
const CXlsxColumnInfo* CXlsxSheetPart::Column(std::uint32_t column) const
{
    for (const CXlsxColumnInfo& c : m_columns)
        if (column >= c.m_min && column <= c.m_max)
            return &c;
    return nullptr;
}

// Makes one <col> record cover exactly this column by splitting a range: for min=2 max=5 and
// column 3, a copy before becomes 2..2, a copy after becomes 4..5 and the original becomes 3..3,
// each copy keeping width and style. Only the tree changes here; ReadColumns rebuilds m_columns
// from it.
pugi::xml_node CXlsxSheetPart::OwnColumn(std::uint32_t column)
{
    pugi::xml_node cols = Ensure("cols");
    for (pugi::xml_node c = XlsxXml::Child(cols, "col"); c; c = XlsxXml::NextSibling(c, "col")) {
        std::uint32_t min = c.attribute("min").as_uint();
        std::uint32_t max = c.attribute("max").as_uint(min);
        if (column > max)
            continue;
        // Records are taken to be in ascending order, so a column below this record's min is
        // covered by no record.
        if (column < min) {
            // a gap before this record: a new one goes here
            pugi::xml_node n = cols.insert_child_before((m_prefix + "col").c_str(), c);
            n.append_attribute("min") = column;
            n.append_attribute("max") = column;
            return n;
        }
        if (min < column) {
            pugi::xml_node before = cols.insert_copy_before(c, c);
            before.attribute("max").set_value(column - 1);
        }
        if (column < max) {
            pugi::xml_node after = cols.insert_copy_after(c, c);
            after.attribute("min").set_value(column + 1);
        }
        c.attribute("min").set_value(column);
        // max may be absent (it then defaulted to min), so it is added before it is set.
        if (!c.attribute("max"))
            c.append_attribute("max");
        c.attribute("max").set_value(column);
        return c;
    }
    // A column past every record gets a new record at the end.
    pugi::xml_node n = cols.append_child((m_prefix + "col").c_str());
    n.append_attribute("min") = column;
    n.append_attribute("max") = column;
    return n;
}

// Looks up sheetFormatPr without creating it.
pugi::xml_node CXlsxSheetPart::SheetFormat() const
{
    return XlsxXml::Child(m_root, "sheetFormatPr");
}

bool CXlsxSheetPart::AddMergeNode(const CXlsxRange& range)
{
    // After the append, count is set from a recount of every mergeCell child, so it stays right
    // even when it was missing or wrong.
    pugi::xml_node merges = Ensure("mergeCells");
    merges.append_child((m_prefix + "mergeCell").c_str()).append_attribute("ref") = CXlsxRef::RangeName(range).c_str();
    pugi::xml_attribute count = merges.attribute("count");
    if (!count)
        count = merges.append_attribute("count");
    std::uint32_t n = 0;
    for (pugi::xml_node m = XlsxXml::Child(merges, "mergeCell"); m; m = XlsxXml::NextSibling(m, "mergeCell"))
        ++n;
    count.set_value(n);
    m_merges.push_back(range);
    return true;
}

// The style a new cell takes: the row's style when the row has customFormat, otherwise the
// column's style when the column has one, otherwise 0.
std::uint32_t CXlsxSheetPart::DefaultStyle(const CXlsxRowData* row, std::uint32_t column) const
{
    if (row && row->m_customFormat)
        return row->m_style;
    if (const CXlsxColumnInfo* c = Column(column))
        if (c->m_hasStyle)
            return c->m_style;
    return 0;
}

// Relies on rows and cells being in ascending order, as Load requires: cells at B3, D5 and A7 give
// A3:D7. Rows with no cells, such as height-only rows, do not count.
bool CXlsxSheetPart::UsedRange(CXlsxRange& range) const
{
    range = CXlsxRange();
    bool any = false;
    for (const CXlsxRowData& r : m_cells.Rows()) {
        if (r.m_cells.empty())
            continue;
        int row = static_cast<int>(r.m_row);
        int first = static_cast<int>(r.m_cells.front().m_column), last = static_cast<int>(r.m_cells.back().m_column);
        if (!any) {
            range.m_firstRow = range.m_lastRow = row;
            range.m_firstColumn = first;
            range.m_lastColumn = last;
            any = true;
        } else {
            range.m_lastRow = row;
            range.m_firstColumn = std::min(range.m_firstColumn, first);
            range.m_lastColumn = std::max(range.m_lastColumn, last);
        }
    }
    return any;
}

void CXlsxSheetPart::RenameSheetReferences(const std::string& oldName, const std::string& newName)
{
    // m_changed is set only when the rename changed something in the part.
    if (XlsxPartReferences::RenameSheet(m_root, oldName, newName))
        m_changed = true;
}

std::string CXlsxSheetPart::Serialize(bool withResults)
{
    CXlsxRange used;
    // The dimension is refreshed on each save; a sheet with no cells gets "A1".
    std::string dimension = UsedRange(used) ? CXlsxRef::RangeName(used) : "A1";
    pugi::xml_node dim = Ensure("dimension");
    if (!dim.attribute("ref"))
        dim.append_attribute("ref");
    dim.attribute("ref").set_value(dimension.c_str());

    std::string marker = m_prefix + kMarker;
    std::string name = m_sheetData.name();
    // sheetData was emptied in Load, so under the marker name it prints as a single self-closing
    // tag; its own name is restored right after.
    m_sheetData.set_name(marker.c_str());
    std::string xml = XlsxXml::DocumentText(m_doc);
    m_sheetData.set_name(name.c_str());

    std::string tag = "<" + marker + "/>";
    size_t at = xml.find(tag);
    // Without the marker tag the tree text is returned as it is, with no rows.
    if (at == std::string::npos)
        return xml;
    std::string out;
    size_t cells = 0;
    for (const CXlsxRowData& r : m_cells.Rows())
        cells += r.m_cells.size();
    // A size estimate, about 40 bytes per cell and 24 per row, so the output seldom grows again
    // while rows are appended.
    out.reserve(xml.size() + cells * 40 + m_cells.Rows().size() * 24 + 64);
    out.append(xml, 0, at);
    out += "<" + name + ">";
    WriteRows(out, withResults);
    out += "</" + name + ">";
    out.append(xml, at + tag.size(), std::string::npos);
    return out;
}

// Writes every row of m_cells as XML text. Each cell writes its own r, and a formula cell writes
// its cached result only when withResults is set.
void CXlsxSheetPart::WriteRows(std::string& out, bool withResults) const
{
    const std::string rowOpen = "<" + m_prefix + "row r=\"", rowClose = "</" + m_prefix + "row>";
    const std::string cOpen = "<" + m_prefix + "c r=\"", cClose = "</" + m_prefix + "c>";
    const std::string vOpen = "<" + m_prefix + "v>", vClose = "</" + m_prefix + "v>";
    const std::string fOpen = "<" + m_prefix + "f", fClose = "</" + m_prefix + "f>";
    const std::string isOpen = "<" + m_prefix + "is>", isClose = "</" + m_prefix + "is>";
    char colName[4];
    const SCellTags tags = { cOpen, vOpen, vClose, cClose };
    // the common cells are built whole in a buffer with room for any of them
    const bool fast = m_prefix.size() <= 16;
    // The buffer has room for the simple cells only when the prefix is at most 16 characters; with
    // a longer prefix every cell takes the general path below.
    char cell[256];
    for (const CXlsxRowData& r : m_cells.Rows()) {
        // A row is skipped when it has no cells, no height (a negative height means unset), no
        // custom format and no other attributes.
        if (r.m_cells.empty() && r.m_height < 0 && !r.m_customFormat && r.m_attrs == 0)
            continue;
        out += rowOpen;
        XlsxXml::AppendUInt(out, r.m_row);
        out += '"';
        if (r.m_customFormat) {
            out += " s=\"";
            XlsxXml::AppendUInt(out, r.m_style);
            out += "\" customFormat=\"1\"";
        }
        if (r.m_height >= 0) {
            out += " ht=\"";
            XlsxXml::AppendNumber(out, r.m_height);
            // customHeight is written only as "1", next to the height.
            out += r.m_customHeight ? "\" customHeight=\"1\"" : "\"";
        }
        // The raw attributes begin with their own space, as AppendRawAttr built them.
        if (r.m_attrs)
            out += m_cells.Pool(r.m_attrs);
        if (r.m_cells.empty()) {
            out += "/>";
            continue;
        }
        out += '>';
        for (const CXlsxCell& c : r.m_cells) {
            if (fast && (c.m_kind == CXlsxCell::Blank || c.m_kind == CXlsxCell::Number || c.m_kind == CXlsxCell::Shared
                         || c.m_kind == CXlsxCell::Boolean)) {
                out.append(cell, WriteCell(cell, c, r.m_row, tags));
                continue;
            }
            out += cOpen;
            std::uint32_t col = c.m_column;
            int n = 0;
            while (col > 0) {
                colName[n++] = static_cast<char>('A' + (col - 1) % 26);
                col = (col - 1) / 26;
            }
            while (n > 0)
                out += colName[--n];
            XlsxXml::AppendUInt(out, r.m_row);
            out += '"';
            if (c.m_style) {
                out += " s=\"";
                XlsxXml::AppendUInt(out, c.m_style);
                out += '"';
            }
            // A formula cell is written with its cached kind only when withResults is set;
            // otherwise it is Blank and gets no <v>, so readers must compute it.
            CXlsxCell::EKind kind = c.m_kind != CXlsxCell::Formula ? c.m_kind : withResults ? c.m_cached : CXlsxCell::Blank;
            switch (kind) {
            // Shared from a formula is a text result (t="str"); from a plain cell it is a
            // shared-string index (t="s").
            case CXlsxCell::Shared: out += c.m_kind == CXlsxCell::Formula ? " t=\"str\"" : " t=\"s\""; break;
            case CXlsxCell::RichInline: out += " t=\"inlineStr\""; break;
            case CXlsxCell::Boolean: out += " t=\"b\""; break;
            case CXlsxCell::Error: out += " t=\"e\""; break;
            case CXlsxCell::Date: out += " t=\"d\""; break;
            default: break;
            }
            const CXlsxFormula* formula = c.m_kind == CXlsxCell::Formula ? &m_cells.FormulaOf(c) : nullptr;
            // The cm and vm attributes kept in Load go back onto <c>.
            if (formula)
                out += formula->m_cellAttrs;
            // Only a blank cell without a formula closes at once; a formula cell with no result
            // still writes its <f>.
            if (kind == CXlsxCell::Blank && !formula) {
                out += "/>";
                continue;
            }
            out += '>';
            if (formula) {
                out += fOpen;
                out += formula->m_attrs;
                // An <f> without text keeps its attributes and closes itself.
                if (formula->m_text.empty()) {
                    out += "/>";
                } else {
                    out += '>';
                    XlsxXml::AppendText(out, formula->m_text);
                    out += fClose;
                }
            }
            switch (kind) {
            case CXlsxCell::Number:
                out += vOpen;
                XlsxXml::AppendNumber(out, c.m_number);
                out += vClose;
                break;
            case CXlsxCell::Shared:
                out += vOpen;
                // A formula's string result is the pooled text, escaped; a plain shared cell
                // writes only its index.
                if (formula)
                    XlsxXml::AppendText(out, m_cells.Pool(c.m_index));
                else
                    XlsxXml::AppendUInt(out, c.m_index);
                out += vClose;
                break;
            // The pooled <is> children from Load are written back verbatim.
            case CXlsxCell::RichInline:
                out += isOpen;
                out += m_cells.Pool(c.m_aux);
                out += isClose;
                break;
            case CXlsxCell::Boolean:
                out += vOpen;
                out += c.m_index ? '1' : '0';
                out += vClose;
                break;
            // Error and date cells write their pooled text, escaped, as the value.
            case CXlsxCell::Error:
            case CXlsxCell::Date:
                out += vOpen;
                XlsxXml::AppendText(out, m_cells.Pool(c.m_index));
                out += vClose;
                break;
            default:
                break;
            }
            out += cClose;
        }
        out += rowClose;
    }
}
