// What SetInput makes of a text, as Excel takes a typed value: a formula
// only when the text is one by the formula grammar and names what the
// workbook has, ISO dates as date serials with a date format, read back
// with openpyxl.
#include "CXlsxWorkbook.h"
#include "XlsxTestUtil.h"

#include <gtest/gtest.h>

#include <iterator>

// Each formula goes into column A and each text into column B of the same rows. A formula comes
// back from GetFormula without its leading "=", and a text comes back as a String value with no
// formula.
TEST(XlsxInput, TextBeginningWithEqualsIsAFormulaOnlyWhenWellFormed)
{
    // These formulas name only what the template below creates: the sheets Data, My Data, It's and
    // Sheet3, the names total and 保存失败, Table1 with its column Amount, and the external workbook
    // [1].
    const std::string formulas[] = {
        "=1+1", "=\"A\"&\"B\"", "=SUM(A1:A3)", "=\"=x\"", "=\"a\"\"b\"", "=-A1%", "=--A1", "=+A1^2",
        "=IF(A1>0,\"yes\",)", "=IF(,,)", "=PI()", "=(1)", "=((1+2)*3)/4", "=1.5E+3", "=.5", "=1.",
        "=A1<>B1", "=A1>=B1", "=A1<=B1", "=A1=B1", "=Data!A1*2", "='My Data'!$A$1:$B$2",
        "='It''s'!A1", "=Sheet1:Sheet3!A1", "=[1]Sheet1!$A$1", "={1,2;3,-4}", "={\"a\",TRUE,#N/A}",
        "=SUM(A:A,1:1)", "=SUM($A:$B)", "=SUM(A1:B2 B1:C3)", "=SUM((A1,B1))", "=TRUE", "=#N/A",
        "=#DIV/0!", "= 1 + 2 ", "=total", "=保存失败", "=_xlfn.STDEV.S(A1:A3)", "=Table1[Amount]",
        "=SUM(Table1[[#Data],[Amount]])", "=A1 B1", "=OFFSET(A1,1,1):B5", "=1\n+2",
    };
    // "=1" plus 4600 copies of "+1" gives 9202 characters, so 9201 follow the "=". That passes the
    // 8192 limit, although every part of it is grammatical.
    std::string longFormula = "=1"; // a formula but for Excel's limit of 8192 characters
    // Only the length keeps this text from being a formula.
    for (int i = 0; i < 4600; ++i)
        longFormula += "+1";
    // Each of these fails the grammar. Examples are unbalanced parentheses or quotes, a dangling
    // or doubled operator, an empty or malformed reference, an array with a cell or an empty item,
    // a space before "(", or the long text built above.
    const std::string texts[] = {
        "==> 保存失败", "=== crash ===", "=SUM(", "= ", "=SUM(1,2", "=SUM(1,2))", "=1+", "=(1", "=1)", "=()",
        "=\"open", "=1 2", "=\"a\" \"b\"", "=2abc", "=SUM(A1:)", "=:A1", "=+", "=*1", "=1,2", "={1,A1}", "={}",
        "={1,,2}", "='sheet", "='sheet'", "=A1!", "=Data!", "=#WHAT?", "=))", "=SUM (1)", "=1+*2", "=A1%%%B1",
        "=[1", "=a b c (", "= = 1", "=1;2", "=$A$$1", "=A$", "=''!A1", "=@A1", "=http://x", "=(A1,1)",
        "=1.2.3", "=5-", longFormula,
    };
    CTempDir dir;
    // the sheets, names, table and external workbook the formulas name
    ASSERT_EQ(MakeWithPython(dir.Path("t.xlsx"), R"(
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.table import Table
wb = openpyxl.Workbook(); wb.active.title = 'Sheet1'
for name in ('Data', 'My Data', "It's", 'Sheet3'):
    wb.create_sheet(name)
wb['Data'].append(['Amount']); wb['Data'].append([1])
wb['Data'].add_table(Table(displayName='Table1', ref='A1:A2'))
for name in ('total', '保存失败'):
    wb.defined_names.append(DefinedName(name, attr_text='Data!$A$2'))
)" + std::string(kPythonExternalLink) + "wb.save(sys.argv[1])"), "OK");
    CXlsxWorkbook book;
    ASSERT_TRUE(book.Open(dir.Path("t.xlsx"))) << book.GetError();
    // This is the sheet the Python check reads back as wb.active.
    CXlsxSheet* s = book.GetSheet(1);
    int row = 1;
    for (const std::string& f : formulas) {
        ASSERT_TRUE(s->SetInput(row, 1, f)) << f << ": " << s->GetError();
        // For example, "=1+1" is stored as "1+1".
        EXPECT_EQ(s->GetFormula(row, 1), f.substr(1)) << f;
        ++row;
    }
    row = 1;
    for (const std::string& t : texts) {
        // The texts share rows with the formulas but sit in column B, so every row holds one of
        // each where both lists reach.
        ASSERT_TRUE(s->SetInput(row, 2, t)) << t << ": " << s->GetError();
        EXPECT_EQ(s->GetFormula(row, 2), "") << t;
        EXPECT_EQ(s->GetValue(row, 2).m_type, CXlsxValue::String) << t;
        EXPECT_EQ(s->GetValue(row, 2).m_text, t) << t;
        ++row;
    }
    ASSERT_TRUE(book.SaveAs(dir.Path("out.xlsx"))) << book.GetError();
    // The texts become a Python list literal. The 9202-character text is written as a Python
    // expression so the script does not carry it in full.
    std::string expected = "texts = [";
    for (const std::string& t : texts)
        expected += t == longFormula ? "'=1' + '+1' * 4600, " : PythonString(t) + ", ";
    expected += "]\n";
    // Comparing the first 40 characters and the length checks the long text without printing it.
    // A4 holds "=\"=x\"", which openpyxl reads as the formula string '="=x"'.
    EXPECT_EQ(CheckWorkbook(dir.Path("out.xlsx"), expected + R"(
ws = wb.active
for i, t in enumerate(texts):
    c = ws.cell(row=i + 1, column=2)
    eq((c.value[:40], len(c.value), c.data_type), (t[:40], len(t), 's'))
eq(ws['A1'].data_type, 'f')
eq(ws['A4'].value, '="=x"')
)"), "OK");
}

TEST(XlsxInput, IsoDatesBecomeDateSerialsWithADateFormat)
{
    CTempDir dir;
    ASSERT_EQ(MakeWithPython(dir.Path("t.xlsx"), R"(
from openpyxl.styles import Font
wb = openpyxl.Workbook(); ws = wb.active
ws['B1'].number_format = 'dd/mm/yyyy'   # a date format of the cell's own: kept
ws['B2'].number_format = '0.00'         # would show the serial as a number: a date format
ws['B3'].number_format = '@'            # text: the text stays
ws['B4'].font = Font(bold=True)         # General: a date format beside the bold
ws['B5'].font = Font(bold=True)
wb.save(sys.argv[1]))"), "OK");
    // m_format is the number format the layer picks from the form typed. A date alone gets
    // yyyy-mm-dd, a time with seconds gets hh:mm:ss, and a time with minutes only gets hh:mm.
    struct SDate {
        const char* m_text;
        double m_serial;
        const char* m_format;
    } dates[] = {
        { "2008-02-02", 39480, "yyyy-mm-dd" },
        { "2008-02-02 09:07:00", 39480 + (9 * 3600 + 7 * 60) / 86400.0, "yyyy-mm-dd hh:mm:ss" },
        { "2008-02-02 09:07", 39480 + (9 * 3600 + 7 * 60) / 86400.0, "yyyy-mm-dd hh:mm" },
        { "2000-02-29", 36585, "yyyy-mm-dd" },
        { "1900-03-01", 61, "yyyy-mm-dd" },
        { "9999-12-31 23:59:59", 2958465 + 86399 / 86400.0, "yyyy-mm-dd hh:mm:ss" },
    };
    // Not a day, or a day the serials of Excel and LibreOffice disagree on
    // (before 1900-03-01), or not in the ISO form.
    const char* const texts[] = {
        "2008-02-30", "2007-02-29", "2100-02-29", "1900-02-29", "1900-02-28", "1900-01-01", "1899-12-31",
        "2008-13-01", "2008-00-10", "2008-02-00", "2008-2-2", "08-02-02", "2008/02/02", "2008-02-02T09:07:00",
        "2008-02-02 24:00", "2008-02-02 09:60", "2008-02-02 09:07:60", "2008-02-02 9:07", " 2008-02-02",
        "2008-02-02 ", "10000-01-01", "2008-02-02 09:07:00.5", "2008-02-02 09",
    };
    CXlsxWorkbook book;
    ASSERT_TRUE(book.Open(dir.Path("t.xlsx"))) << book.GetError();
    CXlsxSheet* s = book.GetSheet(1);
    for (size_t i = 0; i < std::size(dates); ++i) {
        const int row = static_cast<int>(i) + 1;
        ASSERT_TRUE(s->SetInput(row, 1, dates[i].m_text));
        EXPECT_EQ(s->GetValue(row, 1).m_type, CXlsxValue::Number) << dates[i].m_text;
        // The time of day is a fraction of a day that a double holds only approximately, hence the
        // 1e-9 tolerance.
        EXPECT_NEAR(s->GetValue(row, 1).m_number, dates[i].m_serial, 1e-9) << dates[i].m_text;
        EXPECT_EQ(s->GetStyle(row, 1).m_numberFormat, dates[i].m_format) << dates[i].m_text;
    }
    for (size_t i = 0; i < std::size(texts); ++i) {
        const int row = static_cast<int>(i) + 1;
        ASSERT_TRUE(s->SetInput(row, 3, texts[i]));
        EXPECT_EQ(s->GetValue(row, 3).m_type, CXlsxValue::String) << texts[i];
        // A rejected text keeps the General format, and no date format is applied to it.
        EXPECT_EQ(s->GetStyle(row, 3).m_numberFormat, "General") << texts[i];
    }
    // B1 to B5 carry the template's own styles. B1 keeps its date format, B2's 0.00 gives way to a
    // date format, B3's "@" keeps the text, and B4 and B5 keep bold beside a date format.
    for (int row = 1; row <= 5; ++row)
        ASSERT_TRUE(s->SetInput(row, 2, "2008-02-02"));
    // One date style per base style, however many cells take it.
    for (int row = 100; row < 1100; ++row)
        ASSERT_TRUE(s->SetInput(row, 4, row % 2 ? "2008-02-02" : "2008-02-02 09:07:00"));
    ASSERT_TRUE(book.SaveAs(dir.Path("out.xlsx"))) << book.GetError();
    // TEMPLATE lets the script count the template's cellXfs. The output may add four styles, and
    // no more, although 1000 cells in column D took dates. Those D cells use only the styles of A1
    // and A2, and B5 reuses B4's style.
    EXPECT_EQ(CheckWorkbook(dir.Path("out.xlsx"), "TEMPLATE = '" + dir.Path("t.xlsx") + "'\n" + R"py(
import datetime, zipfile, re
ws = wb.active
day = datetime.datetime(2008, 2, 2)
eq((ws['A1'].value, ws['A1'].number_format), (day, 'yyyy-mm-dd'))
eq((ws['A2'].value, ws['A2'].number_format), (datetime.datetime(2008, 2, 2, 9, 7), 'yyyy-mm-dd hh:mm:ss'))
eq(ws['A6'].value, datetime.datetime(9999, 12, 31, 23, 59, 59))
eq([ws.cell(row=r, column=3).data_type for r in range(1, 24)], ['s'] * 23)
eq(ws['C1'].value, '2008-02-30')
eq((ws['B1'].value, ws['B1'].number_format), (day, 'dd/mm/yyyy'))
eq((ws['B2'].value, ws['B2'].number_format), (day, 'yyyy-mm-dd'))
eq((ws['B3'].value, ws['B3'].number_format), ('2008-02-02', '@'))
eq((ws['B4'].value, ws['B4'].number_format, ws['B4'].font.b), (day, 'yyyy-mm-dd', True))
z = zipfile.ZipFile(sys.argv[1])
sheet = z.read('xl/worksheets/sheet1.xml').decode()
style = dict(re.findall(r'<c r="([A-Z]+[0-9]+)"(?: s="([0-9]+)")?', sheet))
eq(style['B5'], style['B4'])
eq(sorted(set(style['D%d' % r] for r in range(100, 1100))), sorted(set([style['A1'], style['A2']])))
count = lambda styles: int(re.search(r'<cellXfs count="([0-9]+)"', styles).group(1))
before = count(zipfile.ZipFile(TEMPLATE).read('xl/styles.xml').decode())
eq(count(z.read('xl/styles.xml').decode()) - before, 4)  # date, date-time, date and minutes, bold date
)py"), "OK");
}

// In a 1904 workbook the serial counts days from 1904-01-01. For example, 2008-02-02 is 39480 −
// 1462 = 38018.
TEST(XlsxInput, DatesOfA1904WorkbookCountFromItsEpoch)
{
    CTempDir dir;
    ASSERT_EQ(MakeWithPython(dir.Path("t.xlsx"), R"(
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb = openpyxl.Workbook(); wb.epoch = CALENDAR_MAC_1904; wb.active['A1'] = 'x'
wb.save(sys.argv[1]))"), "OK");
    CXlsxWorkbook book;
    ASSERT_TRUE(book.Open(dir.Path("t.xlsx"))) << book.GetError();
    CXlsxSheet* s = book.GetSheet(1);
    // 1904-01-02 12:00 is one day and a half after the epoch, giving 1.5. 1903-12-31 falls before
    // the epoch, so it stays text.
    ASSERT_TRUE(s->SetInput(1, 1, "2008-02-02"));
    ASSERT_TRUE(s->SetInput(2, 1, "1904-01-02 12:00"));
    ASSERT_TRUE(s->SetInput(3, 1, "1903-12-31"));
    EXPECT_EQ(s->GetValue(1, 1).m_number, 39480 - 1462);
    EXPECT_EQ(s->GetValue(2, 1).m_number, 1.5);
    EXPECT_EQ(s->GetValue(3, 1).m_text, "1903-12-31");
    ASSERT_TRUE(book.SaveAs(dir.Path("out.xlsx"))) << book.GetError();
    EXPECT_EQ(CheckWorkbook(dir.Path("out.xlsx"), R"(
import datetime
ws = wb.active
eq(ws['A1'].value, datetime.datetime(2008, 2, 2))
eq(ws['A2'].value, datetime.datetime(1904, 1, 2, 12, 0))
eq(ws['A3'].value, '1903-12-31')
)"), "OK");
}
