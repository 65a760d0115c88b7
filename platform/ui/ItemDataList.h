#pragma once
// The value a program attaches to each item of a list or combo box, kept beside the items (the
// items themselves live in the window's state).
#include <cstdint>
#include <optional>
#include <vector>

namespace plat {

class ItemDataList {
public:
    // A 0 for an item inserted at `at` (past the end: at the end); nothing for a negative `at`.
    void Insert(int at);
    // Nothing for an index out of range.
    void Erase(int index);
    void Clear() { m_data.clear(); }
    // False for an index out of range.
    bool Set(int index, uintptr_t data);
    // Empty for an index out of range.
    std::optional<uintptr_t> Get(int index) const;

private:
    bool InRange(int index) const { return index >= 0 && static_cast<size_t>(index) < m_data.size(); }
    std::vector<uintptr_t> m_data;
};

}  // namespace plat
