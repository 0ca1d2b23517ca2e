// A report run as a user sees its workbook: LibreOffice headless (default
// settings, which never recalculate what a file stores) reads the result
// as CSV, and saves it again to show what it keeps of the references.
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

std::vector<std::string> g_messages;

void Collect(const char* text) {
    g_messages.push_back(text);
}

// The template a report designer saves: totals over the rows to come with
// the results they had while empty, a date-formatted column, rich-text
// titles with placeholders, and a data sheet (named by a placeholder) that
// a validation, a conditional format, a link, a formula and a chart use.
bool MakeTemplate(const std::string& path) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* report = workbook_add_worksheet(wb, "Report");
    lxw_worksheet* data = workbook_add_worksheet(wb, "Data{tag}");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* italic = workbook_add_format(wb);
    format_set_italic(italic);
    lxw_format* stamp = workbook_add_format(wb);
    format_set_num_format(stamp, "yyyy-mm-dd hh:mm:ss");
    lxw_format* day = workbook_add_format(wb);
    format_set_num_format(day, "yyyy/mm/dd");
    lxw_format* red = workbook_add_format(wb);
    format_set_font_color(red, LXW_COLOR_RED);

    lxw_rich_string_tuple t1 = {bold, const_cast<char*>("Status on ")};
    lxw_rich_string_tuple t2 = {italic, const_cast<char*>("{date}")};
    lxw_rich_string_tuple t3 = {nullptr, const_cast<char*>("!")};
    lxw_rich_string_tuple* title[] = {&t1, &t2, &t3, nullptr};
    worksheet_write_rich_string(report, 0, 0, title, nullptr);
    lxw_rich_string_tuple n1 = {bold, const_cast<char*>("{na")};
    lxw_rich_string_tuple n2 = {italic, const_cast<char*>("me}")};
    lxw_rich_string_tuple n3 = {nullptr, const_cast<char*>(" checked")};
    lxw_rich_string_tuple* name[] = {&n1, &n2, &n3, nullptr};
    worksheet_write_rich_string(report, 1, 0, name, nullptr);
    worksheet_write_formula_num(report, 1, 4, "=SUM(A4:A30)", nullptr, 0);
    worksheet_write_formula_num(report, 1, 5, "=COUNTA(A4:A30)", nullptr, 0);
    worksheet_write_formula_num(report, 1, 6, "=MAX(C4:C30)", stamp, 0);
    worksheet_write_formula_num(report, 1, 7, "='Data{tag}'!B3", nullptr, 0);
    worksheet_set_column(report, 3, 3, 12, day);

    lxw_data_validation list = {};
    list.validate = LXW_VALIDATION_TYPE_LIST_FORMULA;
    list.value_formula = const_cast<char*>("='Data{tag}'!$A$1:$A$3");
    worksheet_data_validation_cell(report, 1, 8, &list);
    lxw_conditional_format rule = {};
    rule.type = LXW_CONDITIONAL_TYPE_FORMULA;
    rule.value_string = const_cast<char*>("=$A4>'Data{tag}'!$B$1");
    rule.format = red;
    worksheet_conditional_format_range(report, 3, 0, 29, 0, &rule);
    worksheet_write_url(report, 2, 8, "internal:'Data{tag}'!A1", nullptr);
    lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_COLUMN);
    chart_add_series(chart, "='Data{tag}'!$A$1:$A$3", "='Data{tag}'!$B$1:$B$3");
    worksheet_insert_chart(report, 14, 5, chart);

    const char* const colours[] = {"red", "green", "blue"};
    for (int r = 0; r < 3; ++r) {
        worksheet_write_string(data, static_cast<lxw_row_t>(r), 0, colours[r], nullptr);
        worksheet_write_number(data, static_cast<lxw_row_t>(r), 1, (r + 1) * 10, nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

class WorkbookInLibreOffice : public ::testing::Test {
protected:
    void SetUp() override {
        g_messages.clear();
        SetMessageHandler(Collect);
        const std::string missing = LibreOfficeMissing();
        ASSERT_EQ("", missing);
        ASSERT_TRUE(MakeTemplate(dir.File("template.xlsx")));
    }
    void TearDown() override { SetMessageHandler(nullptr); }

    // Runs the status-report-like script on rows of (summary, found,
    // closed) texts, IDs 1.. in front; the written workbook.
    std::string Run(const std::vector<std::vector<std::string>>& rows) {
        std::string table = "ID\x01Summary\x01" "Found\x01" "Closed\x02";
        for (size_t i = 0; i < rows.size(); ++i) {
            table += std::to_string(i + 1);
            for (const std::string& v : rows[i]) table += "\x01" + v;
            table += '\x02';
        }
        const std::string out = dir.File("report.xlsx");
        const std::string script = dir.File("report.lua");
        WriteFile(script, "template_file = '" + dir.File("template.xlsx") + "'\ndest_file = '" + out +
                              "'\nopen_file = '0'\n" + R"(
function report()
  obj:LoadSheetIdx(1)
  obj:SetTable(3, 1, bugs, 1)
  obj:SetCell(2, 10, "2008-02-30")
  obj:SetCell(2, 11, "=== crash ===")
  obj:AddReplace("{date}", calc_date)
  obj:AddReplace("{name}", "Ann")
  obj:AddReplace("{tag}", "2008")
end
)");
        engine.QueueVariable("calc_date", "2008-02-02");
        engine.QueueTable("bugs", table.c_str());
        EXPECT_TRUE(engine.TaverixRun(script.c_str())) << (g_messages.empty() ? "" : g_messages[0]);
        return out;
    }

    TempDir dir;
    ExcelFile engine;
};

TEST_F(WorkbookInLibreOffice, ShowsWhatTheScriptWrote) {
    const std::vector<std::vector<std::string>> rows = {
        {"==> 保存失败", "2008-02-02 09:07:00", "2008-02-02"},
        {"=== crash ===", "2008-02-20 09:13:00", "2008-02-21"},
        {"=SUM(", "2008-02-30", ""},
        {"= ", "2008-01-07 14:42", "2008-13-01"},
        {"=SUM(1,2", "2008-02-09", "1899-12-31"},
        {"=1+1", "", ""},
        {"=\"A\"&\"B\"", "", ""},
        {"=\"=x\"", "", ""},
        {"=SUM(A4:A5)", "", ""},
        {"plain text", "", ""},
    };
    const std::string out = Run(rows);
    std::map<std::string, std::string> sheets;
    ASSERT_EQ("", SheetsAsCsv(out, sheets));
    ASSERT_EQ(1u, sheets.count("Report")) << sheets.size();
    EXPECT_EQ(1u, sheets.count("Data2008"));
    const auto csv = ParseCsv(sheets["Report"]);
    ASSERT_GE(csv.size(), 13u) << sheets["Report"];
    auto cell = [&csv](size_t row, size_t column) {
        return row <= csv.size() && column <= csv[row - 1].size() ? csv[row - 1][column - 1] : "(none)";
    };
    EXPECT_EQ("Status on 2008-02-02!", cell(1, 1));
    EXPECT_EQ("Ann checked", cell(2, 1));
    // The template's totals over the rows written, not its stored zeros.
    EXPECT_EQ("55", cell(2, 5));
    EXPECT_EQ("10", cell(2, 6));
    EXPECT_EQ("2008-02-20 09:13:00", cell(2, 7));  // the latest date, not text
    EXPECT_EQ("30", cell(2, 8));
    EXPECT_EQ("2008-02-30", cell(2, 10));
    EXPECT_EQ("=== crash ===", cell(2, 11));
    // Text that begins with "=" shows as the text; formulas compute.
    const char* const summaries[] = {"==> 保存失败", "=== crash ===", "=SUM(", "= ", "=SUM(1,2",
                                     "2", "AB", "=x", "3", "plain text"};
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(summaries[i], cell(4 + i, 2)) << "row " << 4 + i;
    // Dates in the form written, or in the column's own format; what is no
    // day stays the text it was.
    const char* const found[] = {"2008-02-02 09:07:00", "2008-02-20 09:13:00", "2008-02-30", "2008-01-07 14:42",
                                 "2008-02-09"};
    const char* const closed[] = {"2008/02/02", "2008/02/21", "", "2008-13-01", "1899-12-31"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(found[i], cell(4 + i, 3)) << "row " << 4 + i;
        EXPECT_EQ(closed[i], cell(4 + i, 4)) << "row " << 4 + i;
    }
}

TEST_F(WorkbookInLibreOffice, KeepsTheRenamedSheetsReferencesAndTheTitlesRuns) {
    const std::string out = Run({{"first", "2008-02-02", ""}, {"second", "2008-02-03", ""}});
    ASSERT_TRUE(FileExists(out));
    const std::string saved = dir.File("lo");
    ASSERT_EQ(0, mkdir(saved.c_str(), 0700));
    std::string resaved;
    ASSERT_EQ("", ConvertWithLibreOffice(out, "xlsx", saved, resaved));
    // What LibreOffice kept after resolving the references on load: the
    // validation list, the condition, the link and the chart's series all
    // still name the data sheet; the titles keep their bold and italic runs.
    std::string output;
    const int rc = RunPython(R"(
import re, sys, zipfile
z = zipfile.ZipFile(')" + resaved + R"py(')
failures = []
def eq(what, actual, expected):
    if actual != expected:
        failures.append('%s: %r, expected %r' % (what, actual, expected))
sheet = z.read('xl/worksheets/sheet1.xml').decode()
eq('validation', re.findall(r'<formula1>(.*?)</formula1>', sheet), ['Data2008!$A$1:$A$3'])
eq('condition', re.findall(r'<formula>(.*?)</formula>', sheet), ['$A4&gt;Data2008!$B$1'])
eq('link', re.findall(r'<hyperlink [^>]*location="([^"]*)"', sheet), ['Data2008!A1'])
charts = [n for n in z.namelist() if re.match(r'xl/charts/chart\d+\.xml$', n)]
refs = sorted(set(f for n in charts for f in re.findall(r'<c:f>(.*?)</c:f>', z.read(n).decode())))
eq('chart', refs, ['Data2008!$A$1:$A$3', 'Data2008!$B$1:$B$3'])
m = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
import xml.etree.ElementTree as ET
def flag(run, tag):
    p = run.find(m + 'rPr')
    e = None if p is None else p.find(m + tag)
    return e is not None and e.get('val', 'true') in ('true', '1')
items = []
for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall(m + 'si'):
    items.append([(r.find(m + 't').text, flag(r, 'b'), flag(r, 'i')) for r in si.findall(m + 'r')])
eq('title', [('Status on ', True, False), ('2008-02-02', False, True), ('!', False, False)] in items, True)
eq('name', [('Ann', True, False), (' checked', False, False)] in items, True)
print('\n'.join(failures) if failures else 'ok')
)py",
                             &output);
    EXPECT_EQ(0, rc) << output;
    EXPECT_EQ("ok\n", output);
}

}  // namespace
