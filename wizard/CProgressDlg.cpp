#include "wizard/CProgressDlg.h"

#include "platform/os/StopSignals.h"
#include "platform/ui/CButton.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/CProgressCtrl.h"
#include "platform/ui/CStatic.h"
#include "platform/ui/Message.h"
#include "platform/ui/MessageBox.h"

namespace {

// A hide request that reaches a nested loop on the progress thread (a box, a modal dialog) would
// be lost there; the message-filter hook takes it out and leaves this note for the visible loop.
// One per program, like the hook.
std::atomic<bool> g_hideMessageDropped{false};
thread_local HHOOK t_filterHook = nullptr;

LRESULT HideMessageFilter(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code >= 0 && msg && msg->hwnd == nullptr && msg->message == CProgressDlg::kHideMessage) {
        g_hideMessageDropped.store(true);
        return 1;
    }
    return plat::CallNextHookEx(t_filterHook, code, wParam, lParam);
}

// A bound for the handshakes: far beyond anything the progress thread does, so it only matters
// when that thread is gone.
constexpr DWORD kHandshakeLimitMs = 10000;
constexpr DWORD kStartLimitMs = 10000;

}  // namespace

// The modeless dialog on template 129, owned by the progress thread.
class CProgressAbortDialog : public CDialog {
public:
    explicit CProgressAbortDialog(CProgressDlg* owner) : m_owner(owner) {
        MapClick(CProgressDlg::kAbortId, [this] { m_owner->OnUserAbort(); });
    }

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_message.SubclassDlgItem(CProgressDlg::kMessageId, this);
        m_bar.SubclassDlgItem(CProgressDlg::kProgressId, this);
        m_abort.SubclassDlgItem(CProgressDlg::kAbortId, this);
        m_bar.SetRange(0, 100);
        return TRUE;
    }

    // Escape (and the close box) mean Abort; the window itself stays until the caller hides it.
    void OnCancel() override { m_owner->OnUserAbort(); }
    void OnOK() override {}

    CStatic m_message;
    CProgressCtrl m_bar;
    CButton m_abort;

private:
    CProgressDlg* m_owner;
};

CProgressDlg::CProgressDlg() {
    // The callers post to the thread's queue, which exists only once the thread runs; waiting for
    // its start-up here keeps a Show right after construction from being lost.
    if (!CreateThread()) {
        m_ready.Set();
        return;
    }
    m_ready.Wait(kStartLimitMs);
}

CProgressDlg::~CProgressDlg() = default;

BOOL CProgressDlg::InitInstance() {
    // Without its dialog the thread still runs and answers the handshakes, so callers keep
    // working (with nothing shown); returning FALSE would delete the object under its owner.
    m_dialog = std::make_unique<CProgressAbortDialog>(this);
    if (!m_dialog->Create(kTemplateId, nullptr)) {
        m_dialog.reset();
        m_ready.Set();
        return TRUE;
    }
    ResetWindow();
    m_pMainWnd = m_dialog.get();
    m_showCount = 0;
    m_aborted.store(0);
    m_startedOk.store(true);
    m_ready.Set();
    return TRUE;
}

int CProgressDlg::ExitInstance() {
    m_startedOk.store(false);
    m_pMainWnd = nullptr;
    if (m_dialog)
        m_dialog->DestroyWindow();
    m_dialog.reset();
    return CWinThread::ExitInstance();
}

int CProgressDlg::Run() {
    MSG msg;
    int quitCode = 0;
    for (;;) {
        if (!plat::GetMessage(&msg)) {
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (msg.hwnd == nullptr) {
            switch (msg.message) {
            case kShowMessage:
                OnShowRequest();
                continue;
            case kHideMessage:
                OnHideRequest();
                continue;
            case kQuitMessage:
                plat::PostQuitMessage(0);
                continue;
            case WM_TIMER:
                if (msg.wParam != 0 && msg.wParam == m_delayTimer.load()) {
                    plat::KillTimer(nullptr, msg.wParam);
                    m_delayTimer.store(0);
                    if (m_dialog && !RunVisibleLoop(quitCode))
                        break;
                    continue;
                }
                break;
            default:
                break;
            }
        }
        if (msg.message >= WM_REGISTERED_FIRST) {
            DrainRegisteredMessages();
            continue;
        }
        if (m_dialog && m_dialog->IsDialogMessage(&msg))
            continue;
        plat::DispatchMessage(&msg);
    }
    ExitInstance();
    return quitCode;
}

void CProgressDlg::OnShowRequest() {
    if (UINT_PTR old = m_delayTimer.exchange(0))
        plat::KillTimer(nullptr, old);
    m_delayTimer.store(plat::SetTimer(nullptr, 0, kAppearDelayMs));
    Answer();
}

void CProgressDlg::OnHideRequest() {
    if (UINT_PTR timer = m_delayTimer.exchange(0))
        plat::KillTimer(nullptr, timer);
    ResetWindow();
    Answer();
}

bool CProgressDlg::RunVisibleLoop(int& quitCode) {
    m_dialog->ShowWindow(SW_SHOW);
    m_dialog->BringWindowToTop();
    bool running = true;
    MSG msg;
    for (;;) {
        if (!plat::GetMessage(&msg)) {
            quitCode = static_cast<int>(msg.wParam);
            running = false;
            break;
        }
        if (msg.hwnd == nullptr && msg.message == kShowMessage) {
            // Already visible. The caller still waits for its answer.
            Answer();
            continue;
        }
        if (msg.hwnd == nullptr && msg.message == kHideMessage)
            break;
        if (msg.hwnd == nullptr && msg.message == kQuitMessage) {
            plat::PostQuitMessage(0);
            continue;
        }
        if (msg.message >= WM_REGISTERED_FIRST) {
            DrainRegisteredMessages();
            continue;
        }
        DispatchFiltered(msg);
        const bool pushed = (m_dialog->m_abort.GetState() & BST_PUSHED) != 0;
        const bool escape = msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE;
        if (pushed || escape)
            OnUserAbort();
        if (g_hideMessageDropped.exchange(false))
            break;
    }
    // The window goes before the answer, so that Hide returns with it gone.
    ResetWindow();
    if (running)
        Answer();
    return running;
}

void CProgressDlg::DispatchFiltered(MSG& msg) {
    t_filterHook = plat::SetWindowsHookEx(WH_MSGFILTER, &HideMessageFilter, nullptr, 0);
    if (!m_dialog->IsDialogMessage(&msg))
        plat::DispatchMessage(&msg);
    if (t_filterHook)
        plat::UnhookWindowsHookEx(t_filterHook);
    t_filterHook = nullptr;
}

void CProgressDlg::DrainRegisteredMessages() {
    MSG pending;
    while (plat::PeekMessage(&pending, nullptr, WM_REGISTERED_FIRST, 0xFFFF, PM_REMOVE)) {
    }
}

void CProgressDlg::ResetWindow() {
    if (!m_dialog)
        return;
    m_dialog->ShowWindow(SW_HIDE);
    m_dialog->m_message.SetWindowText("");
    m_dialog->m_abort.EnableWindow(TRUE);
    m_dialog->m_bar.ShowWindow(SW_HIDE);
    m_dialog->m_bar.SetPos(0);
}

void CProgressDlg::OnUserAbort() {
    m_aborted.store(1);
    m_abortPressed.store(true);
}

void CProgressDlg::Answer() {
    (void)m_semaphore.Release();
}

void CProgressDlg::WaitForAnswer() {
    m_semaphore.Wait(kHandshakeLimitMs);
}

void CProgressDlg::Show(const char* viewName, const char* caption) {
    std::lock_guard<std::mutex> lock(m_callerLock);
    m_aborted.store(0);
    CString title = viewName ? viewName : "";
    if (!title.IsEmpty())
        title += ": ";
    title += caption ? caption : "";
    if (m_dialog)
        m_dialog->SetWindowText(title);
    if (++m_showCount != 1)
        return;
    if (!PostThreadMessage(kShowMessage)) {
        m_showCount = 0;
        return;
    }
    WaitForAnswer();
}

void CProgressDlg::Hide() {
    std::lock_guard<std::mutex> lock(m_callerLock);
    if (m_showCount > 0 && --m_showCount == 0) {
        if (PostThreadMessage(kHideMessage))
            WaitForAnswer();
        else
            m_showCount = 1;
    }
    if (m_waitCursor.exchange(false))
        plat::EndWaitCursor();
}

BOOL CProgressDlg::IsShown() const {
    std::lock_guard<std::mutex> lock(m_callerLock);
    return m_showCount > 0;
}

void CProgressDlg::TouchFromCaller() {
    if (!m_dialog)
        return;
    if (m_dialog->IsWindowVisible())
        m_dialog->BringWindowToTop();
    if (m_delayTimer.load() == 0 && !m_waitCursor.exchange(true))
        plat::BeginWaitCursor();
}

void CProgressDlg::SetMessage(const char* text) {
    if (!m_dialog)
        return;
    m_dialog->m_message.SetWindowText(text ? text : "");
    TouchFromCaller();
}

void CProgressDlg::GetMessage(CString& text) const {
    text.Empty();
    if (m_dialog)
        m_dialog->m_message.GetWindowText(text);
}

void CProgressDlg::SetProgress(int percent) {
    if (!m_dialog)
        return;
    if (percent < 0) {
        m_dialog->m_bar.ShowWindow(SW_HIDE);
    } else {
        m_dialog->m_bar.SetPos(percent);
        m_dialog->m_bar.ShowWindow(SW_SHOW);
    }
    TouchFromCaller();
}

BOOL CProgressDlg::Aborted() {
    TouchFromCaller();
    // A stop asked for by a signal is an Abort nobody can take back.
    return m_aborted.load() != 0 || plat::StopRequested();
}

void CProgressDlg::EnableAbort() {
    if (m_dialog)
        m_dialog->m_abort.EnableWindow(TRUE);
    m_aborted.store(0);
}

void CProgressDlg::DisableAbort() {
    if (m_dialog)
        m_dialog->m_abort.EnableWindow(FALSE);
    m_aborted.store(0);
}

bool CProgressDlg::Shutdown(DWORD waitMs) {
    // Taken before the request: the object may be gone as soon as the thread sees it.
    plat::ThreadEndHandle ended = GetEndHandle();
    if (!PostThreadMessage(kQuitMessage))
        return ended.Ended();
    return ended.Wait(waitMs);
}
