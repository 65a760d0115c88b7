/*
 * Keeps one message queue per thread and decides from them whether the UI is idle. A queue is
 * created on its thread's first use, entered in a shared map, and removed when the thread ends or
 * releases it. Posts, paints, quits and timers make a queue available, and a thread is idle when
 * it waits with nothing available for its filter. One mutex guards the queues, and changes notify
 * ActivityChanged so that idle waiters look again.
 */
#include "platform/ui/ThreadQueue_p.h"

#include <atomic>

namespace plat {
namespace {

// Incremented before use, so the first id is 1 and 0 can mean "no thread".
std::atomic<DWORD> g_nextThreadId{0};
thread_local DWORD t_threadId = 0;

std::map<DWORD, std::shared_ptr<ThreadQueue>>& Queues() {
    static std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    return queues;
}

// Removes the thread's queue when the thread ends, so posts to it fail and it no longer counts
// for idleness.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    void Release() {
        // An earlier ReleaseCurrentQueue leaves the pointer null, so the destructor at thread exit
        // then does nothing.
        if (!queue)
            return;
        {
            std::lock_guard<std::mutex> lock(QueueMutex());
            queue->alive = false;
            Queues().erase(queue->threadId);
            ActivityChanged().notify_all();
        }
        queue.reset();
    }
    ~QueueHolder() { Release(); }
};
thread_local QueueHolder t_queue;

bool Matches(const MSG& msg, WindowId window, UINT minFilter, UINT maxFilter) {
    // Window 0 accepts messages for any window; a real window id also rejects thread messages,
    // whose hwnd is null.
    if (window && ToWindowId(msg.hwnd) != window)
        return false;
    if (minFilter == 0 && maxFilter == 0)
        return true;
    return msg.message >= minFilter && msg.message <= maxFilter;
}

}  // namespace

DWORD GetCurrentThreadId() {
    if (!t_threadId)
        t_threadId = ++g_nextThreadId;
    return t_threadId;
}

std::mutex& QueueMutex() {
    static std::mutex mutex;
    return mutex;
}

std::condition_variable& ActivityChanged() {
    static std::condition_variable cv;
    return cv;
}

std::shared_ptr<ThreadQueue> CurrentQueue() {
    if (t_queue.queue)
        return t_queue.queue;
    auto queue = std::make_shared<ThreadQueue>();
    queue->threadId = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> lock(QueueMutex());
        Queues()[queue->threadId] = queue;
    }
    t_queue.queue = queue;
    return queue;
}

void ReleaseCurrentQueue() {
    t_queue.Release();
}

ThreadQueue* FindQueueLocked(DWORD threadId) {
    auto it = Queues().find(threadId);
    return it == Queues().end() ? nullptr : it->second.get();
}

bool PostToThreadLocked(ThreadQueue& queue, MSG msg) {
    if (!queue.alive)
        return false;
    msg.time = MessageTime();
    queue.posted.push_back(std::move(msg));
    queue.wake.notify_all();
    ActivityChanged().notify_all();
    return true;
}

// Follows the filter the thread is waiting with. If waitMin and waitMax are both WM_TIMER, a
// pending paint does not count but a due timer does. Quit counts whatever the filter.
bool HasAvailableLocked(const ThreadQueue& queue, SteadyClock::time_point now) {
    for (const MSG& msg : queue.posted)
        if (Matches(msg, queue.waitWindow, queue.waitMin, queue.waitMax))
            return true;
    if (queue.quit)
        return true;
    if (!queue.paintPending.empty() && InRange(WM_PAINT, queue.waitMin, queue.waitMax))
        return true;
    if (!InRange(WM_TIMER, queue.waitMin, queue.waitMax))
        return false;
    for (const TimerEntry& t : queue.timers)
        if (t.due <= now && (!queue.waitWindow || t.window == queue.waitWindow))
            return true;
    return false;
}

void AddWindowToThread(DWORD threadId) {
    std::lock_guard<std::mutex> lock(QueueMutex());
    if (ThreadQueue* q = FindQueueLocked(threadId))
        ++q->windowCount;
    ActivityChanged().notify_all();
}

void RemoveWindowFromThread(DWORD threadId, WindowId window) {
    std::lock_guard<std::mutex> lock(QueueMutex());
    ThreadQueue* q = FindQueueLocked(threadId);
    if (!q)
        return;
    --q->windowCount;
    // A leftover paint or timer of a destroyed window could keep HasAvailableLocked true, and the
    // thread would then never look idle.
    q->paintPending.erase(window);
    std::erase_if(q->timers, [&](const TimerEntry& t) { return t.window == window; });
    ActivityChanged().notify_all();
}

void RequestPaint(DWORD threadId, WindowId window) {
    std::lock_guard<std::mutex> lock(QueueMutex());
    ThreadQueue* q = FindQueueLocked(threadId);
    if (!q)
        return;
    // The set holds a window once, so repeated requests before the paint is handled merge into one
    // and wake nobody again.
    if (q->paintPending.insert(window).second) {
        q->wake.notify_all();
        ActivityChanged().notify_all();
    }
}

void BeginAnswerWait() {
    // Fetched before locking, because CurrentQueue may take the same non-recursive mutex itself to
    // register a new queue. The functions below keep this order too.
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(QueueMutex());
    ++q->answerWaits;
    ActivityChanged().notify_all();
}

void EndAnswerWait() {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(QueueMutex());
    --q->answerWaits;
    ActivityChanged().notify_all();
}

void MarkProgramThread(bool on) {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(QueueMutex());
    q->programThread = on;
    ActivityChanged().notify_all();
}

bool AllIdleLocked(std::string* busy) {
    bool idle = true;
    auto now = SteadyClock::now();
    for (auto& [id, q] : Queues()) {
        // A thread that merely has a queue is left out; a windowless thread counts while it runs
        // the program or waits in a box.
        bool counted = q->windowCount > 0 || q->programThread || q->answerWaits > 0;
        if (!counted)
            continue;
        // The waiting flag alone is not enough: a message may have been posted to a thread that
        // has not woken yet.
        bool blocked = q->waiting && !HasAvailableLocked(*q, now);
        if (blocked)
            continue;
        idle = false;
        // Without a string to fill, one busy thread settles the answer.
        if (!busy)
            return false;
        *busy += "thread " + std::to_string(id) + (q->programThread ? " (program thread)" : "") +
                 (q->waiting ? " has messages waiting" : " is busy") +
                 (q->lastActivity.empty() ? "" : " (" + q->lastActivity + ")") + "; ";
    }
    return idle;
}

bool ThreadIdleLocked(DWORD threadId) {
    ThreadQueue* q = FindQueueLocked(threadId);
    // Unlike AllIdleLocked, this does not ask whether the thread is counted, so a busy thread
    // without windows is reported as busy.
    return !q || (q->waiting && !HasAvailableLocked(*q, SteadyClock::now()));
}

void NoteActivity(const char* what) {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(QueueMutex());
    q->lastActivity = what;
}

}  // namespace plat
