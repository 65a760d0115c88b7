#pragma once
// Item handling that list boxes and combo boxes share, on the items in the window's state.
// Every function here returns -1 (LB_ERR, CB_ERR) where it finds no item.
#include <vector>

#include "platform/ui/WindowState.h"

namespace plat {

// Where text goes among items kept in order: after every item that sorts before it or equal,
// ignoring case.
int SortedItemPosition(const std::vector<CString>& items, const char* text);

// Inserts text before item `at` (at the count: at the end), keeping the selected item selected.
// Returns at, or -1 when at lies past the end.
int InsertItem(WindowState& s, int at, const char* text);

// Removes item index; the selection goes with it, or moves to stay on its item. Returns the
// items left, or -1 for an index out of range.
int EraseItem(WindowState& s, int index);

// The text of item index and its length, or -1 for an index out of range.
int ItemText(const WindowState& s, int index, CString& text);

// The first item after startAfter, going round, that is text (exact) or begins with it,
// ignoring case; -1 when there is none.
int FindItem(const std::vector<CString>& items, int startAfter, const char* text, bool exact);

}  // namespace plat
