/*
 * Wraps one in-memory xlsx workbook behind an automation-style interface. InitExcel only sets the
 * flag that New and Open require; New or Open makes a workbook current, LoadSheetIdx or
 * LoadSheetName picks the sheet, and SaveAs writes the result. Every cell, style, merge and
 * replace call goes through CurrentSheet, so it does nothing until a workbook is open and a sheet
 * is loaded; failures come back as false, 0 or an empty string. Replace overwrites whole cells
 * that match a key. AddReplace builds a list that GoReplace and GoReplaceAll apply as substrings
 * to sheet names and cell texts. The Queue methods collect name/value pairs and script texts until
 * ResetQueues clears them.
 */
#include "ExcelFile.h"

#include "COdbcConnection.h"
#include "CTable.h"
#include "CXlsxWorkbook.h"
#include "LogWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Folds only ASCII A–Z, so "KEY" equals "key", but non-ASCII bytes must match exactly. Strings of
// different byte length never match.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Every occurrence of key (not empty) replaced, scanning past each value.
void ReplaceAllIn(std::string& text, const std::string& key, const std::string& value) {
    size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
        text.replace(at, key.size(), value);
        // Moving past the inserted value keeps it from being matched again. With key "a" and value
        // "aa", the text "ab" becomes "aab" and the loop ends.
        at += value.size();
    }
}

// Produces the text the replace functions compare against. Empty cells read as the literal
// "(NULL)". Numbers go through "%f" with six decimals, so 3 reads "3.000000". Any other value type
// reads as "".
std::string CellText(const CXlsxValue& value) {
    switch (value.m_type) {
    case CXlsxValue::Empty:
        return "(NULL)";
    case CXlsxValue::Number: {
        char text[512];
        snprintf(text, sizeof text, "%f", value.m_number);
        return text;
    }
    case CXlsxValue::String:
        return value.m_text;
    default:
        return std::string();
    }
}

}  // namespace

// Only the workbook and connection objects are created here. No workbook is open and no sheet is
// loaded until New or Open succeeds.
ExcelFile::ExcelFile()
    : m_book(std::make_unique<CXlsxWorkbook>()),
      m_application(false),
      m_visible(false),
      m_bookOpen(false),
      m_sheetLoaded(false),
      m_sheetIndex(0),
      m_user("user"),
      m_password("mosk"),
      m_dataSource("server"),
      m_columnSeparator("\x01"),
      m_rowSeparator("\x02"),
      m_db(std::make_unique<COdbcConnection>()) {
    // Reports are written once and read soon: speed over a smaller file.
    m_book->SetCompressionLevel(1);
}

// Closes the workbook without saving, so changes not written by SaveAs are lost.
ExcelFile::~ExcelFile() {
    ReleaseBooks();
}

// Only sets the flag; New and Open refuse to work while it is false.
void ExcelFile::InitExcel() {
    m_application = true;
}

// Closes the book before clearing the flag, so later cell calls fail instead of reaching a closed
// workbook.
void ExcelFile::ReleaseExcel() {
    ReleaseBooks();
    m_application = false;
}

// Clears the sheet selection together with the book, so CurrentSheet returns null until a workbook
// and a sheet are chosen again.
void ExcelFile::ReleaseBooks() {
    m_book->Close();
    m_bookOpen = false;
    m_sheetLoaded = false;
    m_sheetIndex = 0;
}

void ExcelFile::Show(bool visible) {
    m_visible = visible;
}

// Any nonzero value counts as visible.
void ExcelFile::ShowInExcel(int visible) {
    m_visible = visible != 0;
}

bool ExcelFile::New() {
    // The current workbook is closed even when New then returns false for a missing InitExcel, so
    // a failed call still leaves no workbook open.
    ReleaseBooks();
    if (!m_application) return false;
    m_bookOpen = m_book->New();
    return m_bookOpen;
}

bool ExcelFile::Open(const char* path) {
    // A null path or a missing InitExcel returns false and leaves the current workbook as it was.
    // A failed open reports to stdout and to the log, then marks no workbook open.
    if (!path || !m_application) return false;
    if (!m_book->Open(path)) {
        printf("文件 %s 可能不存在\n", path);
        LogMessage("%s: %s\n", path, m_book->GetError().c_str());
        m_bookOpen = false;
        return false;
    }
    m_bookOpen = true;
    // The sheet choice stays; it now means that sheet of the new workbook.
    if (m_sheetLoaded && m_sheetIndex > m_book->GetSheetCount()) m_sheetLoaded = false;
    return true;
}

// Reports an open workbook as 1 and no workbook as 0.
int ExcelFile::Ok() const {
    return m_bookOpen ? 1 : 0;
}

std::string ExcelFile::SavePathFor(const std::string& path) {
    const size_t n = path.size();
    // A name ending in ".xls", in any letter case, gets "x" appended because the writer produces
    // xlsx. "REPORT.XLS" becomes "REPORT.XLSx"; other names are unchanged.
    if (n >= 4 && EqualNoCase(path.substr(n - 4), ".xls")) return path + "x";
    return path;
}

bool ExcelFile::SaveAs(const char* path) {
    // Writes to the path chosen by SavePathFor. A failure prints a hint on stdout and logs the
    // workbook's own error; m_error is not set here.
    if (!m_bookOpen || !path) return false;
    const std::string target = SavePathFor(path);
    if (!m_book->SaveAs(target)) {
        printf("%s maybe have been opened!\nplease close it,try it again!\n", target.c_str());
        LogMessage("%s: %s\n", target.c_str(), m_book->GetError().c_str());
        return false;
    }
    return true;
}

// m_error is set only by SetSheetName.
std::string ExcelFile::GetError() const {
    return m_error;
}

int ExcelFile::GetSheetCount() const {
    return m_bookOpen ? m_book->GetSheetCount() : 0;
}

// Sheets are numbered from 1. An index above the count returns false and keeps the previous
// choice. Index 0, a negative index or a missing sheet clears the selection.
bool ExcelFile::LoadSheetIdx(int index) {
    if (!m_bookOpen || index > GetSheetCount()) return false;
    m_sheetLoaded = index >= 1 && m_book->GetSheet(index) != nullptr;
    m_sheetIndex = m_sheetLoaded ? index : 0;
    return m_sheetLoaded;
}

bool ExcelFile::LoadSheetName(const char* name) {
    if (!m_bookOpen) return false;
    // A null name or a name FindSheet does not find (result below 1) clears the selection. The
    // index is stored either way.
    const int index = name ? m_book->FindSheet(name) : 0;
    m_sheetLoaded = index >= 1;
    m_sheetIndex = index;
    return m_sheetLoaded;
}

std::string ExcelFile::GetSheetName(int index) const {
    // Needs a loaded sheet, but returns the name at the given index, which need not be the loaded
    // sheet.
    if (!m_bookOpen || !m_sheetLoaded) return std::string();
    return m_book->GetSheetName(index);
}

bool ExcelFile::SetSheetName(int index, const char* name) {
    // An index above the count fails without a message. Index below 1, a null name or a name the
    // workbook rejects sets m_error and prints it.
    if (!m_bookOpen || index > GetSheetCount()) return false;
    if (index < 1 || !name || !m_book->SetSheetName(index, name)) {
        m_error = "设置工作表名称的内容不合法";
        printf("%s\n", m_error.c_str());
        return false;
    }
    return true;
}

// Looks the sheet up by stored index on every call, so no sheet pointer is kept across workbook
// changes.
CXlsxSheet* ExcelFile::CurrentSheet() const {
    if (!m_bookOpen || !m_sheetLoaded) return nullptr;
    return m_book->GetSheet(m_sheetIndex);
}

// True when a sheet is loaded and the position passes CXlsxRef::IsValid.
bool ExcelFile::NeedsSheet(int row, int column) const {
    return CurrentSheet() && CXlsxRef::IsValid(row, column);
}

// Returns 0 without a sheet and 1 for a sheet with no used range.
int ExcelFile::GetRowCount() const {
    CXlsxSheet* sheet = CurrentSheet();
    if (!sheet) return 0;
    CXlsxRange used;
    return sheet->GetUsedRange(used) ? used.RowCount() : 1;  // an empty sheet's range is A1
}

int ExcelFile::GetColumnCount() const {
    CXlsxSheet* sheet = CurrentSheet();
    if (!sheet) return 0;
    CXlsxRange used;
    return sheet->GetUsedRange(used) ? used.ColumnCount() : 1;
}

// Out-of-range positions and a missing sheet give "". An empty cell gives "(NULL)".
std::string ExcelFile::GetCell(int row, int column) const {
    if (!NeedsSheet(row, column)) return std::string();
    return CellText(CurrentSheet()->GetValue(row, column));
}

std::string ExcelFile::GetCell(const char* reference) const {
    CXlsxSheet* sheet = CurrentSheet();
    int row = 0, column = 0;
    // The reference, such as "B3", is parsed by CXlsxRef::ParseCell; a reference it cannot parse
    // gives "".
    if (!sheet || !reference || !CXlsxRef::ParseCell(reference, row, column)) return std::string();
    return CellText(sheet->GetValue(row, column));
}

bool ExcelFile::SetCell(int row, int column, const char* text) {
    if (!NeedsSheet(row, column) || !text) return false;
    // SetInput receives the raw text and decides what type the cell stores.
    return CurrentSheet()->SetInput(row, column, text);
}

bool ExcelFile::SetTable(int row, int column, const CTable* table, int withHeader) {
    // Needs an open workbook, a non-null table with a positive _count, and a top-left corner of at
    // least (1,1).
    if (!m_bookOpen || !table || table->_count < 1 || row < 1 || column < 1) return false;
    CXlsxSheet* sheet = CurrentSheet();
    // With no sheet loaded the call counts as success and nothing is written.
    if (!sheet) return true;
    const int fields = table->GetFieldCount();
    // A field is read by its name, so a repeated name shows the values of
    // the first field of that name.
    std::vector<int> source(fields);
    for (int i = 0; i < fields; ++i) {
        // source[i] is the column index getIndexByName returns for the i-th field's name.
        source[i] = table->getIndexByName(table->GetFieldName(i).c_str());
        if (withHeader) sheet->SetInput(row, column + i, table->GetFieldName(i));
    }
    // Counted rows past the stored ones read as empty and clear their cells,
    // down to the sheet's last row.
    const int rows = std::min(table->_count, CXlsxRef::MaxRow - row);
    // With row 10, at most MaxRow - 10 data rows are written, and the last one lands on row
    // MaxRow.
    const int stored = table->GetStoredRowCount();
    std::vector<const std::string*> values(fields);
    for (int r = 0; r < rows; ++r) {
        // A null pointer stands for an empty value in SetInputs.
        for (int i = 0; i < fields; ++i) values[i] = r < stored ? table->Cell(r, source[i]) : nullptr;
        // Data always starts one row below `row`, whether or not a header was written.
        sheet->SetInputs(row + 1 + r, column, values.data(), values.size());
    }
    return true;
}

bool ExcelFile::SetColor(int row, int column, int colour) {
    if (!NeedsSheet(row, column)) return false;
    CXlsxStyleChange change;
    // Only the font colour is filled in; ExcelColorToArgb converts the int colour to ARGB.
    change.m_fontColor = ExcelColorToArgb(static_cast<std::uint32_t>(colour));
    return CurrentSheet()->ApplyStyle(row, column, change);
}

bool ExcelFile::SetBackColor(int row, int column, int colour) {
    if (!NeedsSheet(row, column)) return false;
    CXlsxStyleChange change;
    // Same as SetColor, but for the cell fill.
    change.m_fillColor = ExcelColorToArgb(static_cast<std::uint32_t>(colour));
    return CurrentSheet()->ApplyStyle(row, column, change);
}

bool ExcelFile::SetStrikethrough(int row, int column, bool on) {
    if (!NeedsSheet(row, column)) return false;
    CXlsxStyleChange change;
    change.m_strikethrough = on;
    return CurrentSheet()->ApplyStyle(row, column, change);
}

bool ExcelFile::SetShadow(int row, int column, bool on) {
    if (!NeedsSheet(row, column)) return false;
    CXlsxStyleChange change;
    change.m_shadow = on;
    return CurrentSheet()->ApplyStyle(row, column, change);
}

bool ExcelFile::SetFont(int row, int column, int colour, const char* name, int size, int underline,
                        bool bold, bool italic) {
    // Colour, underline, italic and bold are always set. Name and size are set only when given: a
    // non-empty name and a positive size.
    if (!NeedsSheet(row, column)) return false;
    CXlsxStyleChange change;
    change.m_fontColor = ExcelColorToArgb(static_cast<std::uint32_t>(colour));
    // Excel ignores an empty font name; so does this.
    if (name && *name) change.m_fontName = std::string(name);
    if (size > 0) change.m_fontSize = size;
    change.m_underline = UnderlineFromExcel(underline);
    change.m_italic = italic;
    change.m_bold = bold;
    return CurrentSheet()->ApplyStyle(row, column, change);
}

bool ExcelFile::IsMergeCell(int row, int column) const {
    // True when the cell lies inside a merge area.
    if (!NeedsSheet(row, column)) return false;
    CXlsxRange area;
    return CurrentSheet()->GetMergeArea(row, column, area);
}

bool ExcelFile::GetMergeRowColumns(int row, int column, int& rows, int& columns) const {
    // Outputs are zeroed first, so a failure leaves 0 and 0. A merge A1:C2 gives rows 2 and
    // columns 3.
    rows = 0;
    columns = 0;
    if (!NeedsSheet(row, column)) return false;
    CXlsxRange area;
    if (!CurrentSheet()->GetMergeArea(row, column, area)) return false;
    rows = area.RowCount();
    columns = area.ColumnCount();
    return true;
}

double ExcelFile::GetCellHeight(int row, int column) const {
    if (!NeedsSheet(row, column)) return 0;
    // Returns the height of the whole row; column is only validated.
    return CurrentSheet()->GetRowHeight(row);
}

double ExcelFile::GetCellWidth(int row, int column) const {
    if (!NeedsSheet(row, column)) return 0;
    // Returns the width of the whole column; row is only validated.
    return CurrentSheet()->GetColumnWidth(column);
}

// Compares whole cells through CellText, ignoring ASCII case. Key "(null)" therefore fills empty
// cells, and "1.000000" matches the number 1. The scan runs from A1 to 4 rows and 4 columns past
// the used range, and matching cells get value as new input.
bool ExcelFile::Replace(const char* key, const char* value) {
    CXlsxSheet* sheet = CurrentSheet();
    if (!sheet || !key || !value) return false;
    CXlsxRange used;
    const bool any = sheet->GetUsedRange(used);
    const int rows = (any ? used.m_lastRow : 1) + 4;
    const int columns = (any ? used.m_lastColumn : 1) + 4;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c)
            if (EqualNoCase(CellText(sheet->GetValue(r, c)), key)) sheet->SetInput(r, c, value);
    return true;
}

void ExcelFile::AddReplace(const char* key, const char* value) {
    if (!key || !value) return;
    // Entries keep their order and duplicates are kept, so earlier entries are tried first.
    m_replaceList.emplace_back(key, value);
}

void ExcelFile::ResetReplace() {
    m_replaceList.clear();
}

bool ExcelFile::GoReplace() {
    CXlsxSheet* sheet = CurrentSheet();
    if (!sheet) return false;
    // Works on the loaded sheet only; GoReplaceAll covers every sheet.
    return GoReplaceSheet(*sheet);
}

bool ExcelFile::GoReplaceSheet(CXlsxSheet& sheet) {
    // Every entry is applied to the sheet name in turn, so later entries see the output of earlier
    // ones. Within a cell, only the first entry that matches is applied.
    std::string name = sheet.GetName();
    for (const auto& entry : m_replaceList)
        if (!entry.first.empty() && name.find(entry.first) != std::string::npos)
            ReplaceAllIn(name, entry.first, entry.second);
    // The rename goes through SetSheetName, so an invalid or duplicate name prints its error and
    // keeps the old name. Cell replacement runs either way.
    if (name != sheet.GetName()) SetSheetName(sheet.GetIndex(), name.c_str());

    // The scan reaches the last stored row and column (also of a used range
    // that starts below A1) and a margin of 4 beyond them.
    CXlsxRange used;
    const bool any = sheet.GetUsedRange(used);
    const int rows = (any ? used.m_lastRow : 1) + 4;
    const int columns = (any ? used.m_lastColumn : 1) + 4;
    // Empty cells read "(NULL)" and numbers "%f" texts: only keys made of
    // their characters can be found in them, so the others skip those cells.
    bool emptyMatches = false, numbersMatch = false;
    for (const auto& entry : m_replaceList) {
        if (entry.first.empty()) continue;
        if (std::string("(NULL)").find(entry.first) != std::string::npos) emptyMatches = true;
        // "%f" texts hold only digits, sign, point and the letters of inf/nan, so only such keys
        // can match them. For example, "3.0" is found in "3.000000".
        if (entry.first.find_first_not_of("-0123456789.infa") == std::string::npos) numbersMatch = true;
    }
    std::string formatted;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            const CXlsxValue value = sheet.GetValue(r, c);
            // A string cell is searched in its own text without copying.
            const std::string* text = &value.m_text;
            if (value.m_type == CXlsxValue::Empty || value.m_type == CXlsxValue::Number) {
                if (!(value.m_type == CXlsxValue::Empty ? emptyMatches : numbersMatch)) continue;
                // The formatted buffer is reused from cell to cell.
                formatted = CellText(value);
                text = &formatted;
            } else if (value.m_type != CXlsxValue::String) {
                continue;  // reads as "", in which no key is found
            }
            for (const auto& entry : m_replaceList) {
                if (entry.first.empty() || text->find(entry.first) == std::string::npos) continue;
                if (value.m_type == CXlsxValue::String) {
                    // a rich text keeps the formatting of its runs
                    sheet.ReplaceInput(r, c, entry.first, entry.second);
                } else {
                    // Empty and number cells get the rewritten text as new input. With key "NULL"
                    // and value "0", an empty cell becomes "(0)".
                    std::string replaced = *text;
                    ReplaceAllIn(replaced, entry.first, entry.second);
                    sheet.SetInput(r, c, replaced);
                }
                // The first matching entry ends the cell's turn, so a later entry that matches the
                // new text waits for another pass.
                break;
            }
        }
    }
    return true;
}

bool ExcelFile::GoReplaceAll() {
    if (!m_bookOpen) return false;
    // Restores the previous selection afterwards. When no sheet was loaded, sheet 1 ends up
    // loaded.
    const int current = m_sheetLoaded ? m_sheetIndex : 1;
    const int count = GetSheetCount();
    for (int n = 1; n <= count; ++n) {
        LoadSheetIdx(n);
        GoReplace();
    }
    LoadSheetIdx(current);
    return true;
}

void ExcelFile::QueueVariable(const char* name, const char* value) {
    // Null arguments are stored as empty strings, so the entry still counts.
    m_variables.emplace_back(name ? name : "", value ? value : "");
}

void ExcelFile::QueueTable(const char* name, const char* text) {
    m_tables.emplace_back(name ? name : "", text ? text : "");
}

void ExcelFile::QueueScript(const char* text) {
    m_scripts.emplace_back(text ? text : "");
}

// Clears the three queues but not the replace list, which has ResetReplace.
void ExcelFile::ResetQueues() {
    m_scripts.clear();
    m_tables.clear();
    m_variables.clear();
}
