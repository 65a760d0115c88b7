#pragma once
// A thread that runs one function and keeps its exit code. The object is waitable: it becomes
// signalled when the function has returned. The destructor waits for the function to return, so
// the owner must first tell the thread to end (the system's threads look at an exit event at
// least every two seconds); a thread is never abandoned while it may still touch its owner.
#include <functional>
#include <mutex>
#include <thread>

#include "platform/os/Waitable.h"

namespace plat {

class Thread final : public Waitable {
public:
    using Function = std::function<DWORD()>;

    Thread() = default;
    ~Thread() override;

    // Starts `function` on a new thread; false when this object was started before or the
    // system could not create a thread.
    [[nodiscard]] bool Start(Function function);
    // True when the function has returned within `timeoutMs` (INFINITE: no limit); the thread
    // is then joined. True at once for a thread never started.
    bool Join(DWORD timeoutMs);
    bool IsRunning() const;
    // STILL_ACTIVE while running, else the function's return value (0 when never started).
    DWORD ExitCode() const;

private:
    bool IsSignalledLocked() const override { return !m_running; }
    void AcquireLocked() override {}

    // Guarded by the shared wait lock.
    bool m_started = false;
    bool m_running = false;
    DWORD m_exitCode = 0;

    std::mutex m_joinLock;
    std::thread m_thread;
};

}  // namespace plat
