/*
 * Keeps a progress bar's range and position in the window model and its step in the control
 * object. Moves by an offset or a step end in SetPos, which clamps the requested position and
 * hands back the one before it.
 */
#include "platform/ui/CProgressCtrl.h"

#include <algorithm>

#include "platform/ui/WindowRegistry_p.h"

using plat::WindowState;

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateFromState(InitialState(plat::WindowKind::Progress, "", style | WS_CHILD, rect, id), parent);
}

void CProgressCtrl::SetRange(short lower, short upper) {
    SetRange32(lower, upper);
}

void CProgressCtrl::SetRange32(int lower, int upper) {
    // The limits may come in descending order. std::clamp needs the smaller one first, so min and
    // max sort them.
    UpdateModel(plat::ChangeValue, [&](WindowState& s) {
        s.rangeLow = lower;
        s.rangeHigh = upper;
        s.position = std::clamp(s.position, std::min(lower, upper), std::max(lower, upper));
    });
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    ReadModel([&](const WindowState& s) {
        lower = s.rangeLow;
        upper = s.rangeHigh;
        return 0;
    });
}

int CProgressCtrl::SetPos(int pos) {
    int old = 0;
    // Passes no change flag and notifies by hand below, so setting the position the bar already
    // has reports no change.
    UpdateModel(0, [&](WindowState& s) {
        old = s.position;
        int clamped = std::clamp(pos, std::min(s.rangeLow, s.rangeHigh), std::max(s.rangeLow, s.rangeHigh));
        if (clamped == s.position)
            return;
        s.position = clamped;
        plat::WindowRegistry::NotifyChanged(s, plat::ChangeValue);
    });
    return old;
}

int CProgressCtrl::GetPos() const {
    return ReadModel([](const WindowState& s) { return s.position; });
}

int CProgressCtrl::OffsetPos(int delta) {
    return SetPos(GetPos() + delta);
}

int CProgressCtrl::SetStep(int step) {
    int old = m_step;
    m_step = step;
    return old;
}

int CProgressCtrl::StepIt() {
    int low = 0, high = 0;
    GetRange(low, high);
    int next = GetPos() + m_step;
    // Past the top the bar starts again at the bottom: in 0 to 100, a step of 10 from 95 gives 105
    // and so 0.
    if (next > std::max(low, high))
        next = std::min(low, high);
    return SetPos(next);
}
