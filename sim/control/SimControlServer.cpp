/*
 * Serves newline-ended command lines from local socket clients on a single thread that polls a
 * wake pipe, the listening socket and the open connections. Start opens the pipe and the socket
 * before the thread exists; from then on the connection list belongs to that thread until Stop has
 * joined it, so no lock guards it. Received bytes gather in a connection's buffer, and a complete
 * line goes to SimControl and is answered before the next one is taken. A slow command or a slow
 * reader therefore delays the other clients too.
 */
#include "sim/control/SimControlServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/os/LocalSocket.h"
#include "sim/control/SimControl.h"
#include "sim/core/BenchTranscript.h"

namespace sim {
namespace {

constexpr const char* kServerSource = "control";

}  // namespace

// Both are kept by reference and used from the serving thread, so they must outlive this object.
SimControlServer::SimControlServer(SimControl& control, BenchTranscript& transcript)
    : m_control(control), m_transcript(transcript) {}

SimControlServer::~SimControlServer() {
    Stop();
}

bool SimControlServer::Start(const std::string& path, std::string& error) {
    if (::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    m_listenFd = plat::ListenLocalSocket(path, 8, error);
    if (m_listenFd < 0) {
        Stop();
        return false;
    }
    // Set only once the socket listens, so after a failed listen Stop has no path to unlink.
    m_path = path;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        error = std::string("cannot start the control channel's thread: ") + e.what();
        Stop();
        return false;
    }
    return true;
}

// May run twice, or after a failed Start: closed descriptors become -1 and the path is emptied, so
// a second pass finds nothing left to release.
void SimControlServer::Stop() {
    // The byte is never read, so the pipe stays readable and Run sees it at its next poll even if
    // it was busy when the byte came.
    if (m_wakePipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::write(m_wakePipe[1], &byte, 1);
    }
    // The join comes before any close: the thread may still be polling these descriptors or
    // changing the connection list.
    if (m_thread.joinable())
        m_thread.join();
    for (Connection& connection : m_connections)
        ::close(connection.fd);
    m_connections.clear();
    for (int* fd : {&m_listenFd, &m_wakePipe[0], &m_wakePipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    if (!m_path.empty())
        ::unlink(m_path.c_str());
    m_path.clear();
}

void SimControlServer::Run() {
    for (;;) {
        // The order matters below: the wake pipe is entry 0, the listener entry 1, and the
        // connections follow from entry 2 in list order.
        std::vector<pollfd> fds = {{m_wakePipe[0], POLLIN, 0}, {m_listenFd, POLLIN, 0}};
        auto now = std::chrono::steady_clock::now();
        auto next = now + std::chrono::milliseconds(m_limits.idleMs);
        for (const Connection& connection : m_connections) {
            fds.push_back({connection.fd, POLLIN, 0});
            next = std::min(next, connection.idleSince + std::chrono::milliseconds(m_limits.idleMs));
        }
        // Rounded up, because a remainder of 0.4 ms cut to 0 would make poll return at once, again
        // and again, until the deadline is really reached.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait, 0)));
        // An interrupted poll goes on with all revents still zero, so that round only checks for
        // idle connections.
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        if (fds[1].revents & POLLIN)
            Accept();
        now = std::chrono::steady_clock::now();
        size_t index = 2;
        // The index moves on for an erased connection as well, which keeps it in step with `fds`,
        // built before any erasure.
        for (auto it = m_connections.begin(); it != m_connections.end(); ++index) {
            // The connections accepted in this round are not in `fds` yet.
            const short events = index < fds.size() ? fds[index].revents : 0;
            bool keep = true;
            if (events) {
                keep = Serve(*it);
            } else if (now - it->idleSince >= std::chrono::milliseconds(m_limits.idleMs)) {
                // A client that had its answer and stays is only closed; one that never finished a
                // line holds a connection for nothing.
                if (!it->answered || !it->buffer.empty())
                    Refuse(it->fd, "no complete request line within " + std::to_string(m_limits.idleMs) +
                                       " ms: connection closed");
                else
                    ::close(it->fd);
                // The descriptor is closed by now on either path; -1 keeps the close below from
                // hitting a number that may have been reused.
                it->fd = -1;
                keep = false;
            }
            if (keep) {
                ++it;
                continue;
            }
            if (it->fd >= 0)
                ::close(it->fd);
            it = m_connections.erase(it);
        }
    }
}

void SimControlServer::Accept() {
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // A client that stops reading cannot hold the channel.
    timeval limit{m_limits.sendTimeoutMs / 1000, (m_limits.sendTimeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
        Refuse(fd, std::string("connection refused: its peer is unknown: ") + std::strerror(errno));
        return;
    }
    if (peer.uid != ::geteuid()) {
        Refuse(fd, "connection refused: user " + std::to_string(peer.uid) + " (process " +
                       std::to_string(peer.pid) + ") is not the bench's user " + std::to_string(::geteuid()));
        return;
    }
    // With the default limit of 8, a ninth client is refused while eight are open.
    if (m_connections.size() >= m_limits.maxConnections) {
        Refuse(fd, "connection refused: " + std::to_string(m_connections.size()) +
                       " control connections are open, the most the bench serves");
        return;
    }
    m_connections.push_back({fd, {}, false, std::chrono::steady_clock::now()});
}

// Reads at most one chunk, then answers every complete line in the buffer; an unfinished rest
// waits there for the next round. It does not renew idleSince, which only an answer does.
bool SimControlServer::Serve(Connection& connection) {
    char chunk[4096];
    const ssize_t got = ::recv(connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
    // Zero means the client has closed its end; a last line without its line feed is dropped
    // unanswered.
    if (got <= 0)
        return false;
    connection.buffer.append(chunk, static_cast<size_t>(got));
    for (;;) {
        const size_t end = connection.buffer.find('\n');
        // Checks a finished line and a still growing one alike. At the default limit, 1024 bytes
        // before the line feed pass and 1025 are refused; a carriage return counts, as it is
        // stripped only afterwards.
        if ((end == std::string::npos ? connection.buffer.size() : end) > m_limits.maxRequestBytes) {
            Refuse(connection.fd, "a request line longer than " + std::to_string(m_limits.maxRequestBytes) +
                                      " bytes: connection closed");
            connection.fd = -1;
            return false;
        }
        if (end == std::string::npos)
            return true;
        std::string line = connection.buffer.substr(0, end);
        connection.buffer.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!Send(connection.fd, m_control.Command(line).Wire()))
            return false;
        connection.answered = true;
        connection.idleSince = std::chrono::steady_clock::now();
    }
}

// Takes over `fd` and closes it, so a caller that still holds it in a connection must set that to
// -1.
void SimControlServer::Refuse(int fd, const std::string& why) {
    m_transcript.Error(kServerSource, why);
    // What the client sent already is taken, so closing does not reset the connection before it
    // reads the answer; no more, so a flood cannot hold the channel.
    char ignored[4096];
    [[maybe_unused]] const ssize_t taken = ::recv(fd, ignored, sizeof ignored, MSG_DONTWAIT);
    Send(fd, "ERR " + why + "\n");
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

// Loops because send may take only part of the text. MSG_NOSIGNAL turns a vanished client into an
// error instead of a SIGPIPE that would end the process, and a send that times out also ends here
// as false.
bool SimControlServer::Send(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace sim
