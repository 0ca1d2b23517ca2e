// A text that begins with "=" is typed as a formula only when the formula
// grammar takes it and each name in it names something of the workbook: a
// function called with parentheses, a defined name, a table, a sheet or a
// cell; or a name LET or LAMBDA binds, within that call. Read back through
// the layer, from the saved file and as LibreOffice headless shows it.
#include "CXlsxWorkbook.h"
#include "OfficeConvert.h"
#include "XlsxTestUtil.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <vector>

namespace {

// Sheets Main, Data, My Data, Other, A→B and T (table Table1 with the
// columns Amount and Note); names of the whole workbook in several scripts,
// "loc" of sheet Data alone; the external workbook [1].
std::string MakeNamedTemplate(const std::string& path)
{
    return MakeWithPython(path, R"(
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.table import Table
wb = openpyxl.Workbook(); wb.active.title = 'Main'
data = wb.create_sheet('Data'); data['A1'] = 5; data['A2'] = 7
wb.create_sheet('My Data')['A1'] = 2
wb.create_sheet('Other')['A1'] = 6
wb.create_sheet('A→B')['A1'] = 3
t = wb.create_sheet('T')
for row in (['Amount', 'Note'], [1, 'a'], [3, 'b']):
    t.append(row)
t.add_table(Table(displayName='Table1', ref='A1:B3'))
for name, ref in (('total', 'Data!$A$1'), ('保存失败', 'Data!$A$2'), ('小计', 'Data!$A$2'),
                  ('Cafe\u0301', 'Data!$A$1'), ('数量２', 'Data!$A$1'), ('Σ_1', 'Data!$A$1'),
                  ('x.y', 'Data!$A$1'), ('été', 'Data!$A$1'), ('a?b', 'Data!$A$1'), ('\\b', 'Data!$A$1')):
    wb.defined_names.append(DefinedName(name, attr_text=ref))
wb.defined_names.append(DefinedName('loc', attr_text='Data!$A$1', localSheetId=1))
)" + std::string(kPythonExternalLink) + "wb.save(sys.argv[1])");
}

// Sheets Main and T: tables Table1 (Item, Amount, Qty; four rows) and 销售表
// (three columns, five rows), the name TaxRate.
std::string MakeTableTemplate(const std::string& path)
{
    return MakeWithPython(path, R"(
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.table import Table
wb = openpyxl.Workbook(); wb.active.title = 'Main'
t = wb.create_sheet('T')
for row in (['Item', 'Amount', 'Qty'], ['a', 10, 1], ['b', 20, 2], ['c', 30, 3], ['d', 4, 1]):
    t.append(row)
t.add_table(Table(displayName='Table1', ref='A1:C5'))
for r, row in enumerate((['区域', '销售额', '月'], ['东', 1, '1月'], ['西', 2, '2月'], ['南', 3, '3月'],
                         ['北', 4, '4月'], ['中', 5, '5月'])):
    for c, value in enumerate(row):
        t.cell(row=r + 1, column=c + 5, value=value)
t.add_table(Table(displayName='销售表', ref='E1:G6'))
wb.defined_names.append(DefinedName('TaxRate', attr_text='T!$B$2'))
wb.save(sys.argv[1])
)");
}

struct SFormula {
    const char* m_text;
    const char* m_shown;            // what LibreOffice shows; null where it cannot compute it
    const char* m_stored = nullptr; // as the file stores it, where not as typed
};

// Database texts with symbols and punctuation where a name would stand.
const char* const kSymbolTexts[] = {
    "=→ 下一步", "=》下一步", "=【重要】", "=（中文括号）", "=“引号”", "=¥100", "=≤5", "=×", "=±1", "=，", "=A→B",
    "=A→B!A1", "=小计→", "=小计，数量２", "=\xcc\x81x", "=Data!A1→", "=1+·", "=SUM(Data!A1)…",
};
// Names of letters of any script, marks and digits after the first.
const SFormula kLetterFormulas[] = {
    { "=保存失败", "7" },   { "=小计+1", "8" },        { "=Cafe\xcc\x81", "5" },   { "=CAFE\xcc\x81*2", "10" },
    { "=数量２+1", "6" },   { "=Σ_1*2", "10" },        { "=σ_1", "5" },            { "=x.y", "5" },
    { "=ÉTÉ", "5" },        { "='A→B'!A1", "3" },      { "=SUM(小计,数量２)", "12" }, { "=a?b", nullptr },
    { "=\\b", nullptr },
};

// Texts the grammar takes whose names name nothing in the workbook.
const char* const kNothingTexts[] = {
    "= see above", "=TODO", "=见上", "=同上", "=OK", "=done", "=N/A", "=A1 is wrong", "=SUM(A1:A3) 合计", "=SUM",
    "=R1C1", "=Nosheet!A1", "=Data!total", "=loc", "=[Amount]", "=Table2[Amount]", "=XFE1", "=A1048577",
    "=Data!XFE1", "=Nosheet:Data!A1", "=Data:Nosheet!A1", "=total2", "=A1+TODO", "=IF(A1,yes,no)", "=-done",
    "='Nosheet'!A1", "=(OK)", "=TODO()+fix", "=Table1[Nocolumn]", "=SUM(Table1[[#Data],[Nocolumn]])",
    "=[2]Sheet1!A1", "=[0]!total", "=[x]Sheet1!A1",
};
// Formulas of numbers, operators, functions, defined names, tables, sheets
// and cells.
const SFormula kNamingFormulas[] = {
    { "=1", "1" },
    { "=2024-01-01", "2022" },
    { "=1+1", "2" },
    { "=total", "5" },
    { "=TOTAL*2", "10" },
    { "=Data!loc", "5" },
    { "=SUM(Table1[Amount])", "4" },
    { "=SUM(Table1[[#Data],[Amount]])", "4" },
    { "=SUM(table1[amount])", "4" },
    { "=COUNTA(Table1[[#All],[Amount]:[Note]])", "6" },
    { "=Data!A1*2", "10" },
    { "='My Data'!$A$1", "2" },
    { "=SUM(Data:Other!A1)", "13" },
    { "=TRUE", "TRUE" },
    { "=#N/A", "#N/A" },
    { "=SUM(Data!A:A)", "12" },
    { "=SUM(Data!1:2)", "12" },
    { "=SUM(Data!A1:A2 Data!A2:B2)", "7" },
    { "=_xlfn.STDEV.S(Data!A1:A2)^2", "2" },
    { "=PI()>3", "TRUE" },
    { "=ROWS(2:3)", "2" },
    { "=COLUMNS($A:$C)", "3" },
    { "=IF(Data!A1=5,\"yes\",)", "yes" },
    { "=-Data!A1%", "-5.00%" },
    { "=[1]Sheet1!$A$1", nullptr }, // a cell of the external workbook, which is not there
    { "='[1]Sheet 2'!A1:B2", nullptr },
    { "=[1]!Rate*2", nullptr },
    { "=NOSUCHFUNCTION(1)", nullptr },
    { "=_xlfn.LET(_xlpm.x,1,_xlpm.x+1)", nullptr },
};
// A table named by its bare name, in any case. LibreOffice takes the
// header row with it (Excel takes the data rows alone).
const SFormula kTableFormulas[] = {
    { "=ROWS(Table1)", "5" },       { "=SUM(Table1)", "71" },      { "=COUNTA(销售表)", "18" },
    { "=INDEX(Table1,1,2)", "Amount" }, { "=Table1", nullptr },     { "=ROWS(table1)", "5" },
    { "=SUM(TABLE1)*2", "142" },     { "=COUNTA(销售表,Table1)", "33" },
};
const char* const kTableTexts[] = { "=Table2", "=ROWS(Table2)", "=SUM(销售)", "=Table1 合计", "=Table1_" };

// Names a formula binds itself: LET's names and LAMBDA's parameters, also
// where a helper takes the LAMBDA; stored with the prefixes Excel writes.
// LibreOffice 7.4 computes none of them.
const SFormula kBoundFormulas[] = {
    { "=LET(x,1,x+1)", nullptr, "_xlfn.LET(_xlpm.x,1,_xlpm.x+1)" },
    { "=LET(a,F1,b,G1,a*b)", nullptr, "_xlfn.LET(_xlpm.a,F1,_xlpm.b,G1,_xlpm.a*_xlpm.b)" },
    { "=LET(总计,SUM(F1:H1),总计*2)", nullptr, "_xlfn.LET(_xlpm.总计,SUM(F1:H1),_xlpm.总计*2)" },
    { "=LET(rate,TaxRate,F1*rate)", nullptr, "_xlfn.LET(_xlpm.rate,TaxRate,F1*_xlpm.rate)" },
    { "=MAP(F1:H1,LAMBDA(v,v*2))", nullptr, "_xlfn.MAP(F1:H1,_xlfn.LAMBDA(_xlpm.v,_xlpm.v*2))" },
    { "=REDUCE(0,F1:H1,LAMBDA(acc,v,acc+v))", nullptr,
      "_xlfn.REDUCE(0,F1:H1,_xlfn.LAMBDA(_xlpm.acc,_xlpm.v,_xlpm.acc+_xlpm.v))" },
    { "=BYROW(A1:C3,LAMBDA(r,SUM(r)))", nullptr, "_xlfn.BYROW(A1:C3,_xlfn.LAMBDA(_xlpm.r,SUM(_xlpm.r)))" },
    { "=SCAN(0,F1:H1,LAMBDA(s,v,s+v))", nullptr, "_xlfn.SCAN(0,F1:H1,_xlfn.LAMBDA(_xlpm.s,_xlpm.v,_xlpm.s+_xlpm.v))" },
    { "=BYCOL(A1:C3,LAMBDA(col,MAX(col)))", nullptr, "_xlfn.BYCOL(A1:C3,_xlfn.LAMBDA(_xlpm.col,MAX(_xlpm.col)))" },
    { "=MAKEARRAY(2,2,LAMBDA(i,j,i*j))", nullptr, "_xlfn.MAKEARRAY(2,2,_xlfn.LAMBDA(_xlpm.i,_xlpm.j,_xlpm.i*_xlpm.j))" },
    { "=ISOMITTED(F1)", nullptr, "_xlfn.ISOMITTED(F1)" },
    { "=LET(x,1,LET(y,x+1,x*y))", nullptr, "_xlfn.LET(_xlpm.x,1,_xlfn.LET(_xlpm.y,_xlpm.x+1,_xlpm.x*_xlpm.y))" },
    { "=LET(f,LAMBDA(n,n*2),f(3))", nullptr, "_xlfn.LET(_xlpm.f,_xlfn.LAMBDA(_xlpm.n,_xlpm.n*2),_xlpm.f(3))" },
    { "=let( X , 2 , x*TaxRate )", nullptr, "_xlfn.let( _xlpm.X , 2 , _xlpm.x*TaxRate )" },
    { "=LET(TaxRate,2,TaxRate*3)", nullptr, "_xlfn.LET(_xlpm.TaxRate,2,_xlpm.TaxRate*3)" },
    { "=LET(x,1,x)", nullptr, "_xlfn.LET(_xlpm.x,1,_xlpm.x)" },
    { "=_xlfn.LET(x,1,x+1)", nullptr, "_xlfn.LET(_xlpm.x,1,_xlpm.x+1)" },
    { "=_xlfn.LET(_xlpm.x,1,_xlpm.x+1)", nullptr },
    { "=SUM(Table1)+LET(t,Table1,ROWS(t))", nullptr, "SUM(Table1)+_xlfn.LET(_xlpm.t,Table1,ROWS(_xlpm.t))" },
};
// A bound name names nothing outside the call that binds it, nor in the
// value it is bound to; LET needs a calculation, each a name that is no
// cell and holds no ".".
const char* const kBoundTexts[] = {
    "=x+1", "=LET(x,1,x)+x", "=LET(x,1,LET(y,2,y)+y)", "=MAP(F1:H1,LAMBDA(v,v*2))+v", "=LAMBDA(x,x)+x",
    "=LET(x,x+1,x)", "=LET(x,1,y)", "=LET(x,1)", "=LET(x,1,y,2)", "=LET(A1,1,A1)", "=LET(1,1,1)",
    "=LET(x.y,1,2)", "=LAMBDA(x,)", "=_xlpm.x+1", "=SUM(v)",
};

// On sheet Data, where its own name "loc" is known; below its numbers.
const SFormula kDataFormulas[] = { { "=loc", "5" }, { "=LOC*2", "10" } };
constexpr int kDataRow = 4, kDataColumn = 4;

class CTyped
{
public:
    explicit CTyped(std::string (*make)(const std::string&) = MakeNamedTemplate)
    {
        EXPECT_EQ(make(m_dir.Path("t.xlsx")), "OK");
        EXPECT_TRUE(m_book.Open(m_dir.Path("t.xlsx"))) << m_book.GetError();
    }

    CXlsxSheet* Sheet(const char* name) { return m_book.GetSheet(name); }

    // Typed into the column, and put into the next one by replacing a
    // placeholder.
    void Write(CXlsxSheet* s, int row, const std::string& text, int column = 1)
    {
        ASSERT_TRUE(s->SetInput(row, column, text)) << text << ": " << s->GetError();
        ASSERT_TRUE(s->SetString(row, column + 1, "[{v}]")) << s->GetError();
        ASSERT_TRUE(s->ReplaceInput(row, column + 1, "[{v}]", text)) << text << ": " << s->GetError();
    }

    void ExpectText(CXlsxSheet* s, int row, const std::string& text)
    {
        for (int column = 1; column <= 2; ++column) {
            EXPECT_EQ(s->GetFormula(row, column), "") << text;
            EXPECT_EQ(s->GetValue(row, column).m_text, text) << text;
        }
    }

    void ExpectFormula(CXlsxSheet* s, int row, const std::string& text, int column = 1, const char* stored = nullptr)
    {
        for (int c = column; c <= column + 1; ++c)
            EXPECT_EQ(s->GetFormula(row, c), stored ? stored : text.substr(1)) << text;
    }

    // The cells of the sheets as LibreOffice shows them, by sheet name.
    std::map<std::string, std::vector<std::vector<std::string>>> Shown()
    {
        std::map<std::string, std::vector<std::vector<std::string>>> shown;
        std::string out = m_dir.Path("out.xlsx");
        EXPECT_TRUE(m_book.SaveAs(out)) << m_book.GetError();
        std::map<std::string, std::string> sheets;
        const std::string failure = SheetsAsCsv(out, sheets);
        EXPECT_EQ(failure, "");
        for (const auto& s : sheets)
            shown[s.first] = ParseCsv(s.second);
        return shown;
    }

    CTempDir m_dir;
    CXlsxWorkbook m_book;
};

std::string At(const std::vector<std::vector<std::string>>& rows, int row, int column)
{
    const size_t r = static_cast<size_t>(row - 1), c = static_cast<size_t>(column - 1);
    return r < rows.size() && c < rows[r].size() ? rows[r][c] : "(none)";
}

// Writes texts and formulas into Main, one a row, and the formulas of
// Data where the template has that sheet; then checks what the layer and
// LibreOffice make of them.
template <size_t T, size_t F>
void CheckTyped(const char* const (&texts)[T], const SFormula (&formulas)[F], bool inLibreOffice,
                std::string (*make)(const std::string&) = MakeNamedTemplate)
{
    CTyped typed(make);
    CXlsxSheet* main = typed.Sheet("Main");
    CXlsxSheet* data = typed.Sheet("Data");
    const size_t dataFormulas = data ? std::size(kDataFormulas) : 0;
    ASSERT_TRUE(main);
    int row = 1;
    for (const char* t : texts)
        typed.Write(main, row++, t);
    for (const SFormula& f : formulas)
        typed.Write(main, row++, f.m_text);
    for (size_t i = 0; i < dataFormulas; ++i)
        typed.Write(data, static_cast<int>(i) + kDataRow, kDataFormulas[i].m_text, kDataColumn);
    row = 1;
    for (const char* t : texts)
        typed.ExpectText(main, row++, t);
    for (const SFormula& f : formulas)
        typed.ExpectFormula(main, row++, f.m_text, 1, f.m_stored);
    for (size_t i = 0; i < dataFormulas; ++i)
        typed.ExpectFormula(data, static_cast<int>(i) + kDataRow, kDataFormulas[i].m_text, kDataColumn);
    if (!inLibreOffice)
        return;

    ASSERT_EQ(LibreOfficeMissing(), "");
    auto shown = typed.Shown();
    row = 1;
    for (const char* t : texts) {
        for (int column = 1; column <= 2; ++column)
            EXPECT_EQ(At(shown["Main"], row, column), t) << "row " << row << " column " << column;
        ++row;
    }
    for (const SFormula& f : formulas) {
        for (int column = 1; f.m_shown && column <= 2; ++column)
            EXPECT_EQ(At(shown["Main"], row, column), f.m_shown) << f.m_text << ", column " << column;
        ++row;
    }
    for (size_t i = 0; i < dataFormulas; ++i)
        for (int column = kDataColumn; column <= kDataColumn + 1; ++column)
            EXPECT_EQ(At(shown["Data"], static_cast<int>(i) + kDataRow, column), kDataFormulas[i].m_shown)
                << kDataFormulas[i].m_text << ", column " << column;
}

} // namespace

TEST(XlsxFormulaNames, SymbolsAndPunctuationAreNoNameCharacters)
{
    CheckTyped(kSymbolTexts, kLetterFormulas, false);
}

TEST(XlsxFormulaNames, TextNamingNothingStaysText)
{
    CheckTyped(kNothingTexts, kNamingFormulas, false);
}

// Forms the file format stores under other names are no formulas as typed.
TEST(XlsxFormulaNames, NewestFormsAreText)
{
    const char* const texts[] = { "=A1#", "=Data!A1#", "=@A1:A10", "=@A1", "=LAMBDA(x,x*2)(3)", "=[@Amount]",
                                  "=Table1[@Amount]" };
    const SFormula formulas[] = {
        { "=_xlfn.ANCHORARRAY(A1)", nullptr },
        { "=_xlfn.SINGLE(A1:A10)", nullptr },
        { "=_xlfn.LAMBDA(_xlpm.x,_xlpm.x*2)", nullptr },
        { "=SUM(Table1[[#This Row],[Amount]])", nullptr },
    };
    CheckTyped(texts, formulas, false);
}

TEST(XlsxFormulaNamesInLibreOffice, SymbolsAndPunctuationShowAsText)
{
    CheckTyped(kSymbolTexts, kLetterFormulas, true);
}

TEST(XlsxFormulaNamesInLibreOffice, TextNamingNothingShowsAsText)
{
    CheckTyped(kNothingTexts, kNamingFormulas, true);
}

// A sheet renamed to a name with symbols is quoted where formulas name it.
TEST(XlsxFormulaNamesInLibreOffice, SheetRenamedToSymbolsIsQuoted)
{
    CTyped typed;
    CXlsxSheet* main = typed.Sheet("Main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(main->SetInput(1, 1, "=Other!A1*2")) << main->GetError();
    ASSERT_TRUE(main->SetInput(2, 1, "=SUM(Data!A1,Other!A1)")) << main->GetError();
    ASSERT_TRUE(typed.m_book.SetSheetName(typed.m_book.FindSheet("Other"), "下一步→")) << typed.m_book.GetError();
    ASSERT_TRUE(typed.m_book.SetSheetName(typed.m_book.FindSheet("Data"), "¥")) << typed.m_book.GetError();
    EXPECT_EQ(main->GetFormula(1, 1), "'下一步→'!A1*2");
    ASSERT_EQ(LibreOfficeMissing(), "");
    auto shown = typed.Shown();
    EXPECT_EQ(At(shown["Main"], 1, 1), "12");
    EXPECT_EQ(At(shown["Main"], 2, 1), "11");
    EXPECT_EQ(At(shown["¥"], 1, 1), "5");
}

TEST(XlsxFormulaNames, TableByItsBareNameIsAFormula)
{
    CheckTyped(kTableTexts, kTableFormulas, false, MakeTableTemplate);
}

TEST(XlsxFormulaNamesInLibreOffice, TableByItsBareNameComputes)
{
    CheckTyped(kTableTexts, kTableFormulas, true, MakeTableTemplate);
}

TEST(XlsxFormulaNames, NamesBoundInTheFormulaNameSomethingWithinIt)
{
    CheckTyped(kBoundTexts, kBoundFormulas, false, MakeTableTemplate);
}

// The file holds them as Excel writes them; LibreOffice shows the texts.
TEST(XlsxFormulaNamesInLibreOffice, NamesBoundInTheFormulaAreStoredAsExcelWritesThem)
{
    CheckTyped(kBoundTexts, kBoundFormulas, true, MakeTableTemplate);
    CTyped typed(MakeTableTemplate);
    CXlsxSheet* main = typed.Sheet("Main");
    ASSERT_TRUE(main);
    std::string expected = "stored = [";
    int row = 1;
    for (const SFormula& f : kBoundFormulas) {
        ASSERT_TRUE(main->SetInput(row++, 1, f.m_text)) << main->GetError();
        expected += PythonString(std::string("=") + (f.m_stored ? f.m_stored : f.m_text + 1)) + ", ";
    }
    ASSERT_TRUE(typed.m_book.SaveAs(typed.m_dir.Path("out.xlsx"))) << typed.m_book.GetError();
    EXPECT_EQ(CheckWorkbook(typed.m_dir.Path("out.xlsx"), expected + R"(]
ws = wb['Main']
for i, f in enumerate(stored):
    c = ws.cell(row=i + 1, column=1)
    eq((c.data_type, c.value), ('f', f))
)"), "OK");
}
