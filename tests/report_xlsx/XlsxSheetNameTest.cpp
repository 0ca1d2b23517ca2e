// Sheet names: Excel's rules, uniqueness, and references that follow a rename.
#include "CXlsxWorkbook.h"
#include "XlsxTestUtil.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <iterator>

TEST(XlsxSheetName, ExcelRules)
{
    struct {
        std::string name;
        bool ok;
    } cases[] = {
        { "Report", true },          { "报表 2026", true },            { std::string(31, 'x'), true },
        { std::string(32, 'x'), false }, { std::string(31 * 3, '\0'), true }, { "", false },
        { "a:b", false },             { "a\\b", false },                { "a/b", false },
        { "a?b", false },             { "a*b", false },                 { "[a]", false },
        { "'quoted'", false },        { "it's", true },                 { "history", false },
        { "Historyx", true },
    };
    // The 93 NUL bytes only reserve the slot. They are replaced by 31 CJK characters of three
    // UTF-8 bytes each, so the limit must count characters, not bytes.
    cases[4].name.clear();
    for (int i = 0; i < 31; ++i)
        cases[4].name += "中"; // 31 characters, 93 bytes
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(CXlsxWorkbook::CheckSheetName(c.name, why), c.ok) << c.name << ": " << why;
        // why must be filled exactly when the name is rejected and left empty when it is accepted.
        EXPECT_EQ(why.empty(), c.ok) << c.name;
    }
    std::string why;
    // 16 + 14 = 30 letters plus one four-byte UTF-8 character, which is two UTF-16 units, gives 32
    // and breaks the limit of 31.
    EXPECT_FALSE(CXlsxWorkbook::CheckSheetName(std::string(16, 'a') + "\xF0\x9F\x98\x80" + std::string(14, 'b'), why))
        << "an emoji counts twice, as in Excel";
}

TEST(XlsxSheetName, RenameKeepsNamesUniqueAndReferencesWorking)
{
    CTempDir dir;
    // Sum refers to Data unquoted, quoted, and inside the string literal "Data!", which is text
    // and must not change. The print titles and the defined name refer to Data as well.
    ASSERT_EQ(MakeWithPython(dir.Path("t.xlsx"), R"(
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Data'
ws['A1'] = 5
other = wb.create_sheet('Sum')
other['A1'] = '=Data!A1*2'
other['A2'] = '=SUM(Data!A1:A3)&"Data!"'
other['A3'] = "='Data'!A1"
wb.create_sheet('Keep')
ws.print_title_rows = '1:1'
wb.defined_names.append(DefinedName('total', attr_text='Data!$A$1:$A$3'))
wb.save(sys.argv[1]))"), "OK");
    CXlsxWorkbook book;
    ASSERT_TRUE(book.Open(dir.Path("t.xlsx")));
    // Sheet indices are one-based. Names clash regardless of case, and the error quotes the other
    // sheet's name as it is stored, "Keep".
    EXPECT_FALSE(book.SetSheetName(1, "keep"));  // another sheet's name, any case
    EXPECT_NE(book.GetError().find("Keep"), std::string::npos);
    EXPECT_FALSE(book.SetSheetName(1, "bad/name"));
    // With three sheets only 1 to 3 are valid, so 4 and 0 are refused.
    EXPECT_FALSE(book.SetSheetName(4, "x"));
    EXPECT_FALSE(book.SetSheetName(0, "x"));
    // A sheet may take its own name in another case, since the only clash would be with itself.
    EXPECT_TRUE(book.SetSheetName(3, "KEEP"));   // its own name in another case
    EXPECT_TRUE(book.SetSheetName(1, "My Data"));
    EXPECT_EQ(book.GetSheetName(1), "My Data");
    EXPECT_EQ(book.GetSheet(1)->GetName(), "My Data");
    // FindSheet gives 0 when no sheet has the name, which shows the old name is gone.
    EXPECT_EQ(book.FindSheet("data"), 0);
    // The new name contains a space, so every reference to it gains quotes.
    EXPECT_EQ(book.GetSheet(2)->GetFormula(1, 1), "'My Data'!A1*2");
    ASSERT_TRUE(book.SaveAs(dir.Path("out.xlsx")));
    EXPECT_EQ(CheckWorkbook(dir.Path("out.xlsx"), R"(
eq(wb.sheetnames, ['My Data', 'Sum', 'KEEP'])
s = wb['Sum']
eq(s['A1'].value, "='My Data'!A1*2")
eq(s['A2'].value, '=SUM(\'My Data\'!A1:A3)&"Data!"')
eq(s['A3'].value, "='My Data'!A1")
eq(wb.defined_names['total'].attr_text, "'My Data'!$A$1:$A$3")
eq(wb['My Data'].print_title_rows, '1:1')  # the print titles still find their sheet
)"), "OK");
}

TEST(XlsxSheetName, RenameReachesEveryPartThatNamesTheSheet)
{
    // Validations, conditional formats, charts, links, print areas and
    // filters name the sheet in parts of their own; each must follow.
    CTempDir dir;
    std::string tpl = dir.Path("t.xlsx");
    {
        lxw_workbook* wb = workbook_new(tpl.c_str());
        lxw_worksheet* report = workbook_add_worksheet(wb, "Report");
        lxw_worksheet* data = workbook_add_worksheet(wb, "Data");
        // Data gets the colours in A1:A3 and 10, 20 and 30 in B1:B3.
        const char* const colours[] = { "red", "green", "blue" };
        for (int r = 0; r < 3; ++r) {
            worksheet_write_string(data, static_cast<lxw_row_t>(r), 0, colours[r], nullptr);
            worksheet_write_number(data, static_cast<lxw_row_t>(r), 1, (r + 1) * 10, nullptr);
        }
        // The autofilter and print area become the built-in names _FilterDatabase and Print_Area
        // in workbook.xml, both pointing at Data.
        worksheet_autofilter(data, 0, 0, 2, 1);
        worksheet_print_area(data, 0, 0, 2, 1);
        lxw_data_validation list = {};
        list.validate = LXW_VALIDATION_TYPE_LIST_FORMULA;
        // The libxlsxwriter structs take char*, hence the const_casts on the literals.
        list.value_formula = const_cast<char*>("=Data!$A$1:$A$3");
        worksheet_data_validation_cell(report, 0, 0, &list);
        lxw_data_validation between = {};
        between.validate = LXW_VALIDATION_TYPE_INTEGER_FORMULA;
        between.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
        between.minimum_formula = const_cast<char*>("=Data!$B$1");
        // The maximum uses the quoted form 'Data', which must be renamed too.
        between.maximum_formula = const_cast<char*>("='Data'!$B$3");
        worksheet_data_validation_cell(report, 1, 0, &between);
        lxw_format* red = workbook_add_format(wb);
        format_set_font_color(red, LXW_COLOR_RED);
        lxw_conditional_format rule = {};
        rule.type = LXW_CONDITIONAL_TYPE_FORMULA;
        // A formula rule mixes a relative local reference, $B1, with a reference into Data. In the
        // XML the > is stored as &gt;, which is the form the check expects.
        rule.value_string = const_cast<char*>("=$B1>Data!$B$1");
        rule.format = red;
        worksheet_conditional_format_range(report, 0, 1, 9, 1, &rule);
        lxw_conditional_format scale = {};
        scale.type = LXW_CONDITIONAL_2_COLOR_SCALE;
        scale.min_rule_type = LXW_CONDITIONAL_RULE_TYPE_FORMULA;
        // A colour scale whose minimum is a formula puts the reference into a cfvo val attribute.
        scale.min_value_string = const_cast<char*>("=Data!$B$1");
        worksheet_conditional_format_range(report, 0, 2, 9, 2, &scale);
        // An internal link is stored as a location attribute rather than as a relationship.
        worksheet_write_url(report, 2, 0, "internal:Data!A1", nullptr);
        worksheet_write_formula(report, 3, 0, "=SUM(Data!B1:B3)", nullptr);
        lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_COLUMN);
        // Categories, values and then the series name give three c:f elements. The chart XML
        // writes the name first, which fixes the expected order.
        lxw_chart_series* series = chart_add_series(chart, "=Data!$A$1:$A$3", "=Data!$B$1:$B$3");
        chart_series_set_name(series, "=Data!$B$1");
        worksheet_insert_chart(report, 5, 3, chart);
        workbook_define_name(wb, "Colours", "=Data!$A$1:$A$3");
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    // Excel 2010 keeps lists from other sheets and sparklines in extensions.
    ASSERT_EQ(MakeWithPython(tpl, R"py(
import zipfile
data = {n: zipfile.ZipFile(sys.argv[1]).read(n) for n in zipfile.ZipFile(sys.argv[1]).namelist()}
ext = ('<extLst><ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}" '
       'xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main">'
       '<x14:dataValidations count="1" xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">'
       '<x14:dataValidation type="list" allowBlank="1"><x14:formula1><xm:f>Data!$A$1:$A$3</xm:f></x14:formula1>'
       '<xm:sqref>E1</xm:sqref></x14:dataValidation></x14:dataValidations></ext></extLst></worksheet>')
data['xl/worksheets/sheet1.xml'] = data['xl/worksheets/sheet1.xml'].decode().replace('</worksheet>', ext).encode()
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for n, d in data.items():
        z.writestr(n, d)
)py"), "OK");
    CXlsxWorkbook book;
    ASSERT_TRUE(book.Open(tpl)) << book.GetError();
    // Data was added second, so it is sheet 2.
    ASSERT_TRUE(book.SetSheetName(2, "My Data"));
    ASSERT_TRUE(book.SaveAs(dir.Path("out.xlsx"))) << book.GetError();
    // Every XML part except sharedStrings.xml and docProps/app.xml is searched, with display
    // attributes removed first. The lookbehind lets "My Data!" pass, while any bare or quoted
    // Data! reference fails.
    EXPECT_EQ(CheckWorkbook(dir.Path("out.xlsx"), R"py(
import zipfile, re
z = zipfile.ZipFile(sys.argv[1])
# no part names the old sheet any more (cell texts, a link's display text
# and the document properties' list of titles are no references)
for name in z.namelist():
    if name.endswith('.xml') and name not in ('xl/sharedStrings.xml', 'docProps/app.xml'):
        text = re.sub(r' display="[^"]*"', '', z.read(name).decode())
        eq((name, re.findall(r"(?<!My )Data'?!", text)), (name, []))
report = z.read('xl/worksheets/sheet1.xml').decode()
eq(re.findall(r'<formula1>(.*?)</formula1>', report), ["'My Data'!$A$1:$A$3", "'My Data'!$B$1"])
eq(re.findall(r'<formula2>(.*?)</formula2>', report), ["'My Data'!$B$3"])
eq(re.findall(r'<formula>(.*?)</formula>', report), ["$B1&gt;'My Data'!$B$1"])
eq(re.findall(r'location="(.*?)"', report), ["'My Data'!A1"])
eq(re.findall(r'<cfvo type="formula" val="(.*?)"', report), ["'My Data'!$B$1"])
eq(re.findall(r'<xm:f>(.*?)</xm:f>', report), ["'My Data'!$A$1:$A$3"])
chart = z.read('xl/charts/chart1.xml').decode()
eq(re.findall(r'<c:f>(.*?)</c:f>', chart), ["'My Data'!$B$1", "'My Data'!$A$1:$A$3", "'My Data'!$B$1:$B$3"])
names = {d.name: d.attr_text for d in wb.defined_names.definedName}
eq(names['Colours'], "'My Data'!$A$1:$A$3")
book = z.read('xl/workbook.xml').decode()
eq(re.findall(r'<definedName name="_xlnm.(\w+)"[^>]*>(.*?)</definedName>', book),
   [('_FilterDatabase', "'My Data'!$A$1:$B$3"), ('Print_Area', "'My Data'!$A$1:$B$3")])
eq(wb['Report']['A4'].value, "=SUM('My Data'!B1:B3)")
)py"), "OK");
}

TEST(XlsxSheetName, RenameReachesBothEndsOfASheetRange)
{
    // Ranges of sheets as Excel writes them (the whole range quoted when a
    // name needs quotes) and as LibreOffice does (each name quoted), in
    // cells, a defined name, a validation and a conditional format.
    struct {
        // Each case pairs a formula in Report with the text it must have after Data, Other and
        // Last One become My Data, Other2 and Final. For example, "SUM(Mid:'Last One'!A1)" loses
        // its quotes because Final needs none; DataX and the external [1] range stay as they are;
        // and a string literal keeps "Data:Other!A1".
        const char* m_formula;
        const char* m_renamed;
    } cases[] = {
        { "SUM(Data:Other!A1)", "SUM('My Data:Other2'!A1)" },
        { "SUM(Mid:Data!A1:B2)", "SUM('Mid:My Data'!A1:B2)" },
        { "SUM('Data:Other'!A1)", "SUM('My Data:Other2'!A1)" },
        { "SUM(Mid:'Last One'!A1)", "SUM(Mid:Final!A1)" },
        { "SUM('Last One':Mid!A1)", "SUM(Final:Mid!A1)" },
        { "SUM('Mid:Last One'!A1)", "SUM(Mid:Final!A1)" },
        { "SUM('Data':'Other'!A1)", "SUM('My Data':Other2!A1)" },
        { "SUM(Mid:Other!A1)", "SUM(Mid:Other2!A1)" },
        { "SUM(Data:Data!A1)", "SUM('My Data:My Data'!A1)" },
        { "SUM(DataX:Other!A1)", "SUM(DataX:Other2!A1)" },
        { "SUM([1]Data:Other!A1)", "SUM([1]Data:Other!A1)" },
        { "\"Data:Other!A1\"&Data!A1", "\"Data:Other!A1\"&'My Data'!A1" },
        { "SUM(A1:Data!B1)", "SUM(A1:'My Data'!B1)" },
    };
    CTempDir dir;
    // The formulas become a Python list literal. Each gets a leading "=", and its apostrophes are
    // escaped so it fits in a single-quoted Python string.
    std::string formulas = "formulas = [";
    for (const auto& c : cases) {
        formulas += "'=";
        for (const char* p = c.m_formula; *p; ++p)
            formulas += *p == '\'' ? std::string("\\'") : std::string(1, *p);
        formulas += "', ";
    }
    // Sheets are created as Data, Mid, Other, Last One and Report, so Report is sheet 5 with the
    // part sheet5.xml. The validation and the conditional format there span sheets as well.
    ASSERT_EQ(MakeWithPython(dir.Path("t.xlsx"), formulas + R"py(]
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.formatting.rule import FormulaRule
wb = openpyxl.Workbook(); wb.active.title = 'Data'
for name in ('Mid', 'Other', 'Last One'):
    wb.create_sheet(name)
report = wb.create_sheet('Report')
for row, f in enumerate(formulas, 1):
    report.cell(row=row, column=1).value = f
wb.defined_names.append(DefinedName('span', attr_text='Data:Other!$A$1'))
dv = DataValidation(type='decimal', operator='lessThan', formula1='SUM(Data:Other!$A$1)')
dv.add('B1'); report.add_data_validation(dv)
report.conditional_formatting.add('C1', FormulaRule(formula=["SUM('Data:Mid'!$A$1)>0"]))
wb.save(sys.argv[1]))py"), "OK");
    CXlsxWorkbook book;
    ASSERT_TRUE(book.Open(dir.Path("t.xlsx"))) << book.GetError();
    // Indices 1, 3 and 4 are Data, Other and Last One, while Mid, sheet 2, keeps its name.
    ASSERT_TRUE(book.SetSheetName(1, "My Data"));
    ASSERT_TRUE(book.SetSheetName(3, "Other2"));
    ASSERT_TRUE(book.SetSheetName(4, "Final"));
    CXlsxSheet* report = book.GetSheet("Report");
    // Case i sits in row i + 1, column 1, matching enumerate(formulas, 1) in the script.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(report->GetFormula(static_cast<int>(i) + 1, 1), cases[i].m_renamed) << cases[i].m_formula;
    ASSERT_TRUE(book.SaveAs(dir.Path("out.xlsx"))) << book.GetError();
    // The renamed range must also reach the defined name, the validation's formula1 and the
    // conditional format's formula.
    EXPECT_EQ(CheckWorkbook(dir.Path("out.xlsx"), R"py(
import re, zipfile
eq({d.name: d.attr_text for d in wb.defined_names.definedName}['span'], "'My Data:Other2'!$A$1")
sheet = zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet5.xml').decode()
eq(re.findall(r'<formula1>(.*?)</formula1>', sheet), ["SUM('My Data:Other2'!$A$1)"])
eq(re.findall(r'<formula>(.*?)</formula>', sheet), ["SUM('My Data:Mid'!$A$1)&gt;0"])
)py"), "OK");
}
