/*
 * Keeps the items, selection and item height in the window model and the callers' data values in
 * m_itemData, a separate list with the same indexes. Inserting, deleting and clearing therefore
 * change both, first the model and then the data. The user's choice arrives through HandleInput,
 * which sets the selection by the same SetCurSel that the program calls and then tells the parent.
 */
#include "platform/ui/CListBox.h"

#include "platform/ui/Display.h"
#include "platform/ui/ListItems_p.h"

using plat::WindowState;

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    WindowState s = InitialState(plat::WindowKind::ListBox, "", style | WS_CHILD, rect, id);
    s.itemHeight = plat::CurrentMetrics().baseUnitY;
    return CreateFromState(std::move(s), parent);
}

// The index -2 asks for the sorted place, or the end without LBS_SORT.
int CListBox::AddString(const char* text) {
    return InsertString(-2, text);
}

int CListBox::InsertString(int index, const char* text) {
    int at = LB_ERR;
    UpdateModel(plat::ChangeItems, [&](WindowState& s) {
        int n = static_cast<int>(s.items.size());
        // Only -2 looks at LBS_SORT: -1 goes to the end and an index from 0 up is used as given,
        // even in a sorted list.
        int position = n;
        if (index == -2)
            position = (s.style & LBS_SORT) ? plat::SortedItemPosition(s.items, text) : n;
        else if (index >= 0)
            position = index;
        at = plat::InsertItem(s, position, text);
    });
    m_itemData.Insert(at);
    return at;
}

int CListBox::DeleteString(int index) {
    int remaining = LB_ERR;
    UpdateModel(plat::ChangeItems, [&](WindowState& s) { remaining = plat::EraseItem(s, index); });
    // The data entry goes only when the item was really erased; otherwise the two lists would no
    // longer match.
    if (remaining >= 0)
        m_itemData.Erase(index);
    return remaining;
}

void CListBox::ResetContent() {
    UpdateModel(plat::ChangeItems, [](WindowState& s) {
        s.items.clear();
        s.selection = -1;
    });
    m_itemData.Clear();
}

int CListBox::GetCount() const {
    return ReadModel([](const WindowState& s) { return static_cast<int>(s.items.size()); });
}

int CListBox::GetCurSel() const {
    return ReadModel([](const WindowState& s) { return s.selection; });
}

// Clearing with -1 also returns -1, the value of LB_ERR, so that result alone does not show a
// failure. An index out of range leaves the selection alone.
int CListBox::SetCurSel(int index) {
    int result = LB_ERR;
    UpdateModel(plat::ChangeItems, [&](WindowState& s) {
        if (index < -1 || index >= static_cast<int>(s.items.size()))
            return;
        s.selection = index;
        result = index;
    });
    return result;
}

int CListBox::GetText(int index, CString& text) const {
    return ReadModel([&](const WindowState& s) { return plat::ItemText(s, index, text); });
}

int CListBox::GetTextLen(int index) const {
    CString text;
    return GetText(index, text);
}

int CListBox::FindString(int startAfter, const char* prefix) const {
    return ReadModel(
        [&](const WindowState& s) { return plat::FindItem(s.items, startAfter, prefix, false); });
}

int CListBox::FindStringExact(int startAfter, const char* text) const {
    return ReadModel([&](const WindowState& s) { return plat::FindItem(s.items, startAfter, text, true); });
}

// Without a match the selection stays as it was.
int CListBox::SelectString(int startAfter, const char* prefix) {
    int i = FindString(startAfter, prefix);
    return i >= 0 ? SetCurSel(i) : LB_ERR;
}

// One height serves the whole list, so the index is ignored.
int CListBox::SetItemHeight(int, UINT height) {
    UpdateModel(plat::ChangeItems, [&](WindowState& s) { s.itemHeight = static_cast<int>(height); });
    return 0;
}

int CListBox::GetItemHeight(int) const {
    return ReadModel([](const WindowState& s) { return s.itemHeight; });
}

int CListBox::SetItemData(int index, uintptr_t data) {
    return m_itemData.Set(index, data) ? 0 : LB_ERR;
}

// An index without data gives LB_ERR as an unsigned value, which a caller can't tell from the same
// value stored as data.
uintptr_t CListBox::GetItemData(int index) const {
    return m_itemData.Get(index).value_or(static_cast<uintptr_t>(LB_ERR));
}

int CListBox::GetTopIndex() const {
    return 0;
}
int CListBox::SetTopIndex(int) {
    return 0;
}

BOOL CListBox::HandleInput(const MSG& msg) {
    if (msg.message != WM_PLAT_SELECTINPUT)
        return CWnd::HandleInput(msg);
    int index = static_cast<int>(msg.wParam);
    // An index that fits no present item is dropped but counts as handled.
    if (index < 0 || index >= GetCount())
        return TRUE;
    SetFocus();
    // The selection is set before the parent is told, so its handler reads the new one. Choosing
    // the selected item again notifies too.
    SetCurSel(index);
    if (GetStyle() & LBS_NOTIFY)
        NotifyParent(LBN_SELCHANGE);
    return TRUE;
}
