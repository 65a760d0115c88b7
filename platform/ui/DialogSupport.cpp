/*
 * Supplies the message loop of a modal run and the steps around it. ModalOwner disables the owner
 * and notes the focus when constructed, and its other methods undo that after RunModalMessageLoop
 * returns. The keyboard helpers turn keys into the WM_COMMAND a click would send, so a dialog
 * needs one handler for both.
 */
#include "platform/ui/DialogSupport_p.h"

#include "platform/ui/CWinThread.h"
#include "platform/ui/WindowRegistry_p.h"

namespace plat {

bool IsWithin(const CWnd* ancestor, const CWnd* window) {
    for (const CWnd* w = window; w; w = w->GetParent()) {
        if (w == ancestor)
            return true;
        // A window without WS_CHILD ends the climb. The equality test comes first, so ancestor may
        // itself be top-level.
        if (!(w->GetStyle() & WS_CHILD))
            return false;
    }
    return false;
}

bool IsDialogInput(const MSG& msg) {
    return (msg.message >= WM_KEYDOWN && msg.message <= WM_CHAR) || msg.message == WM_LBUTTONDOWN ||
           msg.message == WM_LBUTTONUP;
}

void SendButtonClick(CWnd* button) {
    button->GetParent()->SendMessage(WM_COMMAND,
                                     MAKEWPARAM(static_cast<unsigned>(button->GetDlgCtrlID()), BN_CLICKED),
                                     reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
}

void SendCancelUnlessDisabled(CWnd* window) {
    CWnd* cancel = window->GetDlgItem(IDCANCEL);
    // A window with no Cancel button can still be cancelled.
    if (!cancel || cancel->IsWindowEnabled())
        window->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
}

bool IsPushButton(const CWnd* window) {
    if (!window)
        return false;
    const WindowKind kind = window->GetKind();
    return kind == WindowKind::PushButton || kind == WindowKind::BitmapButton;
}

bool PressEnterButton(CWnd& window, CWnd* target, const std::function<CWnd*()>& findDefault,
                      const std::function<void()>& noDefault) {
    if (target->GetKind() == WindowKind::Edit && (target->GetStyle() & ES_WANTRETURN))
        return false;
    CWnd* focus = CWnd::GetFocus();
    CWnd* button = IsPushButton(focus) && IsWithin(&window, focus) ? focus : findDefault();
    if (!button) {
        noDefault();
        return true;
    }
    // A button that takes no input still uses up the Enter: nothing is sent, yet the result is
    // true.
    if (AcceptsInput(button))
        SendButtonClick(button);
    return true;
}

void RunModalMessageLoop(const CWnd& window, const bool& endRequested, int& result) {
    // Both are read again each round, since a handler may set the flag or destroy the window.
    while (!endRequested && window.GetSafeHwnd()) {
        MSG msg;
        if (!GetMessage(&msg)) {
            // Posted again with the same exit code, so the enclosing loop ends too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            result = -1;
            break;
        }
        if (CallMsgFilter(&msg, MSGF_DIALOGBOX))
            continue;
        CWinThread* thread = CWinThread::Current();
        BOOL handled = thread ? thread->PreTranslateMessage(&msg) : TranslateDialogMessage(&msg);
        if (!handled)
            DispatchMessage(&msg);
    }
}

ModalOwner::ModalOwner(CWnd* parent) : m_owner(parent ? parent->GetTopLevelParent() : nullptr) {
    if (!m_owner) {
        CWinThread* thread = CWinThread::Current();
        m_owner = thread && thread->m_pMainWnd && thread->m_pMainWnd->IsWindow() ? thread->m_pMainWnd
                                                                                 : CWnd::GetActiveWindow();
    }
    // An owner already disabled, say by an outer modal run, must stay so afterwards.
    m_reenable = m_owner && m_owner->IsWindowEnabled();
    CWnd* focus = CWnd::GetFocus();
    // Kept as a handle and looked up again later, because the control may be destroyed during the
    // run.
    m_focusBefore = focus ? focus->GetSafeHwnd() : nullptr;
    if (m_owner)
        m_owner->EnableWindow(FALSE);
}

void ModalOwner::Reenable() const {
    if (!m_owner || !m_reenable)
        return;
    m_owner->EnableWindow(TRUE);
    m_owner->BringWindowToTop();
}

void ModalOwner::RestoreFocus() const {
    CWnd* restore = CWnd::FromHandle(m_focusBefore);
    if (restore && !CWnd::GetFocus())
        restore->SetFocus();
}

}  // namespace plat
