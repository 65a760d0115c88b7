/*
 * Keeps one number per list item, matched by position alone, so the caller must mirror each
 * insertion and removal of an item here.
 */
#include "platform/ui/ItemDataList.h"

#include <algorithm>

namespace plat {

void ItemDataList::Insert(int at) {
    if (at < 0)
        return;
    // With three values, an `at` of 10 becomes 3, which appends.
    size_t position = std::min(static_cast<size_t>(at), m_data.size());
    m_data.insert(m_data.begin() + static_cast<std::ptrdiff_t>(position), 0);
}

void ItemDataList::Erase(int index) {
    if (InRange(index))
        m_data.erase(m_data.begin() + index);
}

bool ItemDataList::Set(int index, uintptr_t data) {
    if (!InRange(index))
        return false;
    m_data[static_cast<size_t>(index)] = data;
    return true;
}

std::optional<uintptr_t> ItemDataList::Get(int index) const {
    if (!InRange(index))
        return std::nullopt;
    return m_data[static_cast<size_t>(index)];
}

}  // namespace plat
