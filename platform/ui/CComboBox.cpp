/*
 * Keeps a combo box as data in its window's model: items, selection and text are read through
 * ReadModel and changed through UpdateModel, while m_itemData holds the callers' values by item
 * index. Methods that add or remove items change the model first and then repeat the step on
 * m_itemData, so that the indexes of both keep matching. A choice by the user arrives in
 * HandleInput, which goes through SetCurSel like program code does and then notifies the parent.
 */
#include "platform/ui/CComboBox.h"

#include "platform/ui/ListItems_p.h"

using plat::WindowState;

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateFromState(InitialState(plat::WindowKind::ComboBox, "", style | WS_CHILD, rect, id), parent);
}

int CComboBox::AddString(const char* text) {
    int at = CB_ERR;
    UpdateModel(plat::ChangeItems, [&](WindowState& s) {
        int position = static_cast<int>(s.items.size());
        if (s.style & CBS_SORT)
            position = plat::SortedItemPosition(s.items, text);
        at = plat::InsertItem(s, position, text);
    });
    m_itemData.Insert(at);
    return at;
}

int CComboBox::InsertString(int index, const char* text) {
    int at = CB_ERR;
    UpdateModel(plat::ChangeItems, [&](WindowState& s) {
        // A negative index appends: with three items, -1 becomes position 3. CBS_SORT is not
        // consulted here, unlike in AddString.
        at = plat::InsertItem(s, index < 0 ? static_cast<int>(s.items.size()) : index, text);
    });
    m_itemData.Insert(at);
    return at;
}

int CComboBox::DeleteString(UINT index) {
    // An index past INT_MAX turns negative here, and is out of range as it was.
    int i = static_cast<int>(index);
    int remaining = CB_ERR;
    UpdateModel(plat::ChangeItems, [&](WindowState& s) { remaining = plat::EraseItem(s, i); });
    // A failed erase must leave the item data alone, or the values of later items would shift onto
    // the wrong ones.
    if (remaining >= 0)
        m_itemData.Erase(i);
    return remaining;
}

void CComboBox::ResetContent() {
    UpdateModel(plat::ChangeItems | plat::ChangeText, [](WindowState& s) {
        s.items.clear();
        s.selection = -1;
        s.text.Empty();
    });
    m_itemData.Clear();
}

int CComboBox::GetCount() const {
    return ReadModel([](const WindowState& s) { return static_cast<int>(s.items.size()); });
}

int CComboBox::GetCurSel() const {
    return ReadModel([](const WindowState& s) { return s.selection; });
}

int CComboBox::SetCurSel(int index) {
    int result = CB_ERR;
    UpdateModel(plat::ChangeItems | plat::ChangeText, [&](WindowState& s) {
        // With three items, -1 to 2 pass. -1 clears selection and text and is also returned, which
        // is the same value as CB_ERR.
        if (index < -1 || index >= static_cast<int>(s.items.size())) {
            return;
        }
        s.selection = index;
        s.text = index >= 0 ? s.items[static_cast<size_t>(index)] : CString();
        result = index;
    });
    return result;
}

int CComboBox::GetLBText(int index, CString& text) const {
    return ReadModel([&](const WindowState& s) { return plat::ItemText(s, index, text); });
}

int CComboBox::GetLBTextLen(int index) const {
    CString text;
    return GetLBText(index, text);
}

int CComboBox::FindStringExact(int startAfter, const char* text) const {
    return ReadModel([&](const WindowState& s) { return plat::FindItem(s.items, startAfter, text, true); });
}

int CComboBox::SelectString(int startAfter, const char* prefix) {
    int found =
        ReadModel([&](const WindowState& s) { return plat::FindItem(s.items, startAfter, prefix, false); });
    return found >= 0 ? SetCurSel(found) : CB_ERR;
}

int CComboBox::SetItemData(int index, uintptr_t data) {
    return m_itemData.Set(index, data) ? 0 : CB_ERR;
}

uintptr_t CComboBox::GetItemData(int index) const {
    // An index without data yields CB_ERR cast to unsigned, so a stored value with all bits set
    // looks the same.
    return m_itemData.Get(index).value_or(static_cast<uintptr_t>(CB_ERR));
}

BOOL CComboBox::HandleInput(const MSG& msg) {
    if (msg.message != WM_PLAT_SELECTINPUT)
        return CWnd::HandleInput(msg);
    int index = static_cast<int>(msg.wParam);
    // An index outside the list is consumed without taking focus or notifying.
    if (index < 0 || index >= GetCount())
        return TRUE;
    SetFocus();
    // Select before notifying, so that a parent that calls GetCurSel in its handler sees the new
    // choice.
    SetCurSel(index);
    NotifyParent(CBN_SELCHANGE);
    return TRUE;
}
