/*
 * Runs one function on a std::thread and keeps its running flag and exit code under the shared
 * wait lock, so that the function's return is itself what wakes the waiters.
 */
#include "platform/os/Thread.h"

#include <system_error>

namespace plat {

Thread::~Thread() {
    Join(INFINITE);
}

bool Thread::Start(Function function) {
    if (!function)
        return false;
    bool claimed = false;
    ChangeState([&] {
        if (m_started)
            return;
        m_started = true;
        m_running = true;
        claimed = true;
    });
    if (!claimed)
        return false;

    // Held until m_thread is assigned: a Join woken by a function that ends at once waits for this
    // lock and then finds the thread joinable.
    std::lock_guard<std::mutex> join(m_joinLock);
    try {
        m_thread = std::thread([this, function = std::move(function)] {
            DWORD code = function();
            ChangeState([&] {
                m_exitCode = code;
                m_running = false;
            });
        });
    } catch (const std::system_error&) {
        // m_started stays true, so a failed start cannot be repeated on this object.
        ChangeState([this] { m_running = false; });
        return false;
    }
    return true;
}

bool Thread::Join(DWORD timeoutMs) {
    if (WaitFor(timeoutMs) != WAIT_OBJECT_0)
        return false;
    std::lock_guard<std::mutex> join(m_joinLock);
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

bool Thread::IsRunning() const {
    return ReadState([this] { return m_running; });
}

DWORD Thread::ExitCode() const {
    return ReadState([this] { return m_running ? STILL_ACTIVE : m_exitCode; });
}

}  // namespace plat
