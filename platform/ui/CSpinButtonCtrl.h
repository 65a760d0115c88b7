#pragma once
// An up-down control with a buddy edit. A user's press of an arrow sends UDN_DELTAPOS (an
// NMUPDOWN with the current position and the step) to the parent; the handler usually writes
// the buddy itself and sets *result to 1. When nobody refuses, the position moves by the step
// within the range (wrapping with UDS_WRAP) and, with UDS_SETBUDDYINT, the buddy shows it in
// the spin's base. Then the parent gets WM_VSCROLL (WM_HSCROLL with UDS_HORZ) SB_THUMBPOSITION with
// the spin's handle in lParam; it reaches handlers mapped with MapMessage, not OnVScroll (which
// is for scroll bars).
#include "platform/ui/CWnd.h"

class CSpinButtonCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    DWORD GetRange() const;
    void GetRange32(int& lower, int& upper) const;
    int SetPos(int pos);
    int GetPos() const;
    int SetPos32(int pos) { return SetPos(pos); }
    int GetPos32() const { return GetPos(); }
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
    int SetBase(int base);  // 10 or 16
    UINT GetBase() const;

protected:
    BOOL HandleInput(const MSG& msg) override;
};
