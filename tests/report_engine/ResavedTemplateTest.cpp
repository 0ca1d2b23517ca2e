// Templates as their users keep them: opened and saved again in LibreOffice
// Calc, or written by other programs that spell "General" their own way.
// Filled with the same data, a template and its LibreOffice copy show the
// same in LibreOffice, and an ISO date typed into a cell that would show a
// plain number shows as a date.
#include "ExcelFile.h"
#include "MessageSink.h"
#include "OfficeConvert.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <map>
#include <sys/stat.h>
#include <vector>

namespace {

// Runs report scripts twice, once on a template and once on the copy LibreOffice saves of it, and
// compares LibreOffice's CSV rendering of both outputs sheet by sheet. RunScript wraps each script
// in a small Lua file that overrides its template, destination and clock. It queues the fixture's
// variables and table on a fresh ExcelFile, so tests fill those two fields before calling
// SameView. Templates come from the predefine and samples folders, from libxlsxwriter, or from raw
// XML written by kSpelledStyles. The last test drives the engine's cell calls directly, without a
// script.
std::vector<std::string> g_messages;

void Collect(const char* text) {
    g_messages.push_back(text);
}

// "ID\1Summary\2 1\1..." from a header and rows.
std::string TableText(const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    for (const auto& row : rows) {
        // Fields are joined by \x01 and every row, the last one too, ends in \x02: {{"A", "B"},
        // {"1", "2"}} gives A \x01 B \x02 1 \x01 2 \x02.
        for (size_t i = 0; i < row.size(); ++i) text += (i ? "\x01" : "") + row[i];
        text += '\x02';
    }
    return text;
}

class ResavedTemplate : public ::testing::Test {
protected:
    void SetUp() override {
        g_messages.clear();
        SetMessageHandler(Collect);
        // An empty result means LibreOffice can be used; any other text is the reason, and it
        // fails the test at once.
        ASSERT_EQ("", LibreOfficeMissing());
        ASSERT_EQ(0, mkdir(dir.File("lo").c_str(), 0700));
    }
    void TearDown() override { SetMessageHandler(nullptr); }

    // The template as LibreOffice saves it again (in the folder "lo").
    std::string Resave(const std::string& xlsx) {
        std::string resaved;
        const std::string error = ConvertWithLibreOffice(xlsx, "xlsx", dir.File("lo"), resaved);
        EXPECT_EQ("", error);
        return resaved;
    }

    // Runs a shipped script on another template, into out, on a fixed day.
    void RunScript(const std::string& script, const std::string& templatePath, const std::string& out) {
        const std::string wrapper = dir.File("run.lua");
        // dofile runs the shipped script first, so the assignments after it override its
        // template_file, dest_file and open_file, and replacing os.date makes every run report the
        // day 2026-05-08.
        WriteFile(wrapper, "dofile('" + script + "')\ntemplate_file = '" + templatePath + "'\ndest_file = '" + out +
                               "'\nopen_file = '0'\nos.date = function() return '2026-05-08' end\n");
        // A fresh engine for each run keeps one run's queued inputs away from the other.
        ExcelFile engine;
        for (const auto& v : variables) engine.QueueVariable(v.first.c_str(), v.second.c_str());
        // Scripts read the rows as the global named table; an empty string queues nothing, as for
        // the query sample that loads its own rows.
        if (!table.empty()) engine.QueueTable("table", table.c_str());
        EXPECT_TRUE(engine.TaverixRun(wrapper.c_str())) << (g_messages.empty() ? "" : g_messages[0]);
        // A run that returns true still fails here if any message was sent; gtest evaluates
        // g_messages[0] only when the check fails.
        EXPECT_TRUE(g_messages.empty()) << g_messages[0];
    }

    // LibreOffice's view of the report of the template and of its
    // LibreOffice copy: both the same; the first sheet's rows.
    std::vector<std::vector<std::string>> SameView(const std::string& script, const std::string& templatePath) {
        const std::string original = dir.File("original.xlsx"), resaved = dir.File("resaved.xlsx");
        RunScript(script, templatePath, original);
        // The second run differs only in its template, LibreOffice's copy, so a difference between
        // the two CSV sets lies in how the two templates are read.
        RunScript(script, Resave(templatePath), resaved);
        std::map<std::string, std::string> a, b;
        EXPECT_EQ("", SheetsAsCsv(original, a));
        EXPECT_EQ("", SheetsAsCsv(resaved, b));
        // The maps are keyed by sheet name, so equality also requires the same sheet names.
        EXPECT_EQ(a, b) << script;
        // std::map orders by name, so this is the sheet whose name sorts first, which need not be
        // the workbook's first sheet.
        return a.empty() ? std::vector<std::vector<std::string>>() : ParseCsv(a.begin()->second);
    }

    TempDir dir;
    std::map<std::string, std::string> variables;
    std::string table;
};

// Detection dates come with and without a time, and one summary holds '1.10' and '0012', which the
// report must show as typed.
const std::vector<std::vector<std::string>> kDefects = {
    {"BG_BUG_ID", "BG_SUMMARY", "BG_STATUS", "BG_SEVERITY", "BG_RESPONSIBLE", "BG_DETECTION_DATE"},
    {"1", "登录失败", "01-Open", "00-高", "ann", "2008-02-02 09:07:00"},
    {"2", "版本 1.10 的 0012 号", "02-Fixed", "01-中", "bob", "2008-02-20 09:13:00"},
    {"3", "=== crash ===", "01-Open", "02-低", "cy", "2008-03-01"},
};

// Rows 4 to 6 hold the three defects; column 6, the detection date, must show as typed in both
// renderings: date-times with seconds, and the bare date alone.
TEST_F(ResavedTemplate, StatusReportShowsItsDetectionDates) {
    table = TableText(kDefects);
    variables["calc_date"] = "2008-02-02";
    const auto csv = SameView(std::string(PREDEFINE_DIR) + "/bug_status.lua", std::string(PREDEFINE_DIR) + "/bug_status.xlsx");
    EXPECT_EQ("统计日期: 2008-02-02", CsvCell(csv, 2, 1));
    EXPECT_EQ("2008-02-02 09:07:00", CsvCell(csv, 4, 6));
    EXPECT_EQ("2008-02-20 09:13:00", CsvCell(csv, 5, 6));
    EXPECT_EQ("2008-03-01", CsvCell(csv, 6, 6));
    EXPECT_EQ("版本 1.10 的 0012 号", CsvCell(csv, 5, 2));
}

TEST_F(ResavedTemplate, SampleReportsShowTheirDay) {
    table = TableText({{"BG_BUG_ID", "BG_SUMMARY", "BG_STATUS", "BG_SEVERITY"},
                       {"1", "崩溃", "open", "1"},
                       {"2", "typo", "closed", "3"}});
    auto csv = SameView(std::string(SAMPLES_DIR) + "/bug_list.lua", std::string(SAMPLES_DIR) + "/bug_list.xlsx");
    EXPECT_EQ("缺陷列表（共 2 个）", CsvCell(csv, 1, 1));
    // A2 is the day fixed by the os.date replacement in the wrapper.
    EXPECT_EQ("2026-05-08", CsvCell(csv, 2, 1));
    EXPECT_EQ("崩溃", CsvCell(csv, 4, 2));

    // The query sample reads its rows from a data source itself.
    table.clear();
    std::string dsn;
    const std::string db = SetUpSqliteDsn(dir, dsn);
    std::string output;
    ASSERT_EQ(0, RunPython("import sqlite3\nc = sqlite3.connect('" + db + R"(')
c.execute('create table t_bug (BG_BUG_ID integer, BG_SUMMARY varchar(200), BG_STATUS varchar(20), BG_SEVERITY integer)')
c.executemany('insert into t_bug values (?, ?, ?, ?)', [(1, '2008-02-02', 'open', 1), (2, 'typo', 'closed', 3)])
c.commit()
)",
                           &output))
        << output;
    variables["dsn"] = dsn;
    csv = SameView(std::string(SAMPLES_DIR) + "/bug_query.lua", std::string(SAMPLES_DIR) + "/bug_query.xlsx");
    EXPECT_EQ("2026-05-08", CsvCell(csv, 2, 1));
    // The summary '2008-02-02' read from the database renders as that same text in B4.
    EXPECT_EQ("2008-02-02", CsvCell(csv, 4, 2));
}

// A template with columns formatted General, bold, "0.00", "yyyy/mm/dd" and
// "0%", and placeholders in a plain and a bold cell.
bool MakeColumnsTemplate(const std::string& path) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Rows");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* fixed = workbook_add_format(wb);
    format_set_num_format(fixed, "0.00");
    lxw_format* day = workbook_add_format(wb);
    format_set_num_format(day, "yyyy/mm/dd");
    lxw_format* percent = workbook_add_format(wb);
    format_set_num_format(percent, "0%");
    // A1 has no format and B1 is bold, so the placeholders are replaced both in a plain and in a
    // formatted cell.
    worksheet_write_string(ws, 0, 0, "{date}", nullptr);
    worksheet_write_string(ws, 0, 1, "{stamp}", bold);
    // libxlsxwriter columns are 0-based, giving B bold, C 0.00, D yyyy/mm/dd and E 0%. Cells the
    // engine writes later in those columns are expected to take these formats, as the 12.00 and
    // 1200% checks show.
    worksheet_set_column(ws, 1, 1, 20, bold);
    worksheet_set_column(ws, 2, 2, 20, fixed);
    worksheet_set_column(ws, 3, 3, 20, day);
    worksheet_set_column(ws, 4, 4, 20, percent);
    const char* const heads[] = {"General", "Bold", "Fixed", "Day", "Percent"};
    // The headings go in row 2 (index 1), which SetTable with flag 0 leaves in place.
    for (int c = 0; c < 5; ++c) worksheet_write_string(ws, 1, static_cast<lxw_col_t>(c), heads[c], nullptr);
    // Only the close result is checked; closing is where libxlsxwriter writes the file.
    return workbook_close(wb) == LXW_NO_ERROR;
}

TEST_F(ResavedTemplate, DatesInGeneralAndNumberFormattedCellsShowAsDates) {
    const std::string templatePath = dir.File("columns.xlsx");
    ASSERT_TRUE(MakeColumnsTemplate(templatePath));
    const char* const values[] = {"2008-02-02", "2008-02-02 09:07:00", "2008-02-02 09:07", "0012", "1.10"};
    std::vector<std::vector<std::string>> rows = {{"A", "B", "C", "D", "E"}};
    // Every column of a row holds the same value, so each value is shown under all five column
    // formats.
    for (const char* v : values) rows.push_back(std::vector<std::string>(5, v));
    table = TableText(rows);
    const std::string script = dir.File("fill.lua");
    // Flag 0 leaves row 2, the template's headings, untouched and puts the five value rows in rows
    // 3 to 7.
    WriteFile(script, R"(
function report()
  obj:LoadSheetIdx(1)
  obj:SetTable(2, 1, table, 0)
  obj:AddReplace("{date}", "2008-02-02")
  obj:AddReplace("{stamp}", "2008-02-02 09:07:00")
end
)");
    const auto csv = SameView(script, templatePath);
    EXPECT_EQ("2008-02-02", CsvCell(csv, 1, 1));
    EXPECT_EQ("2008-02-02 09:07:00", CsvCell(csv, 1, 2));
    const char* const general[] = {"2008-02-02", "2008-02-02 09:07:00", "2008-02-02 09:07", "12", "1.1"};
    const char* const fixed[] = {"2008-02-02", "2008-02-02 09:07:00", "2008-02-02 09:07", "12.00", "1.10"};
    const char* const percent[] = {"2008-02-02", "2008-02-02 09:07:00", "2008-02-02 09:07", "1200%", "110%"};
    // Rows 3 to 5 hold date texts and show as typed. Rows 6 and 7 hold '0012' and '1.10' as the
    // numbers 12 and 1.1, so General and bold give 12 and 1.1, 0.00 gives 12.00 and 1.10, and 0%
    // multiplies by 100 to 1200% and 110%.
    for (size_t i = 0; i < 5; ++i) {
        const size_t row = 3 + i;
        EXPECT_EQ(general[i], CsvCell(csv, row, 1)) << "row " << row;
        EXPECT_EQ(general[i], CsvCell(csv, row, 2)) << "row " << row;
        EXPECT_EQ(fixed[i], CsvCell(csv, row, 3)) << "row " << row;
        EXPECT_EQ(percent[i], CsvCell(csv, row, 5)) << "row " << row;
    }
    // Under yyyy/mm/dd the date and both date-times all show only 2008/02/02; rows 6 and 7 of
    // column D are not checked.
    for (size_t row = 3; row <= 5; ++row) EXPECT_EQ("2008/02/02", CsvCell(csv, row, 4)) << "row " << row;
}

// A workbook whose styles spell General and dates as other programs write
// them: custom codes "GENERAL", "[$-409]General", "G/通用格式" and a General
// with sections, number and percent formats, a cell format that names no
// number format and so takes its cell style's date, one that says
// applyNumberFormat="0" over a date style (readers take its own General),
// and date formats of the cells' own. A1 holds the style of column n in
// row 1 and 2, one style a column.
const char kSpelledStyles[] = R"py(
import sys, zipfile
num_fmts = {164: 'GENERAL', 165: '[$-409]General', 166: 'G/通用格式', 167: 'General;-General;General',
            168: '#,##0.00 "kg"', 170: 'yyyy/mm/dd', 171: 'dd.mm.yyyy hh:mm'}
xfs = ['numFmtId="0"', 'numFmtId="164"', 'numFmtId="165"', 'numFmtId="166"', 'numFmtId="167"', 'numFmtId="168"',
       'numFmtId="2"', 'numFmtId="10"', 'xfId="1"', 'numFmtId="0" xfId="1" applyNumberFormat="0"',
       'numFmtId="171" applyNumberFormat="1"', 'numFmtId="170" applyNumberFormat="0"']
styles = ('<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
    + '<numFmts count="%d">' % len(num_fmts)
    + ''.join('<numFmt numFmtId="%d" formatCode="%s"/>' % (k, v.replace('"', '&quot;')) for k, v in num_fmts.items())
    + '</numFmts><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
    + '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
    + '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
    + '<cellStyleXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>'
    + '<xf numFmtId="170" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
    + '<cellXfs count="%d">' % len(xfs)
    + ''.join('<xf %s fontId="0" fillId="0" borderId="0"%s/>' % (x, '' if 'xfId' in x else ' xfId="0"') for x in xfs)
    + '</cellXfs><cellStyles count="2"><cellStyle name="Normal" xfId="0" builtinId="0"/>'
    + '<cellStyle name="Day" xfId="1"/></cellStyles></styleSheet>')
cells = lambda row: ''.join('<c r="%s%d" s="%d"/>' % (chr(65 + i), row, i) for i in range(len(xfs)))
sheet = ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
    + '<sheetData><row r="1">%s</row><row r="2">%s</row></sheetData></worksheet>' % (cells(1), cells(2)))
parts = {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    'xl/workbook.xml': '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Spelled" sheetId="1" r:id="rId1"/></sheets></workbook>',
    'xl/_rels/workbook.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
    'xl/styles.xml': styles,
    'xl/worksheets/sheet1.xml': sheet,
}
with zipfile.ZipFile(PATH, 'w') as z:
    for name, text in parts.items():
        z.writestr(name, text)
)py";

// The workbook's twelve cell formats sit in columns A to L, one each, and the engine writes a
// date-time in row 1 and a date in row 2 of every column.
TEST_F(ResavedTemplate, GeneralHoweverSpeltTakesADateFormat) {
    const std::string templatePath = dir.File("spelled.xlsx");
    std::string output;
    ASSERT_EQ(0, RunPython("PATH = '" + templatePath + "'\n" + kSpelledStyles, &output)) << output;
    ExcelFile engine;
    // InitExcel comes before Open, and LoadSheetIdx(1) selects the only sheet, Spelled, before any
    // SetCell.
    engine.InitExcel();
    ASSERT_TRUE(engine.Open(templatePath.c_str()));
    ASSERT_TRUE(engine.LoadSheetIdx(1));
    for (int column = 1; column <= 12; ++column) {
        ASSERT_TRUE(engine.SetCell(1, column, "2008-02-02 09:07:00"));
        ASSERT_TRUE(engine.SetCell(2, column, "2008-02-02"));
    }
    const std::string out = dir.File("out.xlsx");
    ASSERT_TRUE(engine.SaveAs(out.c_str()));
    std::map<std::string, std::string> sheets;
    ASSERT_EQ("", SheetsAsCsv(out, sheets));
    // Sheets are keyed by name, so the hand-written sheet is looked up as Spelled.
    const auto csv = ParseCsv(sheets["Spelled"]);
    struct {
        const char* m_stamp;
        const char* m_day;
    } expected[] = {
        {"2008-02-02 09:07:00", "2008-02-02"}, {"2008-02-02 09:07:00", "2008-02-02"},  // General, GENERAL
        {"2008-02-02 09:07:00", "2008-02-02"}, {"2008-02-02 09:07:00", "2008-02-02"},  // [$-409]General, G/通用格式
        {"2008-02-02 09:07:00", "2008-02-02"}, {"2008-02-02 09:07:00", "2008-02-02"},  // sections, kg
        {"2008-02-02 09:07:00", "2008-02-02"}, {"2008-02-02 09:07:00", "2008-02-02"},  // 0.00, 0.00%
        {"2008/02/02", "2008/02/02"},                                                  // the cell style's date
        {"2008-02-02 09:07:00", "2008-02-02"},                                         // its own General
        {"02.02.2008 09:07", "02.02.2008 00:00"}, {"2008/02/02", "2008/02/02"},       // dates of their own
    };
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(expected[i].m_stamp, CsvCell(csv, 1, i + 1)) << "column " << i + 1;
        EXPECT_EQ(expected[i].m_day, CsvCell(csv, 2, i + 1)) << "column " << i + 1;
    }
}

}  // namespace
