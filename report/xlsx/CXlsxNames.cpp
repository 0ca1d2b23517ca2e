/*
 * Keys every entry by its XlsxUnicode::Fold form, so differently cased spellings meet one entry:
 * sheets map to their index, names to the sorted sheets they belong to, tables to their folded
 * column sets.
 */
#include "CXlsxNames.h"

#include "CXlsxUnicode.h"

#include <algorithm>

void CXlsxNames::AddSheet(std::string_view name, int sheet)
{
    // emplace keeps an existing entry, so a later sheet folding to the same name leaves the
    // earlier index.
    m_sheets.emplace(XlsxUnicode::Fold(name), sheet);
}

void CXlsxNames::RenameSheet(std::string_view oldName, std::string_view newName)
{
    auto it = m_sheets.find(XlsxUnicode::Fold(oldName));
    if (it == m_sheets.end())
        return;
    // An unknown old name is ignored; the index moves to the new folded key.
    const int sheet = it->second;
    m_sheets.erase(it);
    AddSheet(newName, sheet);
}

void CXlsxNames::AddName(std::string_view name, int sheet)
{
    CSheets& sheets = m_names[XlsxUnicode::Fold(name)];
    // Kept sorted without duplicates, so 0, the workbook, comes first when present, which IsName
    // tests with front().
    auto at = std::lower_bound(sheets.begin(), sheets.end(), sheet);
    if (at == sheets.end() || *at != sheet)
        sheets.insert(at, sheet);
}

void CXlsxNames::AddTable(std::string_view name, const std::vector<std::string>& columns)
{
    // The entry is made even with no columns, so the table is known; adding it again merges
    // columns.
    std::unordered_set<std::string>& folded = m_tables[XlsxUnicode::Fold(name)];
    for (const std::string& column : columns)
        folded.insert(XlsxUnicode::Fold(column));
}

int CXlsxNames::FindSheet(std::string_view name) const
{
    auto it = m_sheets.find(XlsxUnicode::Fold(name));
    return it == m_sheets.end() ? 0 : it->second;
}

bool CXlsxNames::IsName(std::string_view name, int sheet) const
{
    auto it = m_names.find(XlsxUnicode::Fold(name));
    return it != m_names.end()
        && (it->second.front() == 0 || std::binary_search(it->second.begin(), it->second.end(), sheet));
}

bool CXlsxNames::IsNameOf(std::string_view name, int sheet) const
{
    auto it = m_names.find(XlsxUnicode::Fold(name));
    return it != m_names.end() && std::binary_search(it->second.begin(), it->second.end(), sheet);
}

bool CXlsxNames::IsTable(std::string_view name) const
{
    return m_tables.count(XlsxUnicode::Fold(name)) != 0;
}

bool CXlsxNames::IsColumn(std::string_view table, std::string_view column) const
{
    auto it = m_tables.find(XlsxUnicode::Fold(table));
    return it != m_tables.end() && it->second.count(XlsxUnicode::Fold(column)) != 0;
}
