// References over a range of sheets ("Data:Other!A1") follow a rename of
// the sheet at either end, in cell formulas and defined names, as
// LibreOffice computes them after a script renamed the sheets.
#include "ExcelFile.h"
#include "MessageSink.h"
#include "OfficeConvert.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

std::vector<std::string> g_messages;

void Collect(const char* text) {
    g_messages.push_back(text);
}

TEST(SheetRangeRename, BothEndsFollowTheirSheets) {
    SetMessageHandler(Collect);
    ASSERT_EQ("", LibreOfficeMissing());
    TempDir dir;
    const std::string templatePath = dir.File("sheets.xlsx");
    std::string output;
    // Sheets Data, Mid, Other and "Last One" hold 1, 2, 4 and 8 in A1 (and
    // 16 in A2 of Mid); the totals name them over ranges of sheets, one the
    // way LibreOffice writes a range that ends at a quoted name.
    ASSERT_EQ(0, RunPython("PATH = '" + templatePath + R"py('
import openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
wb.active.title = 'Data'
wb.active['A1'] = 1
for name, value in (('Mid', 2), ('Other', 4), ('Last One', 8)):
    wb.create_sheet(name)['A1'] = value
wb['Mid']['A2'] = 16
report = wb.create_sheet('Report')
for row, formula in enumerate(['=SUM(Data:Other!A1)', '=SUM(Mid:Data!A1)', '=SUM(Data:Mid!A1:A2)', '=SUM(span)',
                               "=SUM(Mid:'Last One'!A1)", '=Data!A1+Other!A1'], 1):
    report.cell(row=row, column=1).value = formula
wb.defined_names.append(DefinedName('span', attr_text='Data:Other!$A$1'))
wb.save(PATH)
)py",
                           &output))
        << output;
    const std::string out = dir.File("out.xlsx");
    const std::string script = dir.File("rename.lua");
    WriteFile(script, "template_file = '" + templatePath + "'\ndest_file = '" + out + "'\nopen_file = '0'\n" + R"(
function report()
  obj:LoadSheetIdx(1)
  obj:SetSheetName(1, "Data2008")
  obj:SetSheetName(3, "Other2008")
  obj:SetSheetName(4, "Final")
end
)");
    ExcelFile engine;
    EXPECT_TRUE(engine.TaverixRun(script.c_str())) << (g_messages.empty() ? "" : g_messages[0]);
    SetMessageHandler(nullptr);
    std::map<std::string, std::string> sheets;
    ASSERT_EQ("", SheetsAsCsv(out, sheets));
    EXPECT_EQ(1u, sheets.count("Data2008"));
    EXPECT_EQ("7\n3\n19\n7\n14\n5\n", sheets["Report"]);
}

}  // namespace
