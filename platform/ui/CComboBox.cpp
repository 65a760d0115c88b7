#include "platform/ui/CComboBox.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

using plat::WindowState;

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateFromState(InitialState(plat::WindowKind::ComboBox, "", style | WS_CHILD, rect, id), parent);
}

int CComboBox::AddString(const char* text) {
    int at = CB_ERR;
    UpdateModel(plat::ChangeItems, [&](WindowState& s) {
        at = static_cast<int>(s.items.size());
        if (s.style & CBS_SORT) {
            at = 0;
            while (at < static_cast<int>(s.items.size()) && strcasecmp(s.items[static_cast<size_t>(at)], text) <= 0)
                ++at;
        }
        s.items.insert(s.items.begin() + at, CString(text ? text : ""));
        if (s.selection >= at)
            ++s.selection;
    });
    m_itemData.insert(m_itemData.begin() + std::min<size_t>(static_cast<size_t>(at), m_itemData.size()), 0);
    return at;
}

int CComboBox::InsertString(int index, const char* text) {
    int at = CB_ERR;
    UpdateModel(plat::ChangeItems, [&](WindowState& s) {
        int n = static_cast<int>(s.items.size());
        at = index < 0 ? n : index;
        if (at > n) {
            at = CB_ERR;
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

int CComboBox::DeleteString(UINT index) {
    int remaining = CB_ERR;
    UpdateModel(plat::ChangeItems, [&](WindowState& s) {
        if (index >= s.items.size())
            return;
        s.items.erase(s.items.begin() + index);
        int i = static_cast<int>(index);
        if (s.selection == i)
            s.selection = -1;
        else if (s.selection > i)
            --s.selection;
        remaining = static_cast<int>(s.items.size());
    });
    if (remaining >= 0 && index < m_itemData.size())
        m_itemData.erase(m_itemData.begin() + index);
    return remaining;
}

void CComboBox::ResetContent() {
    UpdateModel(plat::ChangeItems | plat::ChangeText, [](WindowState& s) {
        s.items.clear();
        s.selection = -1;
        s.text.Empty();
    });
    m_itemData.clear();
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
    return ReadModel([&](const WindowState& s) {
        if (index < 0 || index >= static_cast<int>(s.items.size()))
            return CB_ERR;
        text = s.items[static_cast<size_t>(index)];
        return text.GetLength();
    });
}

int CComboBox::GetLBTextLen(int index) const {
    CString text;
    return GetLBText(index, text);
}

int CComboBox::FindStringExact(int startAfter, const char* text) const {
    return ReadModel([&](const WindowState& s) {
        int n = static_cast<int>(s.items.size());
        for (int k = 1; k <= n; ++k) {
            int i = ((startAfter + k) % n + n) % n;
            if (strcasecmp(s.items[static_cast<size_t>(i)], text) == 0)
                return i;
        }
        return CB_ERR;
    });
}

int CComboBox::SelectString(int startAfter, const char* prefix) {
    int found = ReadModel([&](const WindowState& s) {
        int n = static_cast<int>(s.items.size());
        size_t length = std::strlen(prefix ? prefix : "");
        for (int k = 1; k <= n; ++k) {
            int i = ((startAfter + k) % n + n) % n;
            if (strncasecmp(s.items[static_cast<size_t>(i)], prefix, length) == 0)
                return i;
        }
        return CB_ERR;
    });
    return found >= 0 ? SetCurSel(found) : CB_ERR;
}

int CComboBox::SetItemData(int index, uintptr_t data) {
    if (index < 0 || static_cast<size_t>(index) >= m_itemData.size())
        return CB_ERR;
    m_itemData[static_cast<size_t>(index)] = data;
    return 0;
}

uintptr_t CComboBox::GetItemData(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_itemData.size())
        return static_cast<uintptr_t>(CB_ERR);
    return m_itemData[static_cast<size_t>(index)];
}

BOOL CComboBox::HandleInput(const MSG& msg) {
    if (msg.message != WM_PLAT_SELECTINPUT)
        return CWnd::HandleInput(msg);
    int index = static_cast<int>(msg.wParam);
    if (index < 0 || index >= GetCount())
        return TRUE;
    SetFocus();
    SetCurSel(index);
    NotifyParent(CBN_SELCHANGE);
    return TRUE;
}
