/*
 * Counts each folded name's current bindings and records them in order, so Close can undo exactly
 * what was bound since a Mark.
 */
#include "CXlsxFormulaScope.h"

#include "CXlsxUnicode.h"

void CXlsxFormulaScope::Bind(std::string_view name)
{
    std::string folded = XlsxUnicode::Fold(name);
    ++m_count[folded];
    m_order.push_back(std::move(folded));
}

void CXlsxFormulaScope::Close(size_t mark)
{
    for (; m_order.size() > mark; m_order.pop_back()) {
        auto it = m_count.find(m_order.back());
        if (--it->second == 0)
            m_count.erase(it);
    }
}

bool CXlsxFormulaScope::IsBound(std::string_view name) const
{
    // With nothing bound, it answers without folding the name.
    return !m_count.empty() && m_count.count(XlsxUnicode::Fold(name)) != 0;
}
