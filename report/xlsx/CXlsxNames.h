// What a formula typed into a cell may name in its workbook: the worksheets,
// the defined names (of the workbook, or of one sheet alone), the tables
// with their columns and the external workbooks. Every lookup ignores case, in any script, and costs
// the same however many names the workbook has.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CXlsxNames
{
public:
    void AddSheet(std::string_view name, int sheet); // sheet: the 1-based worksheet index
    void RenameSheet(std::string_view oldName, std::string_view newName);
    void AddName(std::string_view name, int sheet);  // sheet 0: of the whole workbook
    void AddTable(std::string_view name, const std::vector<std::string>& columns);
    void SetExternalCount(unsigned long count) { m_externals = count; }

    int FindSheet(std::string_view name) const;      // its index, 0 when none
    // A name of the workbook or of sheet's own, as used on that sheet.
    bool IsName(std::string_view name, int sheet) const;
    // A name of sheet's own ("Sheet!Name" names no other).
    bool IsNameOf(std::string_view name, int sheet) const;
    bool IsTable(std::string_view name) const;
    bool IsColumn(std::string_view table, std::string_view column) const;
    // "[index]" names one of the workbook's external references.
    bool IsExternal(unsigned long index) const { return index >= 1 && index <= m_externals; }

private:
    // The sheets a name belongs to, 0 the workbook, in order.
    using CSheets = std::vector<int>;

    std::unordered_map<std::string, int> m_sheets;                          // by folded name
    std::unordered_map<std::string, CSheets> m_names;                       // by folded name
    std::unordered_map<std::string, std::unordered_set<std::string>> m_tables; // folded columns by table
    unsigned long m_externals = 0;
};
