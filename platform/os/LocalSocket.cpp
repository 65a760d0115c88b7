/*
 * Opens listening and connected Unix-domain sockets and runs one line-based request over such a
 * connection. Both openers build their address with AddressOf, which may hand back a directory
 * descriptor that must stay open until bind, chmod or connect has used the address. LocalRequest
 * connects, sends its line, then alternates between testing complete lines and polling for more
 * until the last line, a failure, the size bound or the deadline ends it. Descriptors are closed
 * on the failure paths; a successful opener gives its socket to the caller.
 */
#include "platform/os/LocalSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace plat {
namespace {

std::string Reason(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

// The address of `path`, through the descriptor of its directory when the path is too long for
// an address (`directory` then holds that descriptor, for the caller to close after its call).
bool AddressOf(const std::string& path, sockaddr_un& address, int& directory, std::string& error) {
    address = {};
    address.sun_family = AF_UNIX;
    directory = -1;
    std::string name = path;
    // A name as long as the field is already too long, since the terminating NUL needs a byte as
    // well.
    if (name.size() >= sizeof address.sun_path) {
        const size_t slash = path.rfind('/');
        // "name" gives ".", "/name" gives "/" and "/a/b/name" gives "/a/b".
        const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        directory = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (directory < 0) {
            error = Reason("cannot open the directory of", path, errno);
            return false;
        }
        // Without a slash, npos + 1 wraps to 0 and the whole path is taken as the name.
        name = "/proc/self/fd/" + std::to_string(directory) + "/" + path.substr(slash + 1);
    }
    // Catches an empty path and a last component that is too long even behind the short prefix.
    if (name.empty() || name.size() >= sizeof address.sun_path) {
        error = "no socket address for " + path;
        if (directory >= 0)
            ::close(directory);
        directory = -1;
        return false;
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    return true;
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // One send may take part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL
        // turns a closed peer into an error return instead of a SIGPIPE that could end the
        // process.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

}  // namespace

int ListenLocalSocket(const std::string& path, int backlog, std::string& error) {
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link is refused even when it leads to a
    // socket.
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            error = path + " exists and is not a socket";
            return -1;
        }
        ::unlink(path.c_str());
    }
    sockaddr_un address{};
    int directory = -1;
    if (!AddressOf(path, address, directory, error))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Holds the first errno, because the later close calls may change it; once it is set, the
    // remaining steps are skipped.
    int failure = fd < 0 ? errno : 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        failure = errno;
    // Only the owner may connect, whatever the directory allows.
    if (failure == 0 && ::chmod(address.sun_path, 0600) != 0)
        failure = errno;
    if (failure == 0 && ::listen(fd, backlog) != 0)
        failure = errno;
    if (directory >= 0)
        ::close(directory);
    if (failure == 0)
        return fd;
    error = Reason("cannot listen at", path, failure);
    if (fd >= 0)
        ::close(fd);
    return -1;
}

int ConnectLocalSocket(const std::string& path, std::string& error) {
    sockaddr_un address{};
    int directory = -1;
    if (!AddressOf(path, address, directory, error))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int failure = fd < 0 ? errno : 0;
    while (failure == 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINTR)
            failure = errno;
    }
    if (directory >= 0)
        ::close(directory);
    if (failure == 0)
        return fd;
    error = Reason("cannot connect to", path, failure);
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool LocalRequest(const std::string& path, std::string_view line,
                  const std::function<bool(std::string_view line)>& isLast, const LocalRequestLimits& limits,
                  std::string& answer, std::string& error) {
    answer.clear();
    // Fixed once, so all the polls below share one time budget and a peer that sends slowly cannot
    // extend it. The steady clock ignores changes of the calendar time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.timeoutMs);
    const int fd = ConnectLocalSocket(path, error);
    if (fd < 0)
        return false;
    std::string request(line);
    request += '\n';
    // A peer that refuses the connection may answer and close before the request is taken: what
    // it said is read all the same.
    std::string sendError;
    if (!SendAll(fd, request))
        sendError = Reason("cannot send to", path, errno);
    // Start of the first line not yet tested. With "OK\nEN" received, "OK" is tested and this
    // becomes 3; "EN" waits until its line feed arrives.
    size_t lineStart = 0;
    for (;;) {
        for (size_t end = answer.find('\n', lineStart); end != std::string::npos;
             end = answer.find('\n', lineStart)) {
            std::string_view received(answer.data() + lineStart, end - lineStart);
            // The carriage return is hidden from `isLast` but stays in `answer`.
            if (!received.empty() && received.back() == '\r')
                received.remove_suffix(1);
            lineStart = end + 1;
            if (isLast(received)) {
                // Drops whatever came behind the last line.
                answer.resize(lineStart);
                ::close(fd);
                return true;
            }
        }
        // Tested after the lines, so an answer whose last line has arrived is accepted even when
        // that chunk passed the bound.
        if (answer.size() > limits.maxAnswerBytes) {
            error = "the answer of " + path + " is longer than " + std::to_string(limits.maxAnswerBytes) +
                    " bytes";
            break;
        }
        // Rounded up, so that 0.4 ms left still polls for 1 ms instead of counting as a time-out.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd readable{fd, POLLIN, 0};
        // With no time left, poll is skipped and the 0 is handled as a time-out below.
        const int ready = left > 0 ? ::poll(&readable, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            error = "no answer from " + path + " within " + std::to_string(limits.timeoutMs) + " ms";
            break;
        }
        char chunk[4096];
        // A failed poll becomes a failed read here, with poll's errno still in place for the
        // message.
        const ssize_t got = ready > 0 ? ::recv(fd, chunk, sizeof chunk, 0) : -1;
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // An earlier send failure is reported first, as it is the likelier cause of the
            // missing answer.
            error = !sendError.empty() ? sendError
                    : got == 0         ? path + " closed the connection before its answer ended"
                                       : Reason("cannot read from", path, errno);
            break;
        }
        answer.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    return false;
}

}  // namespace plat
