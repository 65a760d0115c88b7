/*
 * Carries one script command to the bench's local socket and turns the answer into a Result. Send
 * reads the socket's path from the environment at every call, LocalRequest collects the answer
 * with IsStatusLine to recognise its last line, and the status line alone then decides between
 * success and refusal.
 */
#include "platform/ui_scripted/BenchChannel.h"

#include <cstdlib>
#include <string_view>

#include "platform/os/LocalSocket.h"

namespace plat::scripted {
namespace {

bool IsStatusLine(std::string_view line) {
    return line == "OK" || line.starts_with("OK ") || line.starts_with("ERR");
}

// The answer's status line, without its line end.
std::string StatusLine(const std::string& answer) {
    std::string_view text(answer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    // With no line feed left, the whole text is the status line; "probe 3\nOK 5\r\n" gives "OK 5".
    const size_t start = text.rfind('\n');
    return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

}  // namespace

Result EnvironmentBenchChannel::Send(const std::string& command, DWORD timeoutMs, std::string& answer) {
    answer.clear();
    const char* path = std::getenv(kVariable);
    if (!path || !*path)
        return Result::Fail(std::string("no bench to send \"") + command + "\" to: " + kVariable +
                            " is not set (the virtual bench sets it for the program it runs)");
    LocalRequestLimits limits;
    // Zero, and 0x7FFFFFFF or more (INFINITE among them), keep the default of LocalRequestLimits,
    // so the cast cannot turn negative.
    limits.timeoutMs =
        timeoutMs > 0 && timeoutMs < 0x7FFFFFFF ? static_cast<int>(timeoutMs) : limits.timeoutMs;
    std::string error;
    if (!LocalRequest(path, command, IsStatusLine, limits, answer, error))
        return Result::Fail("the bench did not answer \"" + command + "\": " + error);
    const std::string status = StatusLine(answer);
    if (status.starts_with("ERR"))
        return Result::Fail("the bench refused \"" + command +
                            "\": " + (status.size() > 4 ? status.substr(4) : std::string("no reason given")));
    return {};
}

}  // namespace plat::scripted
