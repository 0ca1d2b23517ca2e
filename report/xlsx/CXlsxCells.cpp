/*
 * Keeps one worksheet's cells as rows sorted by row number, each with its cells sorted by column,
 * and finds or adds them by binary search. Lookups start from m_lastRow, the row the last one
 * ended on, and additions past the last row or column skip the search, so a row-by-row fill stays
 * cheap. Pool texts and formula records sit in vectors, and cells and rows refer to them by index.
 */
#include "CXlsxCells.h"

#include <algorithm>

CXlsxCells::CXlsxCells()
{
    // Pool index 0 holds the empty text, so a row whose m_attrs is 0 has no raw attributes.
    m_pool.emplace_back();
}

const CXlsxRowData* CXlsxCells::FindRow(std::uint32_t row) const
{
    // The remembered row answers repeated lookups in one row without a search; m_lastRow is
    // mutable so this const lookup can update it.
    if (m_lastRow < m_rows.size() && m_rows[m_lastRow].m_row == row)
        return &m_rows[m_lastRow];
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), row,
                               [](const CXlsxRowData& r, std::uint32_t n) { return r.m_row < n; });
    if (it == m_rows.end() || it->m_row != row)
        return nullptr;
    m_lastRow = static_cast<size_t>(it - m_rows.begin());
    return &*it;
}

CXlsxRowData& CXlsxCells::GetRow(std::uint32_t row)
{
    if (m_lastRow < m_rows.size() && m_rows[m_lastRow].m_row == row)
        return m_rows[m_lastRow];
    if (m_rows.empty() || m_rows.back().m_row < row) {
        // A fill goes row by row with rows of one width: room for as many
        // cells as the row before saves growing each row step by step.
        size_t width = m_rows.empty() ? 0 : m_rows.back().m_cells.size();
        m_rows.emplace_back();
        m_rows.back().m_row = row;
        m_rows.back().m_cells.reserve(width);
        m_lastRow = m_rows.size() - 1;
        return m_rows.back();
    }
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), row,
                               [](const CXlsxRowData& r, std::uint32_t n) { return r.m_row < n; });
    if (it == m_rows.end() || it->m_row != row) {
        // Inserting in the middle shifts the later rows, so references or pointers to rows taken
        // before this call may no longer be valid.
        it = m_rows.emplace(it);
        it->m_row = row;
    }
    m_lastRow = static_cast<size_t>(it - m_rows.begin());
    return *it;
}

const CXlsxCell* CXlsxCells::Find(std::uint32_t row, std::uint32_t column) const
{
    const CXlsxRowData* r = FindRow(row);
    if (!r)
        return nullptr;
    auto it = std::lower_bound(r->m_cells.begin(), r->m_cells.end(), column,
                               [](const CXlsxCell& c, std::uint32_t n) { return c.m_column < n; });
    if (it == r->m_cells.end() || it->m_column != column)
        return nullptr;
    return &*it;
}

CXlsxCell& CXlsxCells::Get(std::uint32_t row, std::uint32_t column, bool& created)
{
    created = false;
    CXlsxRowData& r = GetRow(row);
    std::vector<CXlsxCell>& cells = r.m_cells;
    // Cells written left to right take this append path; created tells the caller it received a
    // fresh blank cell with style 0.
    if (cells.empty() || cells.back().m_column < column) {
        cells.emplace_back();
        cells.back().m_column = column;
        created = true;
        return cells.back();
    }
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const CXlsxCell& c, std::uint32_t n) { return c.m_column < n; });
    if (it == cells.end() || it->m_column != column) {
        it = cells.emplace(it);
        it->m_column = column;
        created = true;
    }
    return *it;
}

bool CXlsxCells::Erase(std::uint32_t row, std::uint32_t column)
{
    const CXlsxCell* c = Find(row, column);
    if (!c)
        return false;
    // Find only gives a const pointer. The row exists, so GetRow adds nothing and returns the same
    // row, and the pointer's offset from the row's data gives the position to erase.
    CXlsxRowData& r = GetRow(row);
    r.m_cells.erase(r.m_cells.begin() + (c - r.m_cells.data()));
    return true;
}

std::uint32_t CXlsxCells::AddPool(std::string text)
{
    m_pool.push_back(std::move(text));
    // The index of the new entry; the first AddPool after construction returns 1, because index 0
    // is the empty text.
    return static_cast<std::uint32_t>(m_pool.size() - 1);
}

std::uint32_t CXlsxCells::AddFormula(CXlsxFormula formula)
{
    m_formulas.push_back(std::move(formula));
    return static_cast<std::uint32_t>(m_formulas.size() - 1);
}

bool CXlsxCells::HasCachedResults() const
{
    // With no formula records the scan over every cell is skipped.
    if (m_formulas.empty())
        return false;
    for (const CXlsxRowData& r : m_rows)
        for (const CXlsxCell& c : r.m_cells)
            if (c.m_kind == CXlsxCell::Formula && c.m_cached != CXlsxCell::Blank)
                return true;
    return false;
}
