// A script that saves its workbook and goes on: the save writes a file and
// leaves the workbook as the script knew it, formula results included, so
// what the script reads and replaces afterwards is what it read before.
#include "ExcelFile.h"
#include "MessageSink.h"
#include "OfficeConvert.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <map>
#include <vector>

namespace {

std::vector<std::string> g_messages;

void Collect(const char* text) {
    g_messages.push_back(text);
}

std::vector<std::vector<std::string>> View(const std::string& xlsx) {
    std::map<std::string, std::string> sheets;
    EXPECT_EQ("", SheetsAsCsv(xlsx, sheets));
    return ParseCsv(sheets["Sum"]);
}

TEST(SaveAs, LeavesTheWorkbookAsTheScriptKnewIt) {
    SetMessageHandler(Collect);
    ASSERT_EQ("", LibreOfficeMissing());
    TempDir dir;
    // 1, 2, 3 and their total with its stored result, as a designer saves it.
    const std::string templatePath = dir.File("sum.xlsx");
    lxw_workbook* wb = workbook_new(templatePath.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sum");
    for (int r = 0; r < 3; ++r) worksheet_write_number(ws, static_cast<lxw_row_t>(r), 0, r + 1, nullptr);
    worksheet_write_formula_num(ws, 3, 0, "=SUM(A1:A3)", nullptr, 6);
    ASSERT_EQ(LXW_NO_ERROR, workbook_close(wb));

    const std::string first = dir.File("first.xlsx"), out = dir.File("out.xlsx");
    const std::string script = dir.File("twice.lua");
    WriteFile(script, "template_file = '" + templatePath + "'\ndest_file = '" + out + "'\nfirst = '" + first +
                          "'\nopen_file = '0'\n" + R"lua(
function report()
  obj:LoadSheetIdx(1)
  obj:SetCell(1, 3, "changed")
  local before = obj:GetCell(4, 1)
  obj:SaveAs(first)
  local after = obj:GetCell(4, 1)
  -- every empty cell reads "(NULL)": a dash in each
  obj:Replace("(NULL)", "-")
  obj:SetCell(6, 1, before .. "|" .. after)
end
)lua");
    ExcelFile engine;
    EXPECT_TRUE(engine.TaverixRun(script.c_str())) << (g_messages.empty() ? "" : g_messages[0]);
    SetMessageHandler(nullptr);

    const auto saved = View(first);
    EXPECT_EQ("6", CsvCell(saved, 4, 1));
    EXPECT_EQ("changed", CsvCell(saved, 1, 3));
    const auto csv = View(out);
    EXPECT_EQ("6.000000|6.000000", CsvCell(csv, 6, 1));
    EXPECT_EQ("6", CsvCell(csv, 4, 1));  // the total, not a dash over it
    EXPECT_EQ("-", CsvCell(csv, 1, 2));
    EXPECT_EQ("changed", CsvCell(csv, 1, 3));
}

}  // namespace
