/*
 * Puts questions to the current display and blocks the asking thread until an answer arrives, and
 * keeps the nested wait cursor count. A box gets a fresh request id, is shown under the model
 * lock, and then waits without that hold; the display's side answers through AnswerMessageBox or
 * AnswerFileDialog with the same id. The cursor count is shared by all threads, and the model lock
 * guards it.
 */
#include "platform/ui/MessageBox.h"

#include <mutex>

#include "platform/os/MessageBoxHook.h"
#include "platform/ui/AnswerWait_p.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/Display.h"
#include "platform/ui/Input.h"
#include "platform/ui/ModelLock.h"

namespace plat {
namespace {

int g_waitCursor = 0;

// The lock is let go on return, so FrameworkMessageBox does not keep it while it waits for the
// answer.
bool ShowOnDisplay(const MessageBoxRequest& request) {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    Display* display = CurrentDisplay();
    if (!display)
        return false;
    display->ShowMessageBox(request);
    return true;
}

void ClosedOnDisplay(unsigned long long id) {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    if (Display* display = CurrentDisplay())
        display->MessageBoxClosed(id);
}

}  // namespace

int FrameworkMessageBox(const char* text, const char* caption, UINT style) {
    MessageBoxRequest request;
    request.id = NewRequest();
    request.text = text ? text : "";
    // A null and an empty caption both fall back to the application's title.
    request.caption = caption && *caption ? CString(caption) : AppTitle();
    request.style = style;
    request.thread = GetCurrentThreadId();
    CWnd* active = CWnd::GetActiveWindow();
    request.owner = active ? ToWindowId(active->GetSafeHwnd()) : 0;
    if (!ShowOnDisplay(request)) {
        // Nobody else would answer without a display, so the default is delivered before the wait
        // begins.
        DeliverAnswer(request.id, DefaultMessageBoxAnswer(style), CString());
        return WaitForAnswer(request.id, MSGF_MESSAGEBOX).code;
    }
    Answer answer = WaitForAnswer(request.id, MSGF_MESSAGEBOX);
    ClosedOnDisplay(request.id);
    // The wait can end without an answer; its code is then ignored and the style's default
    // returned.
    return answer.answered ? answer.code : DefaultMessageBoxAnswer(style);
}

bool AnswerMessageBox(unsigned long long requestId, int answer) {
    return DeliverAnswer(requestId, answer, CString());
}

bool AnswerFileDialog(unsigned long long requestId, bool ok, const CString& path) {
    return DeliverAnswer(requestId, ok ? IDOK : IDCANCEL, path);
}

BOOL MessageBeep(UINT type) {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    if (Display* display = CurrentDisplay())
        display->Beep(type);
    return TRUE;
}

// Callers hold the model lock and call this when the count leaves or reaches 0, so nested cursors
// do not repeat the change.
static void TellWaitCursor(bool on) {
    if (Display* display = CurrentDisplay())
        display->SetWaitCursor(on);
}

void BeginWaitCursor() {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    if (++g_waitCursor == 1)
        TellWaitCursor(true);
}

void EndWaitCursor() {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    // A CWaitCursor may outlive a RestoreWaitCursor. Without this test its destructor would take
    // the count to -1, and the next BeginWaitCursor would reach 0 instead of 1 and show nothing.
    if (g_waitCursor == 0)
        return;
    if (--g_waitCursor == 0)
        TellWaitCursor(false);
}

void RestoreWaitCursor() {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    if (g_waitCursor == 0)
        return;
    g_waitCursor = 0;
    TellWaitCursor(false);
}

bool IsWaitCursorOn() {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    return g_waitCursor > 0;
}

}  // namespace plat

int AfxMessageBox(const char* text, UINT type, UINT) {
    return plat::ShowMessageBox(text, plat::AppTitle(), type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId) {
    CString text;
    text.LoadString(stringId);
    return AfxMessageBox(text, type, helpId);
}
