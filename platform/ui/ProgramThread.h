#pragma once
// The program thread, and whether the program is idle. A display runs the program's entry on
// a program thread of its own (the process's main thread belongs to the display) and waits for
// it with a limit.
//
// Idle: every thread that owns windows (and the program thread while it runs, windows or not)
// is blocked on an empty queue: waiting in GetMessage / WaitMessage with nothing posted, no
// paint pending and no timer due; a thread in a box's or file dialog's nested loop counts as
// idle while it waits for the answer. Drivers use this to act only when the program waits for
// the user.
#include <functional>
#include <memory>
#include <string>

#include "platform/os/CString.h"
#include "platform/ui/UiTypes.h"

namespace plat {

using ProgramEntry = std::function<int(int argc, char** argv)>;

class ProgramThread {
public:
    ProgramThread();
    ~ProgramThread();  // waits up to 5 s for the thread; then leaves it running (detached)
    ProgramThread(const ProgramThread&) = delete;
    ProgramThread& operator=(const ProgramThread&) = delete;

    // Starts `entry` with a copy of the arguments. False when already started.
    bool Start(ProgramEntry entry, int argc, char** argv);
    bool Started() const;
    bool HasEnded() const;
    // False on time-out.
    bool WaitForEnd(DWORD timeoutMs) const;
    // The entry's result (valid once ended).
    int ExitCode() const;
    // The program thread's framework thread id (0 until it has started).
    DWORD ThreadId() const;
    // Posts quit to the program thread (ends every loop of it). A stop asked for by a signal
    // (platform/os/StopSignals.h) does the same, and the program then ends with 128 + the
    // signal's number whatever its entry returns.
    bool PostQuit(int code) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Posts quit to the thread with framework id `threadId`; false when it has no queue.
bool PostQuitTo(DWORD threadId, int code);

bool IsUiIdle();
// The same for one thread: blocked on an empty queue (or in a box's loop). A thread without a
// queue counts as idle.
bool IsThreadIdle(DWORD threadId);
bool WaitForThreadIdle(DWORD threadId, DWORD timeoutMs);
// Waits until IsUiIdle(); false on time-out.
bool WaitForUiIdle(DWORD timeoutMs);
// For failure messages: which threads are busy and what they last did.
std::string DescribeUiActivity();

}  // namespace plat
