// The names a formula binds itself (LET's names, LAMBDA's parameters)
// while its reader is inside the call that binds them. A lookup ignores
// case and costs the same however many names are bound.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CXlsxFormulaScope
{
public:
    // A mark to close back to when the binding call ends.
    size_t Mark() const { return m_order.size(); }
    void Bind(std::string_view name);
    // Unbinds what was bound since mark.
    void Close(size_t mark);
    bool IsBound(std::string_view name) const;

private:
    std::unordered_map<std::string, int> m_count; // folded name: how many calls bind it now
    std::vector<std::string> m_order;             // folded names in binding order
};
