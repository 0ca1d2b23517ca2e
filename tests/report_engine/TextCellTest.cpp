// Cells formatted as text take what a script writes as the text it is, as
// a cell formatted so does when a user types into it: codes keep their
// zeros, "TRUE" is no boolean, "=1+1" no formula. Checked in LibreOffice,
// for a template and for the same template saved again by LibreOffice
// (which spells the text format as a format of its own).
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

const char* const kValues[] = {"0012", "1.10",       "007", "TRUE",   "false", "=1+1", "=SUM(D4:D5)", "2008-02-02",
                               "2008-02-02 09:07", "1e3", "-0",  "+5", "12%",   "plain"};
const size_t kCount = sizeof kValues / sizeof kValues[0];

// Sheet "Codes": text-formatted placeholders in A1 (plain), C1 (rich) and
// D1, a text-formatted "old" in A2, a General "{f}" in E1, column D
// formatted as text and text-formatted empty cells in F4 on.
bool MakeTemplate(const std::string& path) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Codes");
    lxw_format* text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    lxw_format* boldText = workbook_add_format(wb);
    format_set_num_format(boldText, "@");
    format_set_bold(boldText);
    lxw_format* italic = workbook_add_format(wb);
    format_set_italic(italic);
    worksheet_write_string(ws, 0, 0, "{code}", text);
    lxw_rich_string_tuple r1 = {boldText, const_cast<char*>("{v")};
    lxw_rich_string_tuple r2 = {italic, const_cast<char*>("er}")};
    lxw_rich_string_tuple* runs[] = {&r1, &r2, nullptr};
    worksheet_write_rich_string(ws, 0, 2, runs, text);
    worksheet_write_string(ws, 0, 3, "{f}", text);
    worksheet_write_string(ws, 0, 4, "{f}", nullptr);
    worksheet_write_string(ws, 1, 0, "old", text);
    worksheet_set_column(ws, 3, 3, 16, text);
    for (size_t i = 0; i < kCount; ++i) worksheet_write_blank(ws, static_cast<lxw_row_t>(3 + i), 5, text);
    return workbook_close(wb) == LXW_NO_ERROR;
}

class TextCell : public ::testing::Test {
protected:
    void SetUp() override {
        g_messages.clear();
        SetMessageHandler(Collect);
        ASSERT_EQ("", LibreOfficeMissing());
        ASSERT_TRUE(MakeTemplate(dir.File("codes.xlsx")));
        WriteFile(dir.File("fill.lua"), R"(
function report()
  obj:LoadSheetIdx(1)
  obj:SetTable(3, 4, table, 1)
  for i = 0, table._count - 1 do
    obj:SetCell(4 + i, 5, table:vs(i, "V"))
    obj:SetCell(4 + i, 6, table:vs(i, "V"))
  end
  obj:Replace("old", "007")
  obj:AddReplace("{code}", "0012")
  obj:AddReplace("{ver}", "1.10")
  obj:AddReplace("{f}", "=1+1")
end
)");
    }
    void TearDown() override { SetMessageHandler(nullptr); }

    // LibreOffice's rows of the sheet the script filled from templatePath.
    std::vector<std::vector<std::string>> Fill(const std::string& templatePath, const std::string& out) {
        const std::string script = dir.File("run.lua");
        WriteFile(script, "dofile('" + dir.File("fill.lua") + "')\ntemplate_file = '" + templatePath +
                              "'\ndest_file = '" + out + "'\nopen_file = '0'\n");
        std::string table = "V\x02";
        for (const char* v : kValues) table += std::string(v) + "\x02";
        ExcelFile engine;
        engine.QueueTable("table", table.c_str());
        EXPECT_TRUE(engine.TaverixRun(script.c_str())) << (g_messages.empty() ? "" : g_messages[0]);
        std::map<std::string, std::string> sheets;
        EXPECT_EQ("", SheetsAsCsv(out, sheets));
        return ParseCsv(sheets["Codes"]);
    }

    TempDir dir;
};

TEST_F(TextCell, KeepsWhatIsWrittenAsText) {
    ASSERT_EQ(0, mkdir(dir.File("lo").c_str(), 0700));
    std::string resaved;
    ASSERT_EQ("", ConvertWithLibreOffice(dir.File("codes.xlsx"), "xlsx", dir.File("lo"), resaved));
    const auto csv = Fill(dir.File("codes.xlsx"), dir.File("out.xlsx"));
    EXPECT_EQ(csv, Fill(resaved, dir.File("resaved.xlsx")));

    EXPECT_EQ("0012", CsvCell(csv, 1, 1));  // placeholder
    EXPECT_EQ("1.10", CsvCell(csv, 1, 3));  // placeholder in rich text
    EXPECT_EQ("=1+1", CsvCell(csv, 1, 4));
    EXPECT_EQ("2", CsvCell(csv, 1, 5));     // a General cell takes the formula
    EXPECT_EQ("007", CsvCell(csv, 2, 1));   // whole-cell Replace
    EXPECT_EQ("V", CsvCell(csv, 3, 4));
    for (size_t i = 0; i < kCount; ++i) {
        EXPECT_EQ(kValues[i], CsvCell(csv, 4 + i, 4)) << "SetTable " << kValues[i];
        EXPECT_EQ(kValues[i], CsvCell(csv, 4 + i, 6)) << "SetCell " << kValues[i];
    }
    // The rich text stays rich: the value takes the run where the key began.
    std::string output;
    EXPECT_EQ(0, RunPython("import re, zipfile\nz = zipfile.ZipFile('" + dir.File("out.xlsx") + R"py(')
items = re.findall(r'<si>(.*?)</si>', z.read('xl/sharedStrings.xml').decode(), re.S)
rich = [i for i in items if '1.10' in i and '<r>' in i]
assert len(rich) == 1 and '<b/>' in rich[0], items
)py",
                           &output))
        << output;
    EXPECT_EQ("12", CsvCell(csv, 4, 5));
    EXPECT_EQ("1.1", CsvCell(csv, 5, 5));
    EXPECT_EQ("TRUE", CsvCell(csv, 7, 5));
}

}  // namespace
