#include "platform/ui/AnswerWait_p.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/ui/CWinThread.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/Display.h"
#include "platform/ui/ThreadQueue_p.h"

namespace plat {
namespace {

struct Request {
    DWORD thread = 0;
    Answer answer;
};

std::mutex& RequestMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<unsigned long long, Request>& Requests() {
    static std::map<unsigned long long, Request> requests;
    return requests;
}

std::atomic<unsigned long long> g_nextRequest{1};

bool Answered(unsigned long long id, Answer& out) {
    std::lock_guard<std::mutex> lock(RequestMutex());
    auto it = Requests().find(id);
    if (it == Requests().end() || !it->second.answer.answered)
        return false;
    out = it->second.answer;
    return true;
}

// The windows of this thread a box or file dialog makes unusable while it is open.
std::vector<CWnd*> DisableThreadWindows() {
    std::vector<CWnd*> disabled;
    DWORD me = GetCurrentThreadId();
    for (WindowId id : TopLevelWindows()) {
        CWnd* w = CWnd::FromHandle(ToHwnd(id));
        if (!w || w->GetOwnerThreadId() != me || !w->IsWindowEnabled())
            continue;
        w->EnableWindow(FALSE);
        disabled.push_back(w);
    }
    return disabled;
}

}  // namespace

unsigned long long NewRequest() {
    // The asking thread gets its queue before any display sees the request: an answer given at
    // once is posted to that queue, and a driver waiting for the thread to take it sees the
    // thread busy until it has. A worker thread without a queue looked idle until then.
    CurrentQueue();
    unsigned long long id = g_nextRequest++;
    std::lock_guard<std::mutex> lock(RequestMutex());
    Requests()[id].thread = GetCurrentThreadId();
    return id;
}

bool DeliverAnswer(unsigned long long id, int code, const CString& path) {
    DWORD thread = 0;
    {
        std::lock_guard<std::mutex> lock(RequestMutex());
        auto it = Requests().find(id);
        if (it == Requests().end() || it->second.answer.answered)
            return false;
        it->second.answer.answered = true;
        it->second.answer.code = code;
        it->second.answer.path = path;
        thread = it->second.thread;
    }
    PostThreadMessage(thread, WM_PLAT_BOXANSWER, static_cast<WPARAM>(id), code);
    return true;
}

Answer WaitForAnswer(unsigned long long id, int filterCode) {
    std::vector<CWnd*> disabled = DisableThreadWindows();
    BeginAnswerWait();
    Answer answer;
    while (!Answered(id, answer)) {
        MSG msg;
        if (!GetMessage(&msg)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            answer.quit = true;
            break;
        }
        if (msg.message == WM_PLAT_BOXANSWER && !msg.hwnd)
            continue;
        if (CallMsgFilter(&msg, filterCode))
            continue;
        CWinThread* thread = CWinThread::Current();
        BOOL handled = thread ? thread->PreTranslateMessage(&msg) : TranslateDialogMessage(&msg);
        if (!handled)
            DispatchMessage(&msg);
    }
    EndAnswerWait();
    {
        std::lock_guard<std::mutex> lock(RequestMutex());
        Requests().erase(id);
    }
    for (CWnd* w : disabled)
        if (w->IsWindow())
            w->EnableWindow(TRUE);
    return answer;
}

}  // namespace plat
