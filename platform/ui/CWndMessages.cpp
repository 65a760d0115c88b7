// CWnd's message handling: the window procedure and its default handlers, painting, parent
// notifications and the generic part of user input.
#include <algorithm>

#include "platform/ui/CDC.h"
#include "platform/ui/CDataExchange.h"
#include "platform/ui/CScrollBar.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/ThreadQueue_p.h"
#include "platform/ui/WindowRegistry_p.h"

using plat::WindowKind;
using plat::WindowRegistry;
using plat::WindowState;

namespace {

// Compares two display lists op by op in drawing order, so the same ops in another order count as
// different. PaintNow tells the display about a paint only when this returns false, so a field
// added to PaintOp must be compared here too, or a change in it alone would never be sent. Two
// empty lists are equal.
bool SamePaint(const plat::DisplayList& a, const plat::DisplayList& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const plat::PaintOp& x = a[i];
        const plat::PaintOp& y = b[i];
        if (x.kind != y.kind || x.rect != y.rect || x.color != y.color || x.bkColor != y.bkColor ||
            x.format != y.format || x.text != y.text || x.bitmap != y.bitmap ||
            x.transparent != y.transparent || x.key != y.key || x.resourceId != y.resourceId)
            return false;
    }
    return true;
}

bool IsUserInput(const MSG& msg) {
    switch (msg.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSCOMMAND:
        return true;
    case WM_VSCROLL:
    case WM_HSCROLL:
        // A zero lParam means the scroll came from the window's own bar, which counts as user
        // input. A message carrying a control's handle is a notification and passes even when the
        // window accepts no input.
        return msg.lParam == 0;
    default:
        // This range test relies on the numeric order of the WM_PLAT_ input messages: one defined
        // outside the two ends would escape the AcceptsInput check.
        return msg.message >= WM_PLAT_TEXTINPUT && msg.message <= WM_PLAT_MENUINPUT;
    }
}

// These kinds are painted through DrawItem instead of OnEraseBkgnd and OnPaint, and are repainted
// on focus changes because their look may depend on ODS_FOCUS.
bool IsOwnerDrawn(const WindowState& s) {
    return s.kind == WindowKind::BitmapButton ||
           (s.kind == WindowKind::PushButton && (s.style & BS_TYPEMASK) == BS_OWNERDRAW);
}

}  // namespace

// Input for a window that does not accept it is dropped before any handler runs. HandleInput comes
// next and can consume the message; only what it declines reaches WindowProc. SendMessage calls
// WindowProc directly, so it skips both steps.
LRESULT WindowRegistry::Dispatch(CWnd* window, const MSG& msg) {
    if (IsUserInput(msg) && !AcceptsInput(window))
        return 0;
    if (window->HandleInput(msg))
        return 0;
    return window->WindowProc(msg.message, msg.wParam, msg.lParam);
}

void WindowRegistry::Paint(CWnd* window) {
    window->PaintNow();
}

BOOL CWnd::HandleInput(const MSG& msg) {
    switch (msg.message) {
    case WM_PLAT_FOCUSINPUT:
        SetFocus();
        return TRUE;
    case WM_PLAT_MENUINPUT:
        // A menu choice becomes an ordinary command with notification code 0 and no control
        // handle, so mapped handlers and OnCommand see it like any other.
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(msg.wParam), 0), 0);
        return TRUE;
    case WM_LBUTTONDOWN: {
        WindowKind kind = GetKind();
        if (kind == WindowKind::Edit || kind == WindowKind::ListBox || kind == WindowKind::ComboBox)
            SetFocus();
        // Taking the focus does not consume the click: FALSE lets it go on to WindowProc and
        // OnLButtonDown.
        return FALSE;
    }
    default:
        return FALSE;
    }
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Mapped handlers come first, and one that handles the message keeps the virtual handler below
    // from running.
    if (HandleMappedMessage(message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_COMMAND:
        if (OnCommand(wParam, lParam))
            return 0;
        break;
    case WM_NOTIFY:
        if (OnNotify(wParam, lParam, &result))
            return result;
        break;
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_PAINT:
        PaintNow();
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_SYSCOMMAND:
        OnSysCommand(static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_VSCROLL: {
        // From a control that is not a scroll bar (a spin): only mapped handlers see it.
        CWnd* from = FromHandle(reinterpret_cast<HWND>(lParam));
        // The bar stays null for the window's own scroll bar, where lParam is 0, so OnVScroll
        // overrides must accept a null pointer.
        auto* bar = dynamic_cast<CScrollBar*>(from);
        if (from && !bar)
            return 0;
        OnVScroll(LOWORD(wParam), HIWORD(wParam), bar);
        return 0;
    }
    case WM_HSCROLL: {
        // From a control that is not a scroll bar (a spin): only mapped handlers see it.
        CWnd* from = FromHandle(reinterpret_cast<HWND>(lParam));
        auto* bar = dynamic_cast<CScrollBar*>(from);
        if (from && !bar)
            return 0;
        OnHScroll(LOWORD(wParam), HIWORD(wParam), bar);
        return 0;
    }
    case WM_SETFOCUS:
        OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case WM_KEYDOWN:
        // The repeat count is passed as 1 whatever lParam holds; the flags are its upper bits, so
        // 0x00410001 gives 0x41.
        OnKeyDown(static_cast<UINT>(wParam), 1, static_cast<UINT>(lParam >> 16));
        return 0;
    case WM_SHOWWINDOW:
        OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        return 0;
    case WM_SIZE:
        // The new size is packed in lParam, width low and height high: 0x00C80140 gives cx 320 and
        // cy 200.
        OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<uintptr_t>(lParam)),
               HIWORD(static_cast<uintptr_t>(lParam)));
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), CPoint(LOWORD(lParam), HIWORD(lParam)));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wParam), CPoint(LOWORD(lParam), HIWORD(lParam)));
        return 0;
    default:
        break;
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_SYSCOMMAND)
        return 0;
    // The low four bits are masked off before the comparison, so 0xF063 is treated as 0xF060.
    switch (wParam & 0xFFF0) {
    case SC_CLOSE:
        SendMessage(WM_CLOSE);
        break;
    case SC_MINIMIZE:
        ShowWindow(SW_MINIMIZE);
        break;
    case SC_RESTORE:
        ShowWindow(SW_RESTORE);
        break;
    default:
        break;
    }
    return 0;
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}
BOOL CWnd::PreCreateWindow(CREATESTRUCT&) {
    return TRUE;
}
int CWnd::OnCreate(LPCREATESTRUCT) {
    return 0;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    // Splits what NotifyParent packed: the control or menu id from the low word, the notification
    // code from the high word. FALSE sends the command on to DefWindowProc, which ignores it.
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    return header ? OnNotifyMsg(static_cast<UINT>(header->idFrom), header, result) : FALSE;
}

void CWnd::OnTimer(UINT_PTR) {}
void CWnd::OnPaint() {}
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return TRUE;
}
void CWnd::OnDestroy() {}
void CWnd::PostNcDestroy() {}
// Closing by SC_CLOSE arrives here through WM_CLOSE, so an override that does not call this one
// keeps the window open.
void CWnd::OnClose() {
    DestroyWindow();
}
void CWnd::OnSysCommand(UINT id, LPARAM lParam) {
    // Calls DefWindowProc directly; going through WindowProc would lead back to this handler
    // without end.
    DefWindowProc(WM_SYSCOMMAND, id, lParam);
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
    return nullptr;
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {}

// The parent learns of the focus change from here, so an override in an edit, list box or combo
// box must call this version to keep the notification.
void CWnd::OnSetFocus(CWnd*) {
    WindowState s = Snapshot();
    if (s.kind == WindowKind::Edit)
        NotifyParent(EN_SETFOCUS);
    else if (s.kind == WindowKind::ListBox)
        NotifyParent(LBN_SETFOCUS);
    else if (s.kind == WindowKind::ComboBox)
        NotifyParent(CBN_SETFOCUS);
    if (IsOwnerDrawn(s))
        Invalidate();
}

void CWnd::OnKillFocus(CWnd*) {
    WindowState s = Snapshot();
    if (s.kind == WindowKind::Edit)
        NotifyParent(EN_KILLFOCUS);
    else if (s.kind == WindowKind::ListBox)
        NotifyParent(LBN_KILLFOCUS);
    else if (s.kind == WindowKind::ComboBox)
        NotifyParent(CBN_KILLFOCUS);
    if (IsOwnerDrawn(s))
        Invalidate();
}

void CWnd::OnKeyDown(UINT, UINT, UINT) {}
void CWnd::OnShowWindow(BOOL, UINT) {}
void CWnd::OnSize(UINT, int, int) {}
void CWnd::OnLButtonDown(UINT, CPoint) {}
void CWnd::OnLButtonUp(UINT, CPoint) {}
HCURSOR CWnd::OnQueryDragIcon() {
    return nullptr;
}
void CWnd::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = GetSafeHwnd();
    // There is no thread check here, unlike in SendMessage; the message goes to the queue instead
    // of running a handler now.
    return hwnd ? plat::PostMessage(hwnd, message, wParam, lParam) : FALSE;
}

// Runs the handler synchronously as a plain call. A result of 0 may also mean that there was no
// window or that the caller was on another thread.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_hWnd || GetOwnerThreadId() != plat::GetCurrentThreadId())
        return 0;
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* w = GetDlgItem(id);
    return w ? w->SendMessage(message, wParam, lParam) : 0;
}

void CWnd::NotifyParent(UINT code) {
    CWnd* parent = nullptr;
    int id = 0;
    {
        // Parent and id are copied under the lock, and this scope ends before the parent's handler
        // runs, so the handler is not called with the lock taken here.
        std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
        parent = m_parent;
        id = m_model.controlId;
    }
    if (!parent || GetOwnerThreadId() != plat::GetCurrentThreadId())
        return;
    // Id 1001 with code 0x100 is packed as 0x010003E9, and the control's handle travels in lParam.
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), code),
                        reinterpret_cast<LPARAM>(m_hWnd));
}

// Only records a request with the owning thread, so any thread may call it. The erase argument has
// no effect, and InvalidateRect drops its rectangle too: the whole window is repainted.
void CWnd::Invalidate(BOOL) {
    std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
    if (m_hWnd)
        plat::RequestPaint(m_model.thread, m_model.id);
}

void CWnd::InvalidateRect(LPCRECT, BOOL erase) {
    Invalidate(erase);
}

void CWnd::UpdateWindow() {
    if (m_hWnd && GetOwnerThreadId() == plat::GetCurrentThreadId())
        PaintNow();
}

BOOL CWnd::RedrawWindow(LPCRECT, void*, UINT flags) {
    // An immediate repaint asked for from another thread falls back to a queued request, because
    // PaintNow would do nothing there.
    if ((flags & RDW_UPDATENOW) && GetOwnerThreadId() == plat::GetCurrentThreadId())
        PaintNow();
    else
        Invalidate();
    return TRUE;
}

CDC* CWnd::GetDC() {
    // The window owns the context. The returned pointer stays valid while the vector grows, since
    // only the unique_ptr moves, and ends with ReleaseDC or the window object.
    m_dcs.push_back(std::make_unique<CDC>(this, false));
    return m_dcs.back().get();
}

int CWnd::ReleaseDC(CDC* dc) {
    // Searches by address without dereferencing dc, so a pointer this window does not hold just
    // returns 0.
    auto it = std::find_if(m_dcs.begin(), m_dcs.end(), [&](const auto& p) { return p.get() == dc; });
    if (it == m_dcs.end())
        return 0;
    m_dcs.erase(it);
    return 1;
}

// Asks the parent, through OnCtlColor, for this control's colors and stores them in the model.
// Top-level windows and kinds not listed in the switch return early and keep the colors they have.
void CWnd::EvaluateColors() {
    WindowState s = Snapshot();
    CWnd* parent = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
        parent = m_parent;
    }
    if (!parent)
        return;
    UINT ctlColor;
    switch (s.kind) {
    case WindowKind::Static:
    case WindowKind::Icon:
    case WindowKind::GroupBox:
    case WindowKind::CheckBox:
    case WindowKind::RadioButton:
        ctlColor = CTLCOLOR_STATIC;
        break;
    case WindowKind::Edit:
        // A read-only or disabled edit asks for the static colors, so a parent that colors its
        // labels colors these edits as well.
        ctlColor = ((s.style & ES_READONLY) || !s.enabled) ? CTLCOLOR_STATIC : CTLCOLOR_EDIT;
        break;
    case WindowKind::ListBox:
    case WindowKind::ComboBox:
        ctlColor = CTLCOLOR_LISTBOX;
        break;
    default:
        return;
    }
    CDC dc;
    // Starting from CLR_NONE shows which colors the parent really set: with a brush but no
    // SetTextColor call, the text color stays CLR_NONE.
    dc.SetTextColor(CLR_NONE);
    dc.SetBkColor(CLR_NONE);
    HBRUSH brush = parent->OnCtlColor(&dc, this, ctlColor);
    // The brush decides whether the answer counts. Without one, all three values become CLR_NONE,
    // even if the parent set colors on the context.
    COLORREF text = brush ? dc.GetTextColor() : CLR_NONE;
    COLORREF bk = brush ? dc.GetBkColor() : CLR_NONE;
    COLORREF fill = brush ? brush->GetColor() : CLR_NONE;
    // Passes 0 as the changed parts because the lambda notifies the display itself, and only when
    // a color differs. Otherwise every repaint would send a color change.
    UpdateModel(0, [&](WindowState& m) {
        if (m.textColor == text && m.textBkColor == bk && m.brushColor == fill)
            return;
        m.textColor = text;
        m.textBkColor = bk;
        m.brushColor = fill;
        WindowRegistry::NotifyChanged(m, plat::ChangeColors);
    });
}

void CWnd::PaintNow() {
    if (!m_hWnd || GetOwnerThreadId() != plat::GetCurrentThreadId())
        return;
    plat::DisplayList before;
    WindowState s;
    {
        std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
        // The old list is kept for comparison and the model's list emptied, so this paint starts
        // from nothing. The copy in s is taken afterwards and carries no drawing.
        before = std::move(m_model.paint);
        m_model.paint.clear();
        m_inPaint = true;
        s = m_model;
    }
    // Runs outside the lock scope and before any drawing, as it calls the parent's handler.
    EvaluateColors();
    if (IsOwnerDrawn(s)) {
        CDC dc(this, true);
        DRAWITEMSTRUCT dis;
        dis.CtlID = static_cast<UINT>(s.controlId);
        dis.itemState =
            (s.pushed ? ODS_SELECTED : 0u) | (s.focused ? ODS_FOCUS : 0u) | (s.enabled ? 0u : ODS_DISABLED);
        dis.hwndItem = m_hWnd;
        dis.hDC = &dc;
        // The item rectangle is in the control's own coordinates: a control at (10, 20, 110, 45)
        // gets (0, 0, 100, 25).
        dis.rcItem = CRect(0, 0, s.rect.Width(), s.rect.Height());
        DrawItem(&dis);
    } else {
        // The context passed is null and the result is ignored, so overrides must not rely on
        // either.
        OnEraseBkgnd(nullptr);
        OnPaint();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
        m_inPaint = false;
        // The handle is tested again because a handler may have destroyed the window while
        // drawing. An unchanged drawing is not sent to the display.
        if (m_hWnd && !SamePaint(before, m_model.paint))
            WindowRegistry::NotifyChanged(m_model, plat::ChangePaint);
    }
    // Children are painted after their parent, even when the parent's own drawing did not change.
    for (CWnd* child : GetChildren())
        child->PaintNow();
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    // Failure is read from the exchange object after DoDataExchange returns, so validation code
    // must record it there for UpdateData to return FALSE.
    return dx.Failed() ? FALSE : TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}
