// Typing texts that begin with "=" into a template: formulas that name
// defined names, sheets, tables and cells, and names LET binds, and
// database texts that are no formula. Each name is looked up in the
// workbook or among the names the formula binds, so the time per cell must
// neither grow with the cells typed nor with the names, sheets and tables
// the workbook has, and the time per name bound not with the names a LET
// binds.
//
// bench_report_xlsx_typing [rows]   (100000 by default)
#include "CXlsxWorkbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 12;
constexpr int kCycle = 1000; // rows of distinct texts, typed over and over

struct SShape {
    int m_names, m_sheets, m_tables;
};

bool MakeTemplate(const std::string& path, const SShape& shape)
{
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* main = workbook_add_worksheet(wb, "Main");
    worksheet_write_string(main, 0, 0, "Report", nullptr);
    for (int s = 0; s < shape.m_sheets; ++s) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, ("S" + std::to_string(s)).c_str());
        worksheet_write_number(ws, 0, 0, s, nullptr);
    }
    for (int n = 0; n < shape.m_names; ++n)
        workbook_define_name(wb, ("name_" + std::to_string(n)).c_str(), "=S0!$A$1");
    lxw_worksheet* tables = workbook_add_worksheet(wb, "Tables");
    for (int t = 0; t < shape.m_tables; ++t) {
        std::string name = "Table_" + std::to_string(t);
        lxw_table_options options = {};
        options.name = const_cast<char*>(name.c_str());
        const lxw_col_t column = static_cast<lxw_col_t>(t * 2);
        worksheet_add_table(tables, 0, column, 3, column + 1, &options);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Row r of texts: 7 formulas, 5 texts that stay text.
std::vector<std::string> Texts(int r, const SShape& shape)
{
    const std::string name = "name_" + std::to_string(r % shape.m_names);
    const std::string sheet = "S" + std::to_string(r % shape.m_sheets);
    const std::string table = "Table_" + std::to_string(r % shape.m_tables);
    return { "=" + name + "*2",
             "=SUM(" + sheet + "!A1:B2)",
             "=SUM(" + table + "[Column1])",
             "=IF(A" + std::to_string(r + 1) + ">0,\"yes\",\"no\")",
             "=" + name + "+" + sheet + "!$A$1",
             "=ROWS(" + table + ")",
             "=LET(x," + name + ",MAP(A1:C1,LAMBDA(v,v*x)))",
             "= see above",
             "=TODO",
             "=→ 下一步",
             "=SUM(A1:A3) 合计",
             "=A1 is wrong" };
}

// One LET binding count names, each bound to the first and the one before.
std::string ChainedLet(int count)
{
    std::string text = "=LET(v_0,1";
    for (int i = 1; i < count; ++i)
        text += ",v_" + std::to_string(i) + ",v_0+v_" + std::to_string(i - 1);
    return text + ",v_0+v_" + std::to_string(count - 1) + ")";
}

// The best of three runs of type on the first sheet of the template, in
// seconds; -1 when it fails.
template <typename F>
double BestOfThree(const std::string& path, F type)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        CXlsxWorkbook book;
        if (!book.Open(path))
            return -1;
        CXlsxSheet* s = book.GetSheet(1);
        const auto start = std::chrono::steady_clock::now();
        if (!type(*s))
            return -1;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Seconds per name bound typing cells LETs that bind count names each.
double PerBinding(const std::string& path, int count, int cells)
{
    const std::string text = ChainedLet(count);
    const double took = BestOfThree(path, [&](CXlsxSheet& s) {
        for (int r = 0; r < cells; ++r)
            if (!s.SetInput(r + 2, 1, text) || s.GetFormula(r + 2, 1).empty())
                return false;
        return true;
    });
    return took / (static_cast<double>(cells) * count);
}

// Seconds per cell typing rows x kColumns texts.
double PerCell(const std::string& path, const SShape& shape, int rows)
{
    std::vector<std::vector<std::string>> texts;
    for (int r = 0; r < kCycle; ++r)
        texts.push_back(Texts(r, shape));
    const double took = BestOfThree(path, [&](CXlsxSheet& s) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < kColumns; ++c)
                if (!s.SetInput(r + 2, c + 1, texts[static_cast<size_t>(r % kCycle)][static_cast<size_t>(c)]))
                    return false;
        return true;
    });
    return took / (static_cast<double>(rows) * kColumns);
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    char pattern[] = "/tmp/zxlsx-typing-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string dir = pattern;
    const SShape few = { 10, 3, 2 }, many = { 20000, 200, 200 };
    const std::string fewPath = dir + "/few.xlsx", manyPath = dir + "/many.xlsx";
    if (!MakeTemplate(fewPath, few) || !MakeTemplate(manyPath, many))
        return 1;

    const double small = PerCell(fewPath, few, rows / 10);
    const double large = PerCell(fewPath, few, rows);
    const double named = PerCell(manyPath, many, rows / 10);
    // Excel binds up to 126 names in one LET
    const int fewBound = 12, manyBound = 120;
    const double shortLet = PerBinding(fewPath, fewBound, rows / 5);
    const double longLet = PerBinding(fewPath, manyBound, rows / 50);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (small <= 0 || large <= 0 || named <= 0 || shortLet <= 0 || longLet <= 0) {
        std::printf("typing failed\n");
        return 1;
    }
    std::printf("typing \"=\" texts, %d columns\n", kColumns);
    std::printf("  %-52s %7.3f us/cell\n", ("10 names, 3 sheets, 2 tables, " + std::to_string(rows / 10) + " rows").c_str(),
                small * 1e6);
    std::printf("  %-52s %7.3f us/cell\n", ("10 names, 3 sheets, 2 tables, " + std::to_string(rows) + " rows").c_str(),
                large * 1e6);
    std::printf("  %-52s %7.3f us/cell\n",
                ("20000 names, 200 sheets, 200 tables, " + std::to_string(rows / 10) + " rows").c_str(), named * 1e6);
    std::printf("typing LETs that bind many names\n");
    std::printf("  %-52s %7.3f us/name\n", ("LET of " + std::to_string(fewBound) + " names").c_str(), shortLet * 1e6);
    std::printf("  %-52s %7.3f us/name\n", ("LET of " + std::to_string(manyBound) + " names").c_str(), longLet * 1e6);
    std::printf("  per cell, 10x the rows:  %.2f (target <= 2)\n", large / small);
    std::printf("  per cell, 2000x the names: %.2f (target <= 2)\n", named / small);
    std::printf("  per name bound, 10x the names a LET binds: %.2f (target <= 2)\n", longLet / shortLet);
    return large <= 2 * small && named <= 2 * small && longLet <= 2 * shortLet ? 0 : 2;
}
