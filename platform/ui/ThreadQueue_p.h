#pragma once
// The per-thread queue behind Message.h. All queues share one mutex, so that "is every UI
// thread idle" is one consistent look.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Message.h"

namespace plat {

using SteadyClock = std::chrono::steady_clock;

struct TimerEntry {
    WindowId window = 0;  // 0: a thread timer
    UINT_PTR id = 0;
    UINT periodMs = 1;
    // The period in real time: the program's time scale shortens timers as it shortens Sleep.
    SteadyClock::duration realPeriod = std::chrono::milliseconds(1);
    SteadyClock::time_point due;
    TIMERPROC proc = nullptr;
};

struct ThreadQueue {
    DWORD threadId = 0;
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
    std::vector<TimerEntry> timers;
    std::set<WindowId> paintPending;
    // Blocked in GetMessage/WaitMessage; the filter it waits with.
    bool waiting = false;
    WindowId waitWindow = 0;
    UINT waitMin = 0;
    UINT waitMax = 0;
    int answerWaits = 0;  // nested box / file dialog loops running
    int windowCount = 0;  // live windows owned
    bool programThread = false;
    bool alive = true;
    std::string lastActivity;  // for failure messages
    std::condition_variable wake;
};

// Whether `message` passes a GetMessage filter (0, 0 lets every message pass).
inline bool InRange(UINT message, UINT minFilter, UINT maxFilter) {
    return (minFilter == 0 && maxFilter == 0) || (message >= minFilter && message <= maxFilter);
}

std::mutex& QueueMutex();
// Notified on every change that may make the process idle.
std::condition_variable& ActivityChanged();
// The calling thread's queue (created on first use).
std::shared_ptr<ThreadQueue> CurrentQueue();
// Removes the calling thread's queue now rather than in the thread's exit clean-up, so a thread
// that signals its end afterwards has nothing of the queues left to touch: posts to it fail.
void ReleaseCurrentQueue();
// Another thread's queue; null when it has none (any more). Caller holds QueueMutex.
ThreadQueue* FindQueueLocked(DWORD threadId);
// Posts under the lock; false when the queue is gone.
bool PostToThreadLocked(ThreadQueue& queue, MSG msg);
// Whether GetMessage with the queue's current wait filter would return at once. Caller holds
// QueueMutex.
bool HasAvailableLocked(const ThreadQueue& queue, SteadyClock::time_point now);

// Book-keeping from the window registry (model lock held, then the queue lock is taken).
void AddWindowToThread(DWORD threadId);
void RemoveWindowFromThread(DWORD threadId, WindowId window);
// Requests a WM_PAINT for `window` on its thread.
void RequestPaint(DWORD threadId, WindowId window);
// Nested answer loops (boxes, file dialogs) count the thread as idle while they wait.
void BeginAnswerWait();
void EndAnswerWait();
void MarkProgramThread(bool on);
void NoteActivity(const char* what);
// Whether every counted thread is idle; `busy` (when given) lists the others. Caller holds
// QueueMutex.
bool AllIdleLocked(std::string* busy);
bool ThreadIdleLocked(DWORD threadId);

}  // namespace plat
