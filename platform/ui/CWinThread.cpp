/*
 * Runs a message loop for a thread object and reports the thread's end. A thread-local pointer
 * links the running thread to its object. The end is kept in a separately shared state, so a
 * handle taken earlier can still be waited on after the object deleted itself.
 */
#include "platform/ui/CWinThread.h"

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/ui/ThreadQueue_p.h"

namespace plat {

struct ThreadEndState {
    std::mutex mutex;
    std::condition_variable cv;
    bool ended = false;
};

bool ThreadEndHandle::Ended() const {
    // A handle without a state stands for no thread and counts as ended.
    if (!m_state)
        return true;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->ended;
}

bool ThreadEndHandle::Wait(DWORD timeoutMs) const {
    if (!m_state)
        return true;
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // Testing the flag covers both spurious wake-ups and an end that was signalled before the wait
    // began.
    auto ended = [&] { return m_state->ended; };
    if (timeoutMs == INFINITE) {
        m_state->cv.wait(lock, ended);
        return true;
    }
    return m_state->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
}

}  // namespace plat

namespace {
thread_local CWinThread* t_current = nullptr;
}  // namespace

CWinThread::CWinThread() : m_end(std::make_shared<plat::ThreadEndState>()) {}

CWinThread::~CWinThread() {
    if (t_current == this)
        t_current = nullptr;
}

CWinThread* CWinThread::Current() {
    return t_current;
}
CWinThread* AfxGetThread() {
    return CWinThread::Current();
}

void CWinThread::AttachToCurrentThread() {
    // Called for its effect: the queue has to exist before the id is used for posting.
    plat::CurrentQueue();
    m_nThreadID = plat::GetCurrentThreadId();
    t_current = this;
}

BOOL CWinThread::CreateThread(DWORD, UINT) {
    // Shared ownership keeps the promise alive while the new thread finishes set_value, even if
    // the creator has already returned.
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> ready = started->get_future();
    std::thread([this, started] {
        AttachToCurrentThread();
        started->set_value();
        ThreadMain();
    }).detach();
    // The creator may post to the thread as soon as this returns, so its queue must exist.
    ready.wait();
    return TRUE;
}

void CWinThread::ThreadMain() {
    if (InitInstance())
        Run();
    else
        ExitInstance();
    // Delete may destroy this object and m_end with it, so the state is held in a local from here
    // on.
    std::shared_ptr<plat::ThreadEndState> end = m_end;
    t_current = nullptr;
    if (m_bAutoDelete)
        Delete();
    // The end is signalled last: a waiter may let the process exit at once, and the queues'
    // clean-up must not then run against static destructors.
    plat::ReleaseCurrentQueue();
    std::lock_guard<std::mutex> lock(end->mutex);
    end->ended = true;
    end->cv.notify_all();
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return plat::PostThreadMessage(m_nThreadID, message, wParam, lParam);
}

BOOL CWinThread::InitInstance() {
    return FALSE;
}

int CWinThread::ExitInstance() {
    return m_quitCode;
}

int CWinThread::Run() {
    for (LONG idle = 0;;) {
        MSG msg;
        // The peek leaves the message in the queue. While none waits, OnIdle runs with a rising
        // count until it returns FALSE; then GetMessage blocks.
        if (!plat::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && OnIdle(idle++))
            continue;
        if (!plat::GetMessage(&msg)) {
            // Stored before ExitInstance, whose base version returns it.
            m_quitCode = static_cast<int>(msg.wParam);
            return ExitInstance();
        }
        idle = 0;
        if (!PreTranslateMessage(&msg))
            plat::DispatchMessage(&msg);
    }
}

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
    return msg->hwnd ? plat::TranslateDialogMessage(msg) : FALSE;
}

BOOL CWinThread::OnIdle(LONG) {
    return FALSE;
}

BOOL CWinThread::OnThreadMessage(const MSG&) {
    return FALSE;
}

void CWinThread::Delete() {
    delete this;
}

bool CWinThread::WaitForEnd(DWORD timeoutMs) const {
    return GetEndHandle().Wait(timeoutMs);
}
