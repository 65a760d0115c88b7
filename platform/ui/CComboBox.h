#pragma once
// A drop-down list combo box (CBS_DROPDOWNLIST): the user chooses among the items; the choice
// sends CBN_SELCHANGE. SetCurSel does not notify.
#include "platform/ui/CWnd.h"
#include "platform/ui/ItemDataList.h"

class CComboBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int AddString(const char* text);
    int InsertString(int index, const char* text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    int FindStringExact(int startAfter, const char* text) const;
    int SelectString(int startAfter, const char* prefix);
    int SetItemData(int index, uintptr_t data);
    uintptr_t GetItemData(int index) const;

protected:
    BOOL HandleInput(const MSG& msg) override;

private:
    plat::ItemDataList m_itemData;
};
