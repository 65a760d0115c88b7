#pragma once
// A TCP connection with bounded waits: connecting, sending and receiving each take a deadline,
// so nothing that talks to an instrument or a frame server can hang. Nagle's algorithm is off:
// every message is one small write that must leave at once. Not thread-safe; callers serialise.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

class TcpConnection {
public:
    using Clock = std::chrono::steady_clock;
    // No deadline: wait as long as it takes.
    static constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

    enum class Io { Ok, TimedOut, Closed, Failed };

    TcpConnection() = default;
    ~TcpConnection();
    TcpConnection(TcpConnection&& other) noexcept;
    TcpConnection& operator=(TcpConnection&& other) noexcept;
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // "host:port"; the host is an IPv4 address or a name, whose lookup the deadline bounds too
    // (HostResolver.h). `error` says what failed; `timedOut` tells a silent peer (or name
    // server) from a refusing one.
    [[nodiscard]] bool Connect(const std::string& hostPort, Clock::time_point deadline, std::string& error,
                               bool* timedOut = nullptr);
    [[nodiscard]] bool Connect(const std::string& host, uint16_t port, Clock::time_point deadline,
                               std::string& error, bool* timedOut = nullptr);

    bool IsOpen() const { return m_fd >= 0; }
    // Sends all of `a` then all of `b` (b may be empty) in as few segments as possible; `sent`
    // counts the bytes that left.
    Io Send(const void* a, size_t aSize, const void* b, size_t bSize, Clock::time_point deadline,
            size_t& sent);
    Io SendAll(const std::string& text, Clock::time_point deadline);
    // Appends what arrives (at least one byte) to `buffer`.
    Io Receive(std::string& buffer, Clock::time_point deadline);
    // Ends the conversation: a thread blocked in Send or Receive returns Closed.
    void Shutdown();
    void Close();

    // Splits "host:port"; false when the port is missing or not a number in 1..65535.
    static bool SplitHostPort(const std::string& hostPort, std::string& host, uint16_t& port);
    // A time-out in milliseconds from now as a deadline.
    static Clock::time_point DeadlineAfter(uint32_t milliseconds);

private:
    // Waits for `events` on the socket; false when the deadline passed.
    bool WaitFor(short events, Clock::time_point deadline, bool& failed);

    // Sets the socket's receive time-out so that a waiting receive ends by `deadline` (give or
    // take 1 ms); false when it cannot (no deadline, or passed).
    bool BoundReceiveWait(Clock::time_point deadline);

    int m_fd = -1;
    bool m_answerPending = false;                   // bytes were sent since the last receive
    std::chrono::microseconds m_receiveTimeout{0};  // as set on the socket; 0: none set
};

}  // namespace plat
