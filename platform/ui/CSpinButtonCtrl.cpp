/*
 * Keeps a spin's range, position, base and buddy in the window model, read through ReadModel and
 * changed through UpdateModel. An arrow press arrives in HandleInput, which works from a snapshot:
 * it asks the parent, moves the position unless refused, and then reports a scroll.
 */
#include "platform/ui/CSpinButtonCtrl.h"

#include <algorithm>

#include "platform/os/Locale.h"

using plat::WindowState;

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    WindowState s = InitialState(plat::WindowKind::Spin, "", style | WS_CHILD, rect, id);
    if ((style & UDS_AUTOBUDDY) && parent) {
        // The buddy is the parent's most recently added child. This must be looked up before
        // CreateFromState, which appends the spin itself to that list.
        std::vector<CWnd*> siblings = parent->GetChildren();
        if (!siblings.empty())
            s.buddy = plat::ToWindowId(siblings.back()->GetSafeHwnd());
    }
    return CreateFromState(std::move(s), parent);
}

void CSpinButtonCtrl::SetRange(short lower, short upper) {
    SetRange32(lower, upper);
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    UpdateModel(plat::ChangeValue, [&](WindowState& s) {
        s.rangeLow = lower;
        s.rangeHigh = upper;
    });
}

DWORD CSpinButtonCtrl::GetRange() const {
    int lower = 0, upper = 0;
    GetRange32(lower, upper);
    // The upper bound goes in the low word and the lower in the high word: 1 to 100 gives
    // 0x00010064. Bounds beyond 16 bits need GetRange32.
    return static_cast<DWORD>((upper & 0xFFFF) | ((lower & 0xFFFF) << 16));
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
    ReadModel([&](const WindowState& s) {
        lower = s.rangeLow;
        upper = s.rangeHigh;
        return 0;
    });
}

int CSpinButtonCtrl::SetPos(int pos) {
    int old = 0;
    UpdateModel(plat::ChangeValue, [&](WindowState& s) {
        old = s.position;
        // The range may be given reversed, as 100 to 0, while std::clamp needs its bounds in
        // order. With that range, 150 becomes 100.
        s.position = std::clamp(pos, std::min(s.rangeLow, s.rangeHigh), std::max(s.rangeLow, s.rangeHigh));
    });
    return old;
}

int CSpinButtonCtrl::GetPos() const {
    return ReadModel([](const WindowState& s) { return s.position; });
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    CWnd* old = GetBuddy();
    UpdateModel(plat::ChangeValue,
                [&](WindowState& s) { s.buddy = buddy ? plat::ToWindowId(buddy->GetSafeHwnd()) : 0; });
    return old;
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    return FromHandle(plat::ToHwnd(ReadModel([](const WindowState& s) { return s.buddy; })));
}

int CSpinButtonCtrl::SetBase(int base) {
    int old = 10;
    UpdateModel(plat::ChangeValue, [&](WindowState& s) {
        old = s.base;
        s.base = base == 16 ? 16 : 10;
    });
    return old;
}

UINT CSpinButtonCtrl::GetBase() const {
    return static_cast<UINT>(ReadModel([](const WindowState& s) { return s.base; }));
}

BOOL CSpinButtonCtrl::HandleInput(const MSG& msg) {
    if (msg.message != WM_PLAT_SPININPUT)
        return CWnd::HandleInput(msg);
    WindowState s = Snapshot();
    NMUPDOWN change;
    change.hdr.hwndFrom = m_hWnd;
    change.hdr.idFrom = static_cast<UINT_PTR>(s.controlId);
    change.hdr.code = UDN_DELTAPOS;
    change.iPos = s.position;
    // The step is signed, so wParam is reinterpreted as signed before it is narrowed.
    change.iDelta = static_cast<int>(static_cast<intptr_t>(msg.wParam));
    CWnd* parent = GetParent();
    LRESULT refused =
        parent ? parent->SendMessage(WM_NOTIFY, change.hdr.idFrom, reinterpret_cast<LPARAM>(&change)) : 0;
    // The parent's handler may have destroyed the spin, which leaves no handle to report.
    if (!m_hWnd)
        return TRUE;
    int low = std::min(s.rangeLow, s.rangeHigh);
    int high = std::max(s.rangeLow, s.rangeHigh);
    int pos = s.position;
    if (!refused) {
        // The step is read back from the notification, so a handler can change it.
        pos = s.position + change.iDelta;
        // Wrapping lands on the opposite end and drops the excess: in 0 to 10, a step of 3 from 9
        // gives 0, not 2.
        if (s.style & UDS_WRAP)
            pos = pos > high ? low : (pos < low ? high : pos);
        pos = std::clamp(pos, low, high);
        SetPos(pos);
        if ((s.style & UDS_SETBUDDYINT) && s.buddy)
            if (CWnd* buddy = FromHandle(plat::ToHwnd(s.buddy)))
                buddy->SetWindowText(plat::FormatC(s.base == 16 ? "%X" : "%d", pos).c_str());
    }
    // This is sent after a refusal too, then with the position from before the notification.
    if (parent)
        parent->SendMessage((s.style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                            MAKEWPARAM(SB_THUMBPOSITION, static_cast<unsigned>(pos)),
                            reinterpret_cast<LPARAM>(m_hWnd));
    return TRUE;
}
