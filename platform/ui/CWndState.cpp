// The property functions of CWnd: text, geometry, visibility, enabling, focus, styles, scroll
// bars.
#include <algorithm>
#include <cstdlib>

#include "platform/os/Locale.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/Display.h"
#include "platform/ui/ThreadQueue_p.h"
#include "platform/ui/WindowRegistry_p.h"

using plat::WindowKind;
using plat::WindowRegistry;
using plat::WindowState;

namespace plat {
// Returned by reference, so SetFocus can assign the thread's focused window through it as well as
// read it.
WindowId& ThreadFocus();
}

namespace {

// Window state may be changed from another thread, but EN_CHANGE, WM_SIZE and WM_SHOWWINDOW are
// sent only when this holds, and SetFocus refuses to run without it.
bool OnOwnerThread(const CWnd* w) {
    return w->GetOwnerThreadId() == plat::GetCurrentThreadId();
}

// Any value but SB_HORZ selects the vertical bar. The result refers into s, so use it only inside
// the update callback that supplied s.
plat::ScrollBarState& Bar(WindowState& s, int bar) {
    return bar == SB_HORZ ? s.hscroll : s.vscroll;
}

}  // namespace

void CWnd::SetWindowText(const char* text) {
    CString value = text ? text : "";
    bool changed = false;
    bool isEdit = false;
    // Passes no change bits; the callback calls NotifyChanged itself once it knows the text
    // differs, so setting equal text reports nothing.
    UpdateModel(0, [&](WindowState& s) {
        isEdit = s.kind == WindowKind::Edit;
        if (s.text == value)
            return;
        s.text = value;
        changed = true;
        // The old selection and scroll line may lie past the end of the new text, so an edit
        // starts again at 0.
        if (isEdit) {
            s.selStart = s.selEnd = 0;
            s.firstVisibleLine = 0;
        }
        WindowRegistry::NotifyChanged(s, plat::ChangeText | (isEdit ? plat::ChangeValue : 0u));
    });
    // Sent after the update has finished, so a parent handler reads the new text. A handler that
    // sets the same text again causes no second EN_CHANGE, which stops the recursion.
    if (changed && isEdit && OnOwnerThread(this))
        NotifyParent(EN_CHANGE);
}

void CWnd::GetWindowText(CString& text) const {
    text = GetWindowTextString();
}

// maxCount includes the terminator: "hello" with maxCount 4 stores "hel" and returns 3. With a
// null buffer or no room it returns 0 and writes nothing.
int CWnd::GetWindowText(char* buffer, int maxCount) const {
    if (!buffer || maxCount <= 0)
        return 0;
    CString text = GetWindowTextString();
    int n = std::min(text.GetLength(), maxCount - 1);
    std::copy_n(text.GetString(), n, buffer);
    buffer[n] = '\0';
    return n;
}

// The lambda returns by value, so the caller gets its own string and not a reference into the
// model.
CString CWnd::GetWindowTextString() const {
    return ReadModel([](const WindowState& s) { return s.text; });
}

int CWnd::GetWindowTextLength() const {
    return ReadModel([](const WindowState& s) { return s.text.GetLength(); });
}

void CWnd::SetDlgItemText(int id, const char* text) {
    if (CWnd* w = GetDlgItem(id))
        w->SetWindowText(text);
}

// A missing control empties text and gives 0, the same result as a control with no text.
int CWnd::GetDlgItemText(int id, CString& text) const {
    CWnd* w = GetDlgItem(id);
    text = w ? w->GetWindowTextString() : CString();
    return text.GetLength();
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    // The same bits print either way: 4294967295 becomes "-1" when signed and stays "4294967295"
    // when not.
    std::string text = isSigned ? plat::FormatC("%d", static_cast<int>(value)) : plat::FormatC("%u", value);
    SetDlgItemText(id, text.c_str());
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    CString text;
    GetDlgItemText(id, text);
    // strtoll skips leading blanks only; a trailing one would fail the end-of-string test below.
    text.Trim();
    const char* begin = text.GetString();
    char* end = nullptr;
    long long value = std::strtoll(begin, &end, 10);
    // The whole text must be a number in range. Empty text leaves end at begin, "12a" stops at the
    // a, and "-5" passes only when signed. Digits too long for long long saturate in strtoll and
    // so fall outside both ranges.
    bool ok = end != begin && *end == '\0' && (isSigned || value >= 0) &&
              value >= (isSigned ? INT32_MIN : 0) &&
              value <= (isSigned ? INT32_MAX : static_cast<long long>(UINT32_MAX));
    if (translated)
        *translated = ok ? TRUE : FALSE;
    // Failure also gives 0, so only translated tells it from a real 0. A signed -5 comes back as
    // 4294967291, and the caller casts it to int.
    return ok ? static_cast<UINT>(value) : 0;
}

void CWnd::CheckDlgButton(int id, UINT check) {
    if (CWnd* w = GetDlgItem(id))
        w->UpdateModel(plat::ChangeCheck, [&](WindowState& s) { s.check = static_cast<int>(check); });
}

UINT CWnd::IsDlgButtonChecked(int id) const {
    CWnd* w = GetDlgItem(id);
    return w ? static_cast<UINT>(w->ReadModel([](const WindowState& s) { return s.check; })) : 0;
}

// Both ends are included. A checkId outside the range clears the whole group.
void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
    for (int id = firstId; id <= lastId; ++id)
        CheckDlgButton(id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

// Any nonzero check state counts, and the lowest such id wins; 0 means none is checked.
int CWnd::GetCheckedRadioButton(int firstId, int lastId) const {
    for (int id = firstId; id <= lastId; ++id)
        if (IsDlgButtonChecked(id))
            return id;
    return 0;
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    bool resized = false;
    UpdateModel(plat::ChangeGeometry, [&](WindowState& s) {
        // Compared before the rectangle is overwritten, so a pure move sends no WM_SIZE.
        resized = s.rect.Width() != width || s.rect.Height() != height;
        // The stored rectangle is relative to the parent; GetWindowRect adds the parents' origins.
        s.rect = CRect(x, y, x + width, y + height);
    });
    if (resized && OnOwnerThread(this))
        SendMessage(WM_SIZE, 0, MAKELPARAM(width, height));
    if (repaint)
        Invalidate();
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    CRect r;
    GetWindowRect(&r);
    // MoveWindow expects parent coordinates. With the parent at (100,50), a child at screen
    // (110,70) becomes (10,20), so a part kept by SWP_NOMOVE or SWP_NOSIZE stays as it was.
    if (CWnd* parent = m_parent)
        parent->ScreenToClient(&r);
    if (!(flags & SWP_NOMOVE))
        r = CRect(CPoint(x, y), r.Size());
    if (!(flags & SWP_NOSIZE))
        r = CRect(r.TopLeft(), CSize(cx, cy));
    MoveWindow(&r, !(flags & SWP_NOREDRAW));
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(SW_HIDE);
    // The two marker windows are recognised by address; any other insertAfter leaves the order
    // alone.
    if (!(flags & SWP_NOZORDER) && (insertAfter == &wndTop || insertAfter == &wndTopMost))
        BringWindowToTop();
    return TRUE;
}

void CWnd::GetWindowRect(LPRECT rect) const {
    // Held over the whole walk, so no parent can move between two additions. A child at (10,20) in
    // a parent at (100,50) gives (110,70).
    std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
    CRect r = m_model.rect;
    for (const CWnd* p = m_parent; p; p = p->m_parent)
        r.OffsetRect(p->m_model.rect.left, p->m_model.rect.top);
    *rect = r;
}

// The client area is the full window size, with no border or caption taken off. The coordinate
// conversions below rely on this by using the window's own origin.
void CWnd::GetClientRect(LPRECT rect) const {
    CRect r = ReadModel([](const WindowState& s) { return s.rect; });
    *rect = CRect(0, 0, r.Width(), r.Height());
}

void CWnd::ClientToScreen(LPPOINT point) const {
    CRect r;
    GetWindowRect(&r);
    point->x += r.left;
    point->y += r.top;
}

void CWnd::ClientToScreen(LPRECT rect) const {
    CRect r;
    GetWindowRect(&r);
    rect->left += r.left, rect->right += r.left, rect->top += r.top, rect->bottom += r.top;
}

void CWnd::ScreenToClient(LPPOINT point) const {
    CRect r;
    GetWindowRect(&r);
    point->x -= r.left;
    point->y -= r.top;
}

void CWnd::ScreenToClient(LPRECT rect) const {
    CRect r;
    GetWindowRect(&r);
    rect->left -= r.left, rect->right -= r.left, rect->top -= r.top, rect->bottom -= r.top;
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
    CRect area;
    CWnd* around = alternateOwner ? alternateOwner : GetOwner();
    // A hidden owner gives no useful place, so the window is then centred on the screen.
    if (around && around->IsWindowVisible()) {
        around->GetWindowRect(&area);
    } else {
        plat::DialogUnitMetrics m = plat::CurrentMetrics();
        area = CRect(0, 0, m.screenWidth, m.screenHeight);
    }
    CRect r;
    GetWindowRect(&r);
    // An area 800 wide at left 0 and a window 300 wide give x = 250. A window larger than the area
    // starts before its left edge.
    int x = area.left + (area.Width() - r.Width()) / 2;
    int y = area.top + (area.Height() - r.Height()) / 2;
    // x and y are screen coordinates up to here, while MoveWindow takes the parent's.
    if (m_parent) {
        CPoint p(x, y);
        m_parent->ScreenToClient(&p);
        x = p.x, y = p.y;
    }
    MoveWindow(x, y, r.Width(), r.Height(), FALSE);
}

// Four horizontal units make one baseUnitX and eight vertical units one baseUnitY: with baseUnitX
// 6, 40 units give 60 pixels. Multiplying first keeps the rounding loss to the final division; 7
// units give 10.
void CWnd::MapDialogRect(LPRECT rect) const {
    plat::DialogUnitMetrics m = plat::CurrentMetrics();
    rect->left = rect->left * m.baseUnitX / 4;
    rect->right = rect->right * m.baseUnitX / 4;
    rect->top = rect->top * m.baseUnitY / 8;
    rect->bottom = rect->bottom * m.baseUnitY / 8;
}

// Returns whether the window was visible before, not whether the call worked.
BOOL CWnd::ShowWindow(int command) {
    bool show = command != SW_HIDE;
    bool wasVisible = false;
    bool changed = false;
    UpdateModel(0, [&](WindowState& s) {
        wasVisible = s.visible;
        unsigned bits = 0;
        if (s.visible != show) {
            s.visible = show;
            bits |= plat::ChangeVisible;
        }
        bool minimized = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED;
        // SW_SHOWNA and SW_SHOWNOACTIVATE only make the window visible; they keep its minimized
        // state and its place in the z order. Hiding keeps the minimized state too.
        if (show && s.minimized != minimized && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE) {
            s.minimized = minimized;
            bits |= plat::ChangeVisible;
        }
        if (show && !s.parent && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE) {
            s.zOrder = WindowRegistry::NextZOrder();
            bits |= plat::ChangeZOrder;
        }
        // A new z order alone does not count as a change, so showing a window that is already
        // visible raises it without WM_SHOWWINDOW. A switch to or from minimized does count.
        changed = (bits & plat::ChangeVisible) != 0;
        if (bits)
            WindowRegistry::NotifyChanged(s, bits);
    });
    if (changed && OnOwnerThread(this))
        SendMessage(WM_SHOWWINDOW, show ? TRUE : FALSE);
    if (changed && show)
        Invalidate();
    return wasVisible ? TRUE : FALSE;
}

// One hidden ancestor is enough for FALSE, even when the window's own flag is set. The lock keeps
// the chain consistent during the walk.
BOOL CWnd::IsWindowVisible() const {
    std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
    if (!m_hWnd)
        return FALSE;
    for (const CWnd* w = this; w; w = w->m_parent)
        if (!w->m_model.visible)
            return FALSE;
    return TRUE;
}

// Returns whether the window was disabled before, so a caller can put the old state back.
BOOL CWnd::EnableWindow(BOOL enable) {
    bool wasDisabled = false;
    bool changed = false;
    UpdateModel(0, [&](WindowState& s) {
        wasDisabled = !s.enabled;
        if (s.enabled == (enable != FALSE))
            return;
        s.enabled = enable != FALSE;
        // Keeps the style bit in step with the flag, since GetStyle reads one and IsWindowEnabled
        // the other.
        if (s.enabled)
            s.style &= ~WS_DISABLED;
        else
            s.style |= WS_DISABLED;
        changed = true;
        WindowRegistry::NotifyChanged(s, plat::ChangeEnabled);
    });
    if (changed)
        Invalidate();
    return wasDisabled ? TRUE : FALSE;
}

BOOL CWnd::IsWindowEnabled() const {
    return ReadModel([](const WindowState& s) { return s.enabled; }) ? TRUE : FALSE;
}

BOOL CWnd::IsIconic() const {
    return ReadModel([](const WindowState& s) { return s.minimized; }) ? TRUE : FALSE;
}

CWnd* CWnd::GetFocus() {
    return FromHandle(plat::ToHwnd(plat::ThreadFocus()));
}

// Returns the window that had the focus. Null means either that none had it or that the call was
// refused for lack of a handle or on the wrong thread.
CWnd* CWnd::SetFocus() {
    if (!m_hWnd || !OnOwnerThread(this))
        return nullptr;
    CWnd* old = GetFocus();
    if (old == this)
        return old;
    // Stored before WM_KILLFOCUS goes out, so GetFocus in that handler already gives this window,
    // and a further SetFocus made there shows up in the test below.
    plat::ThreadFocus() = m_model.id;
    if (old) {
        old->UpdateModel(plat::ChangeFocus, [](WindowState& s) { s.focused = false; });
        old->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_hWnd));
    }
    if (plat::ThreadFocus() != m_model.id)
        return old;  // a kill-focus handler moved the focus elsewhere
    // Set only after that test; otherwise two windows would be flagged as focused when the handler
    // moved the focus on.
    UpdateModel(plat::ChangeFocus, [](WindowState& s) { s.focused = true; });
    CWnd* top = GetTopLevelParent();
    if (top != this)
        top->BringWindowToTop();
    SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(old ? old->m_hWnd : nullptr));
    return old;
}

// For a child window this raises the top-level window that holds it, not the child among its
// siblings.
BOOL CWnd::BringWindowToTop() {
    CWnd* top = GetTopLevelParent();
    top->UpdateModel(plat::ChangeZOrder, [](WindowState& s) {
        s.zOrder = WindowRegistry::NextZOrder();
        s.active = true;
    });
    return TRUE;
}

BOOL CWnd::SetForegroundWindow() {
    return BringWindowToTop();
}

CWnd* CWnd::SetActiveWindow() {
    // Looked up first, because raising this window may change the answer.
    CWnd* old = GetActiveWindow();
    BringWindowToTop();
    return old;
}

// The active window is worked out on each call and not stored: the first visible one of the
// calling thread's windows, in the order TopLevelWindows gives.
CWnd* CWnd::GetActiveWindow() {
    std::vector<plat::WindowId> tops = plat::TopLevelWindows();
    DWORD me = plat::GetCurrentThreadId();
    for (plat::WindowId id : tops) {
        CWnd* w = WindowRegistry::Find(id);
        if (w && w->GetOwnerThreadId() == me && w->IsWindowVisible())
            return w;
    }
    return nullptr;
}

DWORD CWnd::GetStyle() const {
    return ReadModel([](const WindowState& s) { return s.style; });
}

DWORD CWnd::GetExStyle() const {
    return ReadModel([](const WindowState& s) { return s.exStyle; });
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    UpdateModel(plat::ChangeStyle, [&](WindowState& s) {
        // Removal comes first, so a bit in both remove and add ends up set.
        s.style = (s.style & ~remove) | add;
        // ShowWindow sets visible without touching the style bit. A window shown that way stays
        // visible here unless WS_VISIBLE is among the removed bits.
        s.visible = (s.style & WS_VISIBLE) != 0 || (s.visible && !(remove & WS_VISIBLE));
    });
    Invalidate();
    return TRUE;
}

BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO info, BOOL) {
    UpdateModel(plat::ChangeValue, [&](WindowState& s) {
        plat::ScrollBarState& b = Bar(s, bar);
        if (info->fMask & SIF_RANGE) {
            b.min = info->nMin;
            b.max = info->nMax;
        }
        if (info->fMask & SIF_PAGE)
            b.page = static_cast<int>(info->nPage);
        if (info->fMask & SIF_POS)
            b.pos = info->nPos;
        // The last position still shows a full page: range 0 to 99 with page 10 gives 90, so
        // position 95 becomes 90. The outer max keeps top from falling below min, as std::clamp
        // requires. Computed after the masked copies, since each of them can move the limit.
        int top = std::max(b.min, b.max - std::max(b.page - 1, 0));
        b.pos = std::clamp(b.pos, b.min, top);
    });
    return TRUE;
}

// Fills in the fields whatever mask says; mask is only stored. The result is true if the bar is
// present or its range is not empty.
BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) const {
    plat::ScrollBarState b =
        ReadModel([&](const WindowState& s) { return bar == SB_HORZ ? s.hscroll : s.vscroll; });
    info->fMask = mask;
    info->nMin = b.min;
    info->nMax = b.max;
    info->nPage = static_cast<UINT>(b.page);
    info->nPos = b.pos;
    info->nTrackPos = b.pos;
    return b.present || b.max > b.min;
}

int CWnd::SetScrollPos(int bar, int pos, BOOL) {
    int old = 0;
    UpdateModel(plat::ChangeValue, [&](WindowState& s) {
        plat::ScrollBarState& b = Bar(s, bar);
        old = b.pos;
        // The bounds are sorted because std::clamp is undefined for a reversed range. The page is
        // not taken off here, unlike in SetScrollInfo.
        b.pos = std::clamp(pos, std::min(b.min, b.max), std::max(b.min, b.max));
    });
    return old;
}

int CWnd::GetScrollPos(int bar) const {
    return ReadModel([&](const WindowState& s) { return bar == SB_HORZ ? s.hscroll.pos : s.vscroll.pos; });
}

void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL) {
    UpdateModel(plat::ChangeValue, [&](WindowState& s) {
        plat::ScrollBarState& b = Bar(s, bar);
        b.min = minPos;
        b.max = maxPos;
        // The old position may lie outside the new range, so it is pulled to the nearest end.
        b.pos = std::clamp(b.pos, std::min(minPos, maxPos), std::max(minPos, maxPos));
    });
}

void CWnd::GetScrollRange(int bar, int* minPos, int* maxPos) const {
    plat::ScrollBarState b =
        ReadModel([&](const WindowState& s) { return bar == SB_HORZ ? s.hscroll : s.vscroll; });
    *minPos = b.min;
    *maxPos = b.max;
}

void CWnd::ShowScrollBar(UINT bar, BOOL show) {
    UpdateModel(plat::ChangeValue, [&](WindowState& s) {
        if (bar == SB_VERT || bar == SB_BOTH)
            s.vscroll.shown = show != FALSE;
        if (bar == SB_HORZ || bar == SB_BOTH)
            s.hscroll.shown = show != FALSE;
    });
}

// Shifts the direct children only; deeper windows follow because their rectangles are relative to
// their parents. Both rectangle arguments are ignored.
void CWnd::ScrollWindow(int dx, int dy, LPCRECT, LPCRECT) {
    for (CWnd* child : GetChildren())
        child->UpdateModel(plat::ChangeGeometry, [&](WindowState& s) { s.rect.OffsetRect(dx, dy); });
    Invalidate();
}
