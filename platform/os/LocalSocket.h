#pragma once
// Local (Unix-domain) stream sockets named by a path, and one request to such a socket that
// answers in lines. A socket address holds at most 107 bytes of path; a longer path (a private
// directory deep in a build tree) is reached through the directory's descriptor, so any path
// works.
#include <functional>
#include <string>
#include <string_view>

namespace plat {

// A socket listening at `path` (close-on-exec); a stale socket left there by an earlier run is
// replaced, anything else at the name is refused. -1 with the reason in `error`.
[[nodiscard]] int ListenLocalSocket(const std::string& path, int backlog, std::string& error);

// A socket connected to `path` (close-on-exec, blocking); -1 with the reason in `error`.
[[nodiscard]] int ConnectLocalSocket(const std::string& path, std::string& error);

struct LocalRequestLimits {
    int timeoutMs = 10000;            // from the connection to the answer's last line
    size_t maxAnswerBytes = 1 << 20;  // an answer that grows beyond this is refused
};

// Sends `line` (a line feed is added) to the socket at `path` and reads the answer's lines until
// one for which `isLast` holds; they come back in `answer`, each ended by its line feed. False
// with the reason in `error` when the socket cannot be reached, the peer ends or goes silent
// before its last line, or the answer passes its bound (`answer` then holds what came).
[[nodiscard]] bool LocalRequest(const std::string& path, std::string_view line,
                                const std::function<bool(std::string_view line)>& isLast,
                                const LocalRequestLimits& limits, std::string& answer, std::string& error);

}  // namespace plat
