/*
 * Edits and searches the item texts in a WindowState. InsertItem and EraseItem also adjust the
 * selection index, so that it keeps naming the same item after the positions shift.
 */
#include "platform/ui/ListItems_p.h"

#include <cstring>
#include <strings.h>

#include "platform/ui/WinMessages.h"

namespace plat {

static_assert(LB_ERR == -1 && CB_ERR == -1, "the shared item functions answer -1 for no item");

int SortedItemPosition(const std::vector<CString>& items, const char* text) {
    int i = 0;
    // "<= 0" steps past equal items, so duplicates keep their order of arrival: "c" goes to 2
    // among "a", "C", "d".
    while (i < static_cast<int>(items.size()) && strcasecmp(items[static_cast<size_t>(i)], text) <= 0)
        ++i;
    return i;
}

int InsertItem(WindowState& s, int at, const char* text) {
    if (at > static_cast<int>(s.items.size()))
        return -1;
    s.items.insert(s.items.begin() + at, CString(text ? text : ""));
    // No selection is -1, which is below every valid `at` and so stays -1.
    if (s.selection >= at)
        ++s.selection;
    return at;
}

int EraseItem(WindowState& s, int index) {
    if (index < 0 || index >= static_cast<int>(s.items.size()))
        return -1;
    s.items.erase(s.items.begin() + index);
    if (s.selection == index)
        s.selection = -1;
    else if (s.selection > index)
        --s.selection;
    return static_cast<int>(s.items.size());
}

int ItemText(const WindowState& s, int index, CString& text) {
    if (index < 0 || index >= static_cast<int>(s.items.size()))
        return -1;
    text = s.items[static_cast<size_t>(index)];
    return text.GetLength();
}

int FindItem(const std::vector<CString>& items, int startAfter, const char* text, bool exact) {
    int n = static_cast<int>(items.size());
    size_t length = std::strlen(text ? text : "");
    for (int k = 1; k <= n; ++k) {
        // Visits startAfter itself last. With three items and startAfter 2 the order is 0, 1, 2;
        // startAfter -1 starts at 0.
        int i = ((startAfter + k) % n + n) % n;
        const CString& item = items[static_cast<size_t>(i)];
        bool hit = exact ? strcasecmp(item, text) == 0 : strncasecmp(item, text, length) == 0;
        if (hit)
            return i;
    }
    return -1;
}

}  // namespace plat
