/*
 * Runs the per-thread message queues, with their timers, quit state and message-filter hooks. A
 * posting thread finds the target's queue and adds to it under QueueMutex; GetMessage, PeekMessage
 * and WaitMessage work on the caller's own queue and all choose through RetrieveLocked, the two
 * blocking ones sleeping in WaitLocked between tries. Posted messages are stored, while quit,
 * paint and timer messages are built from queue state at the moment of retrieval. PumpMessage
 * joins the steps: get, pre-translate, then dispatch to a callback, the thread object or a window.
 */
#include "platform/ui/Message.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <string>

#include "platform/os/Clock.h"
#include "platform/ui/CWinThread.h"
#include "platform/ui/ThreadQueue_p.h"
#include "platform/ui/WindowRegistry_p.h"

namespace plat {
namespace {

// Takes the next message for the filter, in the order posted, quit, paint, timers.
// GetMessage sees quit whatever its filter; PeekMessage only when WM_QUIT is in its range, so a
// loop that drains one range (registered messages, say) never swallows a quit.
bool RetrieveLocked(ThreadQueue& q, MSG* out, WindowId window, UINT minFilter, UINT maxFilter, bool remove,
                    bool quitAlways = true) {
    // Messages the filter skips keep their place for a later call.
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (window && ToWindowId(it->hwnd) != window)
            continue;
        if (!InRange(it->message, minFilter, maxFilter))
            continue;
        *out = *it;
        if (remove)
            q.posted.erase(it);
        return true;
    }
    // Quit is a flag, reached only when no posted message matches. Removing it clears the flag, so
    // a nested loop that takes the quit must post it again if the outer loop is to end too.
    if (q.quit && (quitAlways || InRange(WM_QUIT, minFilter, maxFilter))) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(q.quitCode);
        out->time = MessageTime();
        if (remove)
            q.quit = false;
        return true;
    }
    if (InRange(WM_PAINT, minFilter, maxFilter)) {
        // One window is handed out per call. Erasing inside the loop works because the function
        // returns before the iterator is used again.
        for (WindowId id : q.paintPending) {
            if (window && id != window)
                continue;
            *out = MSG{};
            out->hwnd = ToHwnd(id);
            out->message = WM_PAINT;
            out->time = MessageTime();
            if (remove)
                q.paintPending.erase(id);
            return true;
        }
    }
    if (!InRange(WM_TIMER, minFilter, maxFilter))
        return false;
    auto now = SteadyClock::now();
    // The timer that has been due longest wins; on a tie, the one nearer the front of the list.
    TimerEntry* best = nullptr;
    for (TimerEntry& t : q.timers) {
        if (t.due > now || (window && t.window != window))
            continue;
        if (!best || t.due < best->due)
            best = &t;
    }
    if (!best)
        return false;
    *out = MSG{};
    out->hwnd = ToHwnd(best->window);
    out->message = WM_TIMER;
    out->wParam = best->id;
    out->lParam = reinterpret_cast<LPARAM>(best->proc);
    out->time = MessageTime();
    if (remove) {
        // The next period counts from now, not from the missed due time. With a real period of 100
        // ms, a timer due at 100 and retrieved at 350 is next due at 450.
        best->due = now + best->realPeriod;
        // A timer of the program thread is a wait of the program, as a Sleep is.
        if (q.programThread)
            CurrentClock().NoteWait(best->periodMs);
    }
    return true;
}

// A timer's period on the program's clock, in real time (a timer is a wait of the program, so
// the time scale reaches it), never below a tenth of a millisecond.
SteadyClock::duration RealTimerPeriod(UINT periodMs) {
    // For example, 50 ms at a time scale of 0.1 becomes 5 ms, while 1 ms at 0.01 would be 10,000
    // ns and is raised to 100,000.
    const double ns = static_cast<double>(periodMs) * 1e6 * TimeScale();
    return std::chrono::nanoseconds(std::max<int64_t>(100000, static_cast<int64_t>(ns)));
}

// Finds the earliest due time, even one already past; when no timer matches it returns false and
// leaves `due` unset.
bool NextTimerDue(const ThreadQueue& q, WindowId window, SteadyClock::time_point& due) {
    bool any = false;
    for (const TimerEntry& t : q.timers) {
        if (window && t.window != window)
            continue;
        if (!any || t.due < due)
            due = t.due;
        any = true;
    }
    return any;
}

// Blocks until RetrieveLocked would succeed (the caller then retrieves).
void WaitLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q, WindowId window, UINT minFilter,
                UINT maxFilter) {
    // The filter is recorded while the lock is still held, so code that takes QueueMutex during
    // the sleep can see what this thread waits for.
    q.waiting = true;
    q.waitWindow = window;
    q.waitMin = minFilter;
    q.waitMax = maxFilter;
    ActivityChanged().notify_all();
    SteadyClock::time_point due;
    // A timer limits the sleep only if the filter admits WM_TIMER. Either wait may return with
    // nothing to retrieve, so callers must loop around RetrieveLocked.
    if (InRange(WM_TIMER, minFilter, maxFilter) && NextTimerDue(q, window, due))
        q.wake.wait_until(lock, due);
    else
        q.wake.wait(lock);
    q.waiting = false;
}

struct HookEntry {
    HHOOK handle;
    HOOKPROC proc;
};
thread_local std::vector<HookEntry> t_hooks;  // newest last
std::atomic<uintptr_t> g_nextHook{1};
std::atomic<UINT_PTR> g_nextThreadTimer{1};

// The index counts from the newest hook: with three hooks, index 0 is position 2. Past the oldest
// hook the result is 0, meaning not handled.
LRESULT CallHookFrom(size_t index, int code, WPARAM wParam, LPARAM lParam) {
    if (index >= t_hooks.size())
        return 0;
    size_t pos = t_hooks.size() - 1 - index;
    return t_hooks[pos].proc(code, wParam, lParam);
}

}  // namespace

DWORD MessageTime() {
    // Zero is fixed by the first call.
    static const SteadyClock::time_point start = SteadyClock::now();
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count());
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessage(hwnd, message, wParam, lParam, nullptr);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                 std::shared_ptr<const MessagePayload> payload) {
    if (!hwnd)
        return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam);
    DWORD thread = WindowRegistry::ThreadOf(ToWindowId(hwnd));
    if (!thread)
        return FALSE;
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.payload = std::move(payload);
    std::lock_guard<std::mutex> lock(QueueMutex());
    // The owning thread's queue may be gone by now, which also gives FALSE.
    ThreadQueue* q = FindQueueLocked(thread);
    return q && PostToThreadLocked(*q, std::move(msg));
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    // Makes sure the caller has a queue before it posts to itself; another thread without a queue
    // gives FALSE.
    if (threadId == GetCurrentThreadId())
        CurrentQueue();
    MSG msg;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    std::lock_guard<std::mutex> lock(QueueMutex());
    ThreadQueue* q = FindQueueLocked(threadId);
    return q && PostToThreadLocked(*q, std::move(msg));
}

void PostQuitMessage(int exitCode) {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(QueueMutex());
    // A second call before the quit is retrieved just replaces the exit code.
    q->quit = true;
    q->quitCode = exitCode;
    q->wake.notify_all();
    ActivityChanged().notify_all();
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT minFilter, UINT maxFilter) {
    auto q = CurrentQueue();
    WindowId window = ToWindowId(hwnd);
    std::unique_lock<std::mutex> lock(QueueMutex());
    while (!RetrieveLocked(*q, msg, window, minFilter, maxFilter, true))
        WaitLocked(lock, *q, window, minFilter, maxFilter);
    return msg->message != WM_QUIT;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT minFilter, UINT maxFilter, UINT removeFlags) {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(QueueMutex());
    // The final false keeps a quit out of reach unless the range includes WM_QUIT.
    return RetrieveLocked(*q, msg, ToWindowId(hwnd), minFilter, maxFilter, (removeFlags & PM_REMOVE) != 0,
                          false);
}

BOOL WaitMessage() {
    auto q = CurrentQueue();
    std::unique_lock<std::mutex> lock(QueueMutex());
    MSG probe;
    // Probes without removing, so the message stays for the next retrieval and a due timer is not
    // rearmed.
    while (!RetrieveLocked(*q, &probe, 0, 0, 0, false))
        WaitLocked(lock, *q, 0, 0, 0);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    // RetrieveLocked put the timer's callback in lParam. This comes before the window test because
    // a thread timer has no window.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd) {
        CWinThread* thread = CWinThread::Current();
        if (!thread)
            return 0;
        LRESULT result = 0;
        // The thread's message map goes first; OnThreadMessage gets only what it leaves.
        if (thread->HandleMappedMessage(msg->message, msg->wParam, msg->lParam, result))
            return result;
        thread->OnThreadMessage(*msg);
        return 0;
    }
    CWnd* window = WindowRegistry::Find(ToWindowId(msg->hwnd));
    // A window's handlers run only on its own thread; on any other the message is dropped.
    if (!window || WindowRegistry::ThreadOf(ToWindowId(msg->hwnd)) != GetCurrentThreadId())
        return 0;
    return WindowRegistry::Dispatch(window, *msg);
}

BOOL TranslateDialogMessage(const MSG* msg) {
    if (!msg->hwnd)
        return FALSE;
    CWnd* window = WindowRegistry::Find(ToWindowId(msg->hwnd));
    for (CWnd* w = window; w; w = w->GetParent()) {
        // Each window gets a fresh copy, so changes one makes to the message reach neither its
        // parent nor the caller.
        MSG copy = *msg;
        if (w->PreTranslateMessage(&copy))
            return TRUE;
        // The walk ends at the first window that is not a child, so a dialog's owner is not asked.
        if (!(w->GetStyle() & WS_CHILD))
            break;
    }
    return FALSE;
}

BOOL PumpMessage(int* exitCode) {
    MSG msg;
    if (!GetMessage(&msg)) {
        if (exitCode)
            *exitCode = static_cast<int>(msg.wParam);
        return FALSE;
    }
    CWinThread* thread = CWinThread::Current();
    // Without a thread object, the dialog keyboard handling is called directly.
    BOOL handled = thread ? thread->PreTranslateMessage(&msg) : TranslateDialogMessage(&msg);
    if (!handled)
        DispatchMessage(&msg);
    return TRUE;
}

BOOL CallMsgFilter(MSG* msg, int code) {
    if (t_hooks.empty())
        return FALSE;
    // Only the newest hook is called here; older ones run when it passes the message on with
    // CallNextHookEx.
    return CallHookFrom(0, code, 0, reinterpret_cast<LPARAM>(msg)) != 0;
}

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, void*, DWORD threadId) {
    if (idHook != WH_MSGFILTER || !proc)
        return nullptr;
    if (threadId && threadId != GetCurrentThreadId())
        return nullptr;
    // The counter starts at 1, so a valid handle differs from the null that reports failure.
    HHOOK handle = reinterpret_cast<HHOOK>(g_nextHook++);
    t_hooks.push_back({handle, proc});
    return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    // The list is thread-local, so a hook can be removed only by the thread that set it.
    auto it =
        std::find_if(t_hooks.begin(), t_hooks.end(), [&](const HookEntry& e) { return e.handle == hook; });
    if (it == t_hooks.end())
        return FALSE;
    t_hooks.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    for (size_t i = 0; i < t_hooks.size(); ++i) {
        size_t pos = t_hooks.size() - 1 - i;
        // i is the hook's distance from the newest, so i + 1 is the next older one.
        if (t_hooks[pos].handle == hook)
            return CallHookFrom(i + 1, code, wParam, lParam);
    }
    return 0;
}

UINT RegisterWindowMessage(const char* name) {
    static std::mutex mutex;
    static std::map<std::string, UINT> names;
    static UINT next = WM_REGISTERED_FIRST;
    std::string key = name ? name : "";
    // Names are compared without regard to case, and a null name counts as an empty one.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    std::lock_guard<std::mutex> lock(mutex);
    auto it = names.find(key);
    if (it != names.end())
        return it->second;
    // Names already registered are still found above once the numbers run out.
    if (next > 0xFFFF)
        return 0;
    names[key] = next;
    return next++;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    WindowId window = ToWindowId(hwnd);
    if (window) {
        // A window timer needs a non-zero id, since 0 is the failure result.
        if (id == 0 || WindowRegistry::ThreadOf(window) != GetCurrentThreadId())
            return 0;
    }
    auto q = CurrentQueue();
    UINT period = elapseMs ? elapseMs : 1;
    const SteadyClock::duration realPeriod = RealTimerPeriod(period);
    std::lock_guard<std::mutex> lock(QueueMutex());
    auto due = SteadyClock::now() + realPeriod;
    for (TimerEntry& t : q->timers) {
        // A restart keeps the timer's place and id but replaces its period, due time and callback.
        if (t.window == window && t.id == id && id != 0) {
            t.periodMs = period;
            t.realPeriod = realPeriod;
            t.due = due;
            t.proc = proc;
            return id;
        }
    }
    // Without a window, an id that matched no running timer is replaced, so KillTimer needs the
    // returned id.
    if (!window)
        id = g_nextThreadTimer++;
    q->timers.push_back({window, id, period, realPeriod, due, proc});
    q->wake.notify_all();
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto q = CurrentQueue();
    WindowId window = ToWindowId(hwnd);
    std::lock_guard<std::mutex> lock(QueueMutex());
    // Searches the calling thread's timers only. WM_TIMER is built on retrieval, so a killed timer
    // leaves none waiting in the queue.
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const TimerEntry& t) { return t.window == window && t.id == id; });
    if (it == q->timers.end())
        return FALSE;
    q->timers.erase(it);
    return TRUE;
}

}  // namespace plat
