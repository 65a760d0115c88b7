/*
 * Polls a condition against a steady-clock deadline and bounds the wait for a child process with
 * the same poll.
 */
#include "tests/support/Wait.h"

#include <signal.h>
#include <sys/wait.h>

#include <thread>

namespace testsupport {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds interval) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // The condition gets one last look, since it may have come true during the final sleep.
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(interval);
    }
    return true;
}

std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
    int status = 0;
    pid_t ended = 0;
    const bool done = WaitUntil([&] { return (ended = ::waitpid(pid, &status, WNOHANG)) != 0; }, limit,
                                std::chrono::milliseconds(10));
    if (done)
        return ended == pid ? std::optional<int>(status) : std::nullopt;
    // A negative pid addresses the whole process group.
    if (::kill(-pid, SIGKILL) != 0)
        ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return std::nullopt;
}

}  // namespace testsupport
