/*
 * Runs the program's entry on its own thread and answers whether UI threads are idle. Start copies
 * the arguments, launches the thread and returns once it is running; the thread later records its
 * exit code and wakes those in WaitForEnd. Quits travel through the thread's message queue under
 * the queue mutex, while start, end and exit code sit under a separate mutex in the shared state.
 */
#include "platform/ui/ProgramThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/StopSignals.h"
#include "platform/ui/ThreadQueue_p.h"

namespace plat {

// Held by shared_ptr from both the owner and the thread's lambda, so a detached thread can still
// use it after the ProgramThread is gone.
struct ProgramThread::State {
    std::mutex mutex;
    std::condition_variable cv;
    std::thread thread;
    bool started = false;
    bool running = false;
    bool ended = false;
    int exitCode = 0;
    DWORD threadId = 0;
    std::vector<std::string> args;
};

ProgramThread::ProgramThread() : m_state(std::make_shared<State>()) {}

ProgramThread::~ProgramThread() {
    // Not joinable means Start never launched a thread, so there is nothing to wait for.
    if (!m_state->thread.joinable())
        return;
    if (WaitForEnd(5000))
        m_state->thread.join();
    else
        m_state->thread.detach();  // a program that never ends must not hang its owner
}

bool ProgramThread::Start(ProgramEntry entry, int argc, char** argv) {
    std::shared_ptr<State> state = m_state;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->started)
            return false;
        state->started = true;
        for (int i = 0; i < argc; ++i)
            state->args.emplace_back(argv[i] ? argv[i] : "");
    }
    state->thread = std::thread([state, entry = std::move(entry)] {
        // Creates this thread's queue before `running` is set, so a PostQuit made after Start
        // returns has a queue to find.
        MarkProgramThread(true);
        std::vector<char*> argvCopy;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->threadId = GetCurrentThreadId();
            state->running = true;
            // These pointers lead into the strings in `args`, which stay put because a second
            // Start is refused before it can add more.
            for (std::string& a : state->args)
                argvCopy.push_back(a.data());
            argvCopy.push_back(nullptr);
        }
        state->cv.notify_all();
        // A stop asked for by a signal ends every loop of the program, as quit does: the windows
        // close, the code after them leaves the instruments safe, and the program ends with the
        // signal's code. Polling work (a procedure) sees it at its next safe point.
        const DWORD self = state->threadId;
        const int listener = AddStopListener([self](int number) { PostQuitTo(self, 128 + number); });
        // The added null is left out of argc: two arguments make three pointers and an argc of 2.
        // A stop requested before this point skips the entry altogether.
        int code = StopRequested() ? 0 : entry(static_cast<int>(argvCopy.size()) - 1, argvCopy.data());
        RemoveStopListener(listener);
        code = StopExitCode(code);
        MarkProgramThread(false);
        std::lock_guard<std::mutex> lock(state->mutex);
        // Code and flag change under one lock, so a caller that has seen the end reads the final
        // exit code.
        state->exitCode = code;
        state->ended = true;
        state->cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(state->mutex);
    state->cv.wait(lock, [&] { return state->running || state->ended; });
    return true;
}

bool ProgramThread::Started() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->started;
}

bool ProgramThread::HasEnded() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->ended;
}

bool ProgramThread::WaitForEnd(DWORD timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // A thread that was never started counts as ended; waiting for it would just use up the
    // time-out.
    if (!m_state->started)
        return true;
    return m_state->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_state->ended; });
}

int ProgramThread::ExitCode() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->exitCode;
}

DWORD ProgramThread::ThreadId() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->threadId;
}

bool ProgramThread::PostQuit(int code) const {
    return PostQuitTo(ThreadId(), code);
}

bool PostQuitTo(DWORD id, int code) {
    // Id 0 means the program thread has not started yet.
    if (!id)
        return false;
    std::lock_guard<std::mutex> lock(QueueMutex());
    ThreadQueue* q = FindQueueLocked(id);
    if (!q)
        return false;
    // Quit is a flag rather than a queued message, so a second call before it is taken just
    // replaces the code.
    q->quit = true;
    q->quitCode = code;
    q->wake.notify_all();
    ActivityChanged().notify_all();
    return true;
}

namespace {

// Waits, holding the queue mutex between looks, until isIdle (called with it held) says so.
template <typename IsIdleLocked> bool WaitUntilIdleLocked(IsIdleLocked isIdle, DWORD timeoutMs) {
    // Idleness is tested before the deadline, so a time-out of 0 still gets one look. With 25 ms
    // and no notifications the waits are about 10, 10 and 5 ms.
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(QueueMutex());
    while (!isIdle()) {
        auto now = SteadyClock::now();
        if (now >= deadline)
            return false;
        // Timers falling due change idleness without a notification: look again soon.
        auto slice = std::min<SteadyClock::duration>(deadline - now, std::chrono::milliseconds(10));
        ActivityChanged().wait_for(lock, slice);
    }
    return true;
}

}  // namespace

bool IsUiIdle() {
    std::lock_guard<std::mutex> lock(QueueMutex());
    return AllIdleLocked(nullptr);
}

bool WaitForUiIdle(DWORD timeoutMs) {
    return WaitUntilIdleLocked([] { return AllIdleLocked(nullptr); }, timeoutMs);
}

bool IsThreadIdle(DWORD threadId) {
    std::lock_guard<std::mutex> lock(QueueMutex());
    return ThreadIdleLocked(threadId);
}

bool WaitForThreadIdle(DWORD threadId, DWORD timeoutMs) {
    return WaitUntilIdleLocked([threadId] { return ThreadIdleLocked(threadId); }, timeoutMs);
}

std::string DescribeUiActivity() {
    std::lock_guard<std::mutex> lock(QueueMutex());
    std::string busy;
    // Passing a string makes the check go on past the first busy thread and list the others too.
    AllIdleLocked(&busy);
    return busy.empty() ? "every UI thread is idle" : busy;
}

}  // namespace plat
