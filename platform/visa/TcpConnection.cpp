/*
 * Wraps one IPv4 stream socket whose waits go through poll or, for the first receive after a send,
 * through the socket's own receive time-out. Send sets m_answerPending, and the next Receive
 * clears it and may block in recv itself. Connect begins with Close, which resets the descriptor,
 * that flag and the remembered time-out together, so an object can be connected again. The
 * descriptor has one owner: moving hands it over.
 */
#include "platform/visa/TcpConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>

#include "platform/visa/HostResolver.h"

namespace plat {
namespace {

int MillisecondsUntil(TcpConnection::Clock::time_point deadline) {
    if (deadline == TcpConnection::kNoDeadline)
        return -1;
    // Rounded up, since 0.3 ms cut down to 0 would make poll return at once and report a time-out
    // too early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TcpConnection::Clock::now());
    if (left.count() <= 0)
        return 0;
    return static_cast<int>(std::min<int64_t>(left.count(), INT_MAX));
}

}  // namespace

TcpConnection::~TcpConnection() {
    Close();
}

TcpConnection::TcpConnection(TcpConnection&& other) noexcept
    : m_fd(other.m_fd), m_answerPending(other.m_answerPending), m_receiveTimeout(other.m_receiveTimeout) {
    // Leaves the source closed, so that its destructor does not close the descriptor now owned
    // here.
    other.m_fd = -1;
}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
    // Without this test a self-move would close the very descriptor it is about to keep.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        m_answerPending = other.m_answerPending;
        m_receiveTimeout = other.m_receiveTimeout;
        other.m_fd = -1;
    }
    return *this;
}

bool TcpConnection::SplitHostPort(const std::string& hostPort, std::string& host, uint16_t& port) {
    // The last colon separates the port; a colon in front means an empty host and is refused.
    size_t colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string_view digits(hostPort.data() + colon + 1, hostPort.size() - colon - 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // An empty port fails through `ec`, and trailing text such as "80x" through the end check. The
    // range is tested while the value is still wide, before the cast to 16 bits.
    if (ec != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 65535)
        return false;
    host = hostPort.substr(0, colon);
    port = static_cast<uint16_t>(value);
    return true;
}

TcpConnection::Clock::time_point TcpConnection::DeadlineAfter(uint32_t milliseconds) {
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

bool TcpConnection::Connect(const std::string& hostPort, Clock::time_point deadline, std::string& error,
                            bool* timedOut) {
    std::string host;
    uint16_t port = 0;
    if (!SplitHostPort(hostPort, host, port)) {
        error = "'" + hostPort + "' is not host:port";
        return false;
    }
    return Connect(host, port, deadline, error, timedOut);
}

bool TcpConnection::Connect(const std::string& host, uint16_t port, Clock::time_point deadline,
                            std::string& error, bool* timedOut) {
    if (timedOut)
        *timedOut = false;
    // An earlier conversation ends even if the new attempt fails, and each failure below leaves
    // the object closed.
    Close();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // The name's lookup counts against the same deadline as the connection.
    switch (ResolveHost(host, deadline, address.sin_addr.s_addr, error)) {
    case ResolveResult::Ok:
        break;
    case ResolveResult::TimedOut:
        if (timedOut)
            *timedOut = true;
        return false;
    case ResolveResult::Failed:
        return false;
    }
    // Non-blocking, so that connect returns with EINPROGRESS at once and the waiting is done in
    // poll, where the deadline applies.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string where = host + ":" + std::to_string(port);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        error = where + ": " + std::strerror(errno);
        Close();
        return false;
    }
    bool failed = false;
    if (!WaitFor(POLLOUT, deadline, failed)) {
        error = where + ": no answer in time";
        if (timedOut)
            *timedOut = true;
        Close();
        return false;
    }
    // A writable socket only says that the attempt has ended. SO_ERROR tells how, for instance
    // with ECONNREFUSED, which is why `failed` is not looked at here.
    int socketError = 0;
    socklen_t length = sizeof socketError;
    ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &socketError, &length);
    if (socketError != 0) {
        error = where + ": " + std::strerror(socketError);
        Close();
        return false;
    }
    // Blocking from here on, so that a receive can wait in the call itself; every other call
    // passes MSG_DONTWAIT and waits in poll with its deadline.
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

TcpConnection::Io TcpConnection::Send(const void* a, size_t aSize, const void* b, size_t bSize,
                                      Clock::time_point deadline, size_t& sent) {
    // `sent` is right on every return: after a time-out or an error it tells how much of the
    // message had already been handed to the system.
    sent = 0;
    if (m_fd < 0)
        return Io::Closed;
    size_t total = aSize + bSize;
    while (sent < total) {
        // Rebuilt on each pass from what is left. With aSize 4 and bSize 10, sent 2 gives the last
        // 2 bytes of `a` and all of `b`; sent 6 skips `a` and gives the 8 bytes of `b` from offset
        // 2.
        iovec parts[2];
        int count = 0;
        if (sent < aSize)
            parts[count++] = {const_cast<char*>(static_cast<const char*>(a)) + sent, aSize - sent};
        size_t bSent = sent > aSize ? sent - aSize : 0;
        if (bSize > bSent)
            parts[count++] = {const_cast<char*>(static_cast<const char*>(b)) + bSent, bSize - bSent};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = static_cast<size_t>(count);
        // MSG_NOSIGNAL turns a connection closed by the peer into EPIPE instead of a SIGPIPE,
        // which would by default end the process.
        ssize_t result = ::sendmsg(m_fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result > 0) {
            sent += static_cast<size_t>(result);
            m_answerPending = true;
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            bool failed = false;
            if (!WaitFor(POLLOUT, deadline, failed))
                return Io::TimedOut;
            if (failed)
                return Io::Closed;
            continue;
        }
        return (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) ? Io::Closed : Io::Failed;
    }
    return Io::Ok;
}

TcpConnection::Io TcpConnection::SendAll(const std::string& text, Clock::time_point deadline) {
    size_t sent = 0;
    return Send(text.data(), text.size(), nullptr, 0, deadline, sent);
}

TcpConnection::Io TcpConnection::Receive(std::string& buffer, Clock::time_point deadline) {
    if (m_fd < 0)
        return Io::Closed;
    char chunk[16384];
    // Right after a send the answer cannot be there yet: the receive waits for it itself,
    // bounded by the socket's receive time-out, as a query's round trip is shortest that way.
    // Later receives (the rest of a long reply) look without waiting, then poll to the deadline.
    if (m_answerPending) {
        // Cleared before the attempt, so one send allows at most one receive that blocks in the
        // call.
        m_answerPending = false;
        if (BoundReceiveWait(deadline)) {
            ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got > 0) {
                buffer.append(chunk, static_cast<size_t>(got));
                return Io::Ok;
            }
            if (got == 0)
                return Io::Closed;
            // An interrupted or expired wait is not final: the loop below looks once more, and its
            // poll decides whether the deadline has passed.
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                return errno == ECONNRESET ? Io::Closed : Io::Failed;
        }
    }
    for (;;) {
        // Reads before it polls, so data that is already there is returned even when the deadline
        // has passed.
        ssize_t got = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            buffer.append(chunk, static_cast<size_t>(got));
            return Io::Ok;
        }
        if (got == 0)
            return Io::Closed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return errno == ECONNRESET ? Io::Closed : Io::Failed;
        bool failed = false;
        // `failed` needs no check, because the next recv reports the error or the end of the
        // connection itself.
        if (!WaitFor(POLLIN, deadline, failed))
            return Io::TimedOut;
    }
}

bool TcpConnection::BoundReceiveWait(Clock::time_point deadline) {
    if (deadline == kNoDeadline)
        return false;  // poll waits without a bound; the socket's time-out cannot say "none" here
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return false;
    // The time-out set stays while it ends no later than 1 ms after the deadline: a read with the
    // same time-out as the last one then costs no call to set it.
    const auto slack = std::chrono::milliseconds(1);
    // With 1,000,000 µs set and 999,990 left, the bound is 1,000,990 and the setting stays. With
    // 500,000 left it would wait too long and is set anew.
    if (m_receiveTimeout.count() > 0 && m_receiveTimeout <= left + slack)
        return true;
    // 1,500,000 µs become 1 s and 500,000 µs. A zero timeval would mean no time-out at all; the
    // check above rules that out, as at least 1 µs is left.
    timeval wait{};
    wait.tv_sec = static_cast<time_t>(left.count() / 1'000'000);
    wait.tv_usec = static_cast<suseconds_t>(left.count() % 1'000'000);
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0)
        return false;
    m_receiveTimeout = left;
    return true;
}

// Leaves the descriptor open and m_fd unchanged, so a thread still inside a call on it cannot meet
// a reused number; Close must still follow.
void TcpConnection::Shutdown() {
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

void TcpConnection::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_answerPending = false;
    // The setting went with the old socket. If it were remembered, BoundReceiveWait could skip
    // setting it on the next one, whose recv would then wait without a bound.
    m_receiveTimeout = {};
}

bool TcpConnection::WaitFor(short events, Clock::time_point deadline, bool& failed) {
    for (;;) {
        pollfd entry{m_fd, events, 0};
        // The remaining time is worked out on each pass, so interruptions by signals do not
        // lengthen the wait.
        int result = ::poll(&entry, 1, MillisecondsUntil(deadline));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        // An error counts only when the awaited event is absent: with POLLIN and POLLHUP together
        // `failed` stays false, so data that came before the hang-up can still be read.
        failed = (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (entry.revents & events) == 0;
        return true;
    }
}

}  // namespace plat
