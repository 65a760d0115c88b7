#include "platform/ui/CListBox.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/ui/Display.h"

using plat::WindowState;

namespace {

int SortedPosition(const std::vector<CString>& items, const char* text) {
    int i = 0;
    while (i < static_cast<int>(items.size()) && strcasecmp(items[static_cast<size_t>(i)], text) <= 0)
        ++i;
    return i;
}

int FindFrom(const std::vector<CString>& items, int startAfter, const char* text, bool exact) {
    int n = static_cast<int>(items.size());
    size_t length = std::strlen(text ? text : "");
    for (int k = 1; k <= n; ++k) {
        int i = (startAfter + k) % n;
        if (i < 0)
            i += n;
        const CString& item = items[static_cast<size_t>(i)];
        bool hit = exact ? strcasecmp(item, text) == 0 : strncasecmp(item, text, length) == 0;
        if (hit)
            return i;
    }
    return LB_ERR;
}

}  // namespace


BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    WindowState s = InitialState(plat::WindowKind::ListBox, "", style | WS_CHILD, rect, id);
    s.itemHeight = plat::CurrentMetrics().baseUnitY;
    return CreateFromState(std::move(s), parent);
}

int CListBox::AddString(const char* text) { return InsertString(-2, text); }

int CListBox::InsertString(int index, const char* text) {
    int at = LB_ERR;
    UpdateModel(plat::ChangeItems, [&](WindowState& s) {
        int n = static_cast<int>(s.items.size());
        if (index == -2)
            at = (s.style & LBS_SORT) ? SortedPosition(s.items, text) : n;
        else
            at = index < 0 ? n : index;
        if (at > n) {
            at = LB_ERR;
            return;
        }
        s.items.insert(s.items.begin() + at, CString(text ? text : ""));
        if (s.selection >= at)
            ++s.selection;
    });
    if (at >= 0)
        m_itemData.insert(m_itemData.begin() + std::min<size_t>(static_cast<size_t>(at), m_itemData.size()), 0);
    return at;
}

int CListBox::DeleteString(int index) {
    int remaining = LB_ERR;
    UpdateModel(plat::ChangeItems, [&](WindowState& s) {
        if (index < 0 || index >= static_cast<int>(s.items.size()))
            return;
        s.items.erase(s.items.begin() + index);
        if (s.selection == index)
            s.selection = -1;
        else if (s.selection > index)
            --s.selection;
        remaining = static_cast<int>(s.items.size());
    });
    if (remaining >= 0 && static_cast<size_t>(index) < m_itemData.size())
        m_itemData.erase(m_itemData.begin() + index);
    return remaining;
}

void CListBox::ResetContent() {
    UpdateModel(plat::ChangeItems, [](WindowState& s) {
        s.items.clear();
        s.selection = -1;
    });
    m_itemData.clear();
}

int CListBox::GetCount() const {
    return ReadModel([](const WindowState& s) { return static_cast<int>(s.items.size()); });
}

int CListBox::GetCurSel() const {
    return ReadModel([](const WindowState& s) { return s.selection; });
}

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
    return ReadModel([&](const WindowState& s) {
        if (index < 0 || index >= static_cast<int>(s.items.size()))
            return LB_ERR;
        text = s.items[static_cast<size_t>(index)];
        return text.GetLength();
    });
}

int CListBox::GetTextLen(int index) const {
    CString text;
    return GetText(index, text);
}

int CListBox::FindString(int startAfter, const char* prefix) const {
    return ReadModel([&](const WindowState& s) { return FindFrom(s.items, startAfter, prefix, false); });
}

int CListBox::FindStringExact(int startAfter, const char* text) const {
    return ReadModel([&](const WindowState& s) { return FindFrom(s.items, startAfter, text, true); });
}

int CListBox::SelectString(int startAfter, const char* prefix) {
    int i = FindString(startAfter, prefix);
    return i >= 0 ? SetCurSel(i) : LB_ERR;
}

int CListBox::SetItemHeight(int, UINT height) {
    UpdateModel(plat::ChangeItems, [&](WindowState& s) { s.itemHeight = static_cast<int>(height); });
    return 0;
}

int CListBox::GetItemHeight(int) const {
    return ReadModel([](const WindowState& s) { return s.itemHeight; });
}

int CListBox::SetItemData(int index, uintptr_t data) {
    if (index < 0 || static_cast<size_t>(index) >= m_itemData.size())
        return LB_ERR;
    m_itemData[static_cast<size_t>(index)] = data;
    return 0;
}

uintptr_t CListBox::GetItemData(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_itemData.size())
        return static_cast<uintptr_t>(LB_ERR);
    return m_itemData[static_cast<size_t>(index)];
}

int CListBox::GetTopIndex() const { return 0; }
int CListBox::SetTopIndex(int) { return 0; }

BOOL CListBox::HandleInput(const MSG& msg) {
    if (msg.message != WM_PLAT_SELECTINPUT)
        return CWnd::HandleInput(msg);
    int index = static_cast<int>(msg.wParam);
    if (index < 0 || index >= GetCount())
        return TRUE;
    SetFocus();
    SetCurSel(index);
    if (GetStyle() & LBS_NOTIFY)
        NotifyParent(LBN_SELCHANGE);
    return TRUE;
}
