#pragma once
// A list box; with LBS_SORT new items are placed in order. The user's choice sends LBN_SELCHANGE
// (with LBS_NOTIFY, as dialog templates give list boxes by default); SetCurSel does not.
#include "platform/ui/CWnd.h"
#include "platform/ui/ItemDataList.h"

class CListBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int AddString(const char* text);
    int InsertString(int index, const char* text);  // -1: at the end
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);  // -1 clears; LB_ERR for an index out of range
    int GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int FindString(int startAfter, const char* prefix) const;
    int FindStringExact(int startAfter, const char* text) const;
    int SelectString(int startAfter, const char* prefix);
    int SetItemHeight(int index, UINT height);
    int GetItemHeight(int index) const;
    int SetItemData(int index, uintptr_t data);
    uintptr_t GetItemData(int index) const;
    int GetTopIndex() const;
    int SetTopIndex(int index);

protected:
    BOOL HandleInput(const MSG& msg) override;

private:
    plat::ItemDataList m_itemData;
};
