#pragma once
// Bounded waits: a test waits for what other threads or processes do, but never without a limit,
// so a hang fails the test instead of stalling the suite.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>

namespace testsupport {

// What a test waits for something that should come at once before it gives up.
inline constexpr std::chrono::milliseconds kWaitLimit{10000};

// Polls `condition` every `interval` until it holds or `limit` has passed; whether it holds.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kWaitLimit,
               std::chrono::milliseconds interval = std::chrono::milliseconds(1));

// Waits for the child process `pid` to end and returns its wait status. At the limit the child's
// process group (else the child alone) is killed and reaped, and nullopt returned.
std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds limit);

}  // namespace testsupport
