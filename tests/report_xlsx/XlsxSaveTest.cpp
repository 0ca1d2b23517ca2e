// Saving: parts the layer does not understand survive byte for byte, the
// destination is replaced only by a complete file.
#include "CXlsxWorkbook.h"
#include "XlsxTestUtil.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <filesystem>

namespace {

// A template with what report designers put in: a chart, an image, a
// comment, defined names, print settings, a hyperlink, data validation.
bool MakeRichTemplate(const CTempDir& dir, const std::string& path)
{
    // worksheet_insert_image reads the picture from a file, so a small PNG is written first. The
    // script can use sys.argv because RunPython puts "import sys, openpyxl" in front of it.
    std::string png = dir.Path("dot.png");
    if (MakeWithPython(png, R"(
import base64
open(sys.argv[1], 'wb').write(base64.b64decode('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg=='))
)") != "OK")
        return false;
    // libxlsxwriter counts rows and columns from zero, so (0, 0) is A1. The layer under test
    // counts from one, which is why the later edit at (2, 2) lands on B2.
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Report");
    lxw_worksheet* other = workbook_add_worksheet(wb, "Other");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    worksheet_write_string(ws, 0, 0, "Title {title}", bold);
    // Rows 1 to 5 of column 1 become B2:B6, holding 10, 20, 30, 40 and 50. The test later expects
    // B3 to still be 20 after B2 is edited.
    for (int r = 1; r <= 5; ++r)
        worksheet_write_number(ws, static_cast<lxw_row_t>(r), 1, r * 10, nullptr);
    worksheet_write_formula(ws, 6, 1, "=SUM(B2:B6)", nullptr);
    // The comment on A1 gives the sheet a legacyDrawing element, and the image and chart below
    // give it a drawing element. The saved sheet is checked for both.
    worksheet_write_comment(ws, 0, 0, "a note");
    worksheet_write_url(ws, 8, 0, "https://example.com/", nullptr);
    // The struct is zero-initialised, so every field not set here takes libxlsxwriter's default.
    lxw_data_validation dv = {};
    dv.validate = LXW_VALIDATION_TYPE_INTEGER;
    dv.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
    dv.minimum_number = 1;
    dv.maximum_number = 10;
    worksheet_data_validation_cell(ws, 9, 0, &dv);
    worksheet_insert_image(ws, 2, 4, png.c_str());
    lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_COLUMN);
    chart_add_series(chart, nullptr, "=Report!$B$2:$B$6");
    worksheet_insert_chart(ws, 10, 4, chart);
    worksheet_set_landscape(ws);
    worksheet_set_header(ws, "&CPage &P");
    // Repeating row 1 on each printed page is stored as a print-title defined name, which openpyxl
    // reads back as "$1:$1".
    worksheet_repeat_rows(ws, 0, 0);
    worksheet_print_area(ws, 0, 0, 20, 8);
    workbook_define_name(wb, "Values", "=Report!$B$2:$B$6");
    worksheet_write_string(other, 0, 0, "other sheet", nullptr);
    // workbook_close is the call that writes the file, so its status tells whether the template
    // exists at all.
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace

TEST(XlsxSave, KeepsEveryPartItDoesNotChange)
{
    CTempDir dir;
    std::string tpl = dir.Path("template.xlsx");
    ASSERT_TRUE(MakeRichTemplate(dir, tpl));
    CXlsxWorkbook book;
    ASSERT_TRUE(book.Open(tpl)) << book.GetError();
    CXlsxSheet* s = book.GetSheet("Report");
    // Coordinates are one-based here: row 2, column 2 is B2, whose 10 becomes 99, while B3 to B6
    // keep their values.
    ASSERT_TRUE(s->SetNumber(2, 2, 99));
    // Row 20 lies past every row the template has, so the layer must add a row as well as a cell.
    ASSERT_TRUE(s->SetString(20, 1, "added"));
    CXlsxStyleChange red;
    red.m_fontColor = "FFFF0000";
    // A style on the new cell is the reason styles.xml is allowed to differ from the template.
    ASSERT_TRUE(s->ApplyStyle(20, 1, red));
    // Only A1 holds the placeholder, so exactly one replacement is counted, and A1 must keep its
    // bold format.
    EXPECT_EQ(book.ReplaceText("{title}", "Q4"), 1);
    std::string out = dir.Path("out.xlsx");
    ASSERT_TRUE(book.SaveAs(out)) << book.GetError();
    // changed: the edited sheet, strings, styles, the workbook (recalculation)
    EXPECT_EQ(SameParts(tpl, out, "xl/worksheets/sheet1.xml,xl/sharedStrings.xml,xl/styles.xml,xl/workbook.xml"), "OK");
    // The SpreadsheetML schema fixes the order of dataValidations, hyperlinks, pageMargins and
    // drawing among a worksheet's children, so the rewritten sheet must keep both the elements and
    // their order. fullCalcOnLoad is the recalculation flag that explains why workbook.xml may
    // change.
    EXPECT_EQ(CheckWorkbook(out, R"(
import zipfile
z = zipfile.ZipFile(sys.argv[1])
sheet = z.read('xl/worksheets/sheet1.xml').decode()
for tag in ('<drawing ', '<legacyDrawing ', '<pageSetup ', '<headerFooter', '<hyperlinks>', '<dataValidations ', '<pageMargins '):
    eq(tag in sheet, True)
eq(sheet.index('<dataValidations') < sheet.index('<hyperlinks>') < sheet.index('<pageMargins') < sheet.index('<drawing '), True)
ws = wb['Report']
eq(ws['A1'].value, 'Title Q4')
eq(ws['A1'].font.b, True)
eq(ws['B2'].value, 99)
eq(ws['B3'].value, 20)
eq(ws['B7'].value, '=SUM(B2:B6)')
eq(ws['A20'].value, 'added')
eq(ws['A20'].font.color.rgb, 'FFFF0000')
eq(ws['A1'].comment.text.strip(), 'a note')
eq(ws['A9'].hyperlink.target, 'https://example.com/')
eq(ws.page_setup.orientation, 'landscape')
eq(wb.defined_names['Values'].attr_text, 'Report!$B$2:$B$6')
eq(ws.print_title_rows, '$1:$1')
eq(wb.calculation.fullCalcOnLoad, True)
eq(wb['Other']['A1'].value, 'other sheet')
)"), "OK");
}

// Opening, reading a cell and a ReplaceText that finds nothing leave the workbook unchanged, so
// SaveAs has to reproduce every part byte for byte.
TEST(XlsxSave, UnchangedWorkbookIsCopiedAsItIs)
{
    CTempDir dir;
    std::string tpl = dir.Path("template.xlsx");
    ASSERT_TRUE(MakeRichTemplate(dir, tpl));
    CXlsxWorkbook book;
    ASSERT_TRUE(book.Open(tpl));
    // GetSheet takes a one-based index and GetValue a one-based row and column, so this reads A1
    // of the Report sheet.
    EXPECT_EQ(book.GetSheet(1)->GetValue(1, 1).m_text, "Title {title}");
    EXPECT_EQ(book.ReplaceText("{absent}", "x"), 0);
    ASSERT_TRUE(book.SaveAs(dir.Path("copy.xlsx")));
    EXPECT_EQ(SameParts(tpl, dir.Path("copy.xlsx"), ""), "OK");
    // SameParts only looks for the first file's parts in the second, so calling it both ways
    // proves the two archives hold the same set of parts.
    EXPECT_EQ(SameParts(dir.Path("copy.xlsx"), tpl, ""), "OK"); // and nothing added
}

TEST(XlsxSave, DestinationIsReplacedOnlyByACompleteFile)
{
    CTempDir dir;
    CXlsxWorkbook book;
    ASSERT_TRUE(book.New());
    book.GetSheet(1)->SetString(1, 1, "v1");

    // over the opened file itself, twice
    std::string path = dir.Path("same.xlsx");
    ASSERT_TRUE(book.SaveAs(path));
    CXlsxWorkbook reopened;
    ASSERT_TRUE(reopened.Open(path));
    reopened.GetSheet(1)->SetString(2, 1, "v2");
    // This save and the next go over the very file reopened was read from. The final check needs
    // all three values, so each save must keep what the previous one wrote.
    ASSERT_TRUE(reopened.SaveAs(path)) << reopened.GetError();
    reopened.GetSheet(1)->SetString(3, 1, "v3");
    ASSERT_TRUE(reopened.SaveAs(path)) << reopened.GetError();
    EXPECT_EQ(CheckWorkbook(path, R"(
ws = wb.active
eq([ws['A1'].value, ws['A2'].value, ws['A3'].value], ['v1', 'v2', 'v3'])
)"), "OK");

    // a ".xls" name gets .xlsx content
    ASSERT_TRUE(book.SaveAs(dir.Path("report.xls")));
    // Every zip archive, and so every .xlsx, starts with the local file header signature "PK".
    EXPECT_EQ(ReadFile(dir.Path("report.xls")).substr(0, 2), "PK");
    // openpyxl refuses a .xls name, so the content is checked through a copy named .xlsx.
    std::filesystem::copy_file(dir.Path("report.xls"), dir.Path("report-copy.xlsx"));
    EXPECT_EQ(CheckWorkbook(dir.Path("report-copy.xlsx"), "eq(wb.active['A1'].value, 'v1')\n"), "OK");

    // failures leave nothing behind and the old destination as it was
    std::filesystem::create_directories(dir.Path("busy/inside"));
    // A non-empty folder at the destination must make the save fail, and the error must name the
    // path.
    EXPECT_FALSE(book.SaveAs(dir.Path("busy")));          // a folder is in the way
    EXPECT_NE(book.GetError().find("busy"), std::string::npos) << book.GetError();
    EXPECT_FALSE(book.SaveAs(dir.Path("nofolder/x.xlsx")));
    EXPECT_NE(book.GetError().find("nofolder"), std::string::npos) << book.GetError();
    EXPECT_FALSE(book.SaveAs(dir.Path("")));
    // Listing the temp folder after the failures shows that no failed save left a temporary or
    // partial file behind.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Root()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{ "busy", "report-copy.xlsx", "report.xls", "same.xlsx" }));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("busy/inside")));
}

TEST(XlsxSave, WrittenPartsAreDeflatedWithTheirChecksumsAndLevel)
{
    // Every part the layer writes is deflated with a CRC that matches its
    // bytes (zipfile checks it while reading); a higher level gives a smaller
    // file of the same cells; a sheet left without cells saves as well.
    CTempDir dir;
    // Both files get the same 3000 rows, so only the compression level (1 against 9) can explain a
    // difference in size.
    std::string paths[2] = { dir.Path("fast.xlsx"), dir.Path("small.xlsx") };
    int levels[2] = { 1, 9 };
    for (int i = 0; i < 2; ++i) {
        CXlsxWorkbook book;
        ASSERT_TRUE(book.New());
        book.SetCompressionLevel(levels[i]);
        CXlsxSheet* s = book.GetSheet(1);
        // The strings repeat in 251 variants, which gives deflate something to gain at level 9.
        // The last row holds 3000 * 0.25 = 750 and "item 239 of the list", because 3000 % 251 =
        // 239.
        for (int r = 1; r <= 3000; ++r) {
            s->SetNumber(r, 1, r * 0.25);
            s->SetString(r, 2, "item " + std::to_string(r % 251) + " of the list");
        }
        ASSERT_TRUE(book.SaveAs(paths[i])) << book.GetError();
    }
    EXPECT_LT(std::filesystem::file_size(paths[1]), std::filesystem::file_size(paths[0]));
    // testzip returns None only when every member's CRC matches its data, and the set of compress
    // types must be deflate alone.
    for (const std::string& path : paths)
        EXPECT_EQ(CheckWorkbook(path, R"(
import zipfile
z = zipfile.ZipFile(sys.argv[1])
eq(z.testzip(), None)
eq(sorted(set(i.compress_type for i in z.infolist())), [zipfile.ZIP_DEFLATED])
ws = wb.active
eq(ws['A3000'].value, 750)
eq(ws['B3000'].value, 'item 239 of the list')
)"), "OK");

    // a workbook whose only sheet lost its cells
    CXlsxWorkbook book;
    // The level-1 file is reopened and every cell is cleared, leaving its only sheet with no
    // cells.
    ASSERT_TRUE(book.Open(paths[0]));
    for (int r = 1; r <= 3000; ++r) {
        book.GetSheet(1)->ClearCell(r, 1);
        book.GetSheet(1)->ClearCell(r, 2);
    }
    ASSERT_TRUE(book.SaveAs(dir.Path("empty.xlsx"))) << book.GetError();
    // openpyxl reports max_row as 1 for a sheet without cells.
    EXPECT_EQ(CheckWorkbook(dir.Path("empty.xlsx"), R"(
import zipfile
eq(zipfile.ZipFile(sys.argv[1]).testzip(), None)
eq(wb.active.max_row, 1)
eq(wb.active['A1'].value, None)
)"), "OK");
}

TEST(XlsxSave, TheWorkbookTypeFollowsTheDestinationsExtension)
{
    CTempDir dir;
    std::string tpl = dir.Path("template.xltx");
    // Setting wb.template makes openpyxl write the template content type, matching the .xltx name.
    ASSERT_EQ("OK", MakeWithPython(tpl, R"(
wb = openpyxl.Workbook(); wb.active['A1'] = 'x'; wb.template = True; wb.save(sys.argv[1])
)"));
    CXlsxWorkbook book;
    ASSERT_TRUE(book.Open(tpl)) << book.GetError();
    // A template saved as .xlsx is a workbook (Excel refuses the template
    // type under that name); saved as .xltx it stays a template; other
    // names keep the type the workbook has.
    struct SCase {
        const char* m_name;
        const char* m_type;
    } cases[] = {
        { "out.xlsx", "spreadsheetml.sheet.main+xml" },
        { "again.xltx", "spreadsheetml.template.main+xml" },
        { "UPPER.XLSX", "spreadsheetml.sheet.main+xml" },
        { "other.zip", "spreadsheetml.sheet.main+xml" },
    };
    // The cases run in order on one opened book. "UPPER.XLSX" expects the workbook type, so the
    // extension is compared without regard to case.
    for (const SCase& c : cases) {
        ASSERT_TRUE(book.SaveAs(dir.Path(c.m_name))) << book.GetError();
        std::string output;
        // The script prints the content type registered for /xl/workbook.xml. If that override is
        // missing, group() is called on None, and the non-zero exit fails the assertion with the
        // traceback in output.
        ASSERT_EQ(0, RunPython(R"py(
import re, zipfile
types = zipfile.ZipFile(sys.argv[1]).read('[Content_Types].xml').decode()
print(re.search(r'PartName="/xl/workbook.xml" ContentType="([^"]+)"', types).group(1))
)py", "'" + dir.Path(c.m_name) + "'", output))
            << output;
        // Only the tail is compared, because the full type carries the
        // "application/vnd.openxmlformats-officedocument." prefix.
        EXPECT_NE(std::string::npos, output.find(c.m_type)) << c.m_name << ": " << output;
    }
    EXPECT_EQ("OK", CheckWorkbook(dir.Path("out.xlsx"), "eq(wb.active['A1'].value, 'x')"));
}

TEST(XlsxSave, ChangedCellsDropTheStoredResultOfEveryFormula)
{
    // Templates carry the results their formulas had while the template was
    // empty; once cells change, no sheet may keep one, or a reader that does
    // not recalculate shows them.
    CTempDir dir;
    std::string tpl = dir.Path("template.xlsx");
    {
        lxw_workbook* wb = workbook_new(tpl.c_str());
        lxw_worksheet* data = workbook_add_worksheet(wb, "Data");
        lxw_worksheet* totals = workbook_add_worksheet(wb, "Totals");
        lxw_worksheet* plain = workbook_add_worksheet(wb, "Plain");
        // The _num and _str variants store a cached result with each formula (0 and "empty"), as a
        // template made before any data would.
        worksheet_write_formula_num(data, 0, 1, "=SUM(A2:A10)", nullptr, 0);
        worksheet_write_formula_num(data, 1, 1, "=COUNTA(A2:A10)", nullptr, 0);
        worksheet_write_formula_str(data, 2, 1, "=IF(A2=\"\",\"empty\",\"filled\")", nullptr, "empty");
        worksheet_write_formula_num(totals, 0, 0, "=Data!B1*2", nullptr, 0);
        worksheet_write_string(plain, 0, 0, "no formulas", nullptr);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    CXlsxWorkbook book;
    ASSERT_TRUE(book.Open(tpl)) << book.GetError();
    CXlsxSheet* s = book.GetSheet("Data");
    // B3 is row 3, column 2 in one-based terms, and its cached "empty" is what a reader gets
    // before the save.
    EXPECT_EQ(s->GetValue(3, 2).m_text, "empty"); // read while the run lasts
    // Writes 1, 2 and 3 into A2:A4, so A4 is expected to be 3.
    for (int r = 2; r <= 4; ++r)
        ASSERT_TRUE(s->SetNumber(r, 1, r - 1));
    std::string out = dir.Path("out.xlsx");
    ASSERT_TRUE(book.SaveAs(out)) << book.GetError();
    // The Plain sheet has no formulas and is left out of the exception list, so it must stay
    // byte-identical. Totals (sheet2) has no edited cell but must still lose its cached result.
    EXPECT_EQ(SameParts(tpl, out, "xl/worksheets/sheet1.xml,xl/worksheets/sheet2.xml,xl/workbook.xml"), "OK");
    // The regex takes each c element, whether empty or not. A formula cell that still has a v
    // child or a t attribute carries a stored result or its type.
    EXPECT_EQ(CheckWorkbook(out, R"(
import zipfile, re
z = zipfile.ZipFile(sys.argv[1])
for part in ('xl/worksheets/sheet1.xml', 'xl/worksheets/sheet2.xml'):
    cells = re.findall(r'<c [^>]*?(?:/>|>.*?</c>)', z.read(part).decode())
    formulas = [c for c in cells if '<f>' in c]
    eq(len(formulas) > 0, True)
    eq([c for c in formulas if '<v>' in c or ' t="' in c], [])
eq(wb['Data']['B1'].value, '=SUM(A2:A10)')
eq(wb['Totals']['A1'].value, '=Data!B1*2')
eq(wb['Data']['A4'].value, 3)
)"), "OK");
}
