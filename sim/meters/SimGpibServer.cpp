/*
 * Accepts local socket connections on one thread and serves each on a thread of its own, passing
 * decoded requests to the bus and writing the replies back. The accepting thread waits on the
 * listening socket and two pipes: one tells it to stop, the other that a serving thread has ended
 * and can be joined. The connection list, its done flags and m_stopping are shared under m_lock.
 * Stop must join the threads without holding that lock, because a serving thread takes it on its
 * way out.
 */
#include "sim/meters/SimGpibServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "sim/gpiblib/SimGpibWire.h"
#include "sim/meters/SimGpibBus.h"

namespace sim {
namespace {

// A frame once begun must arrive whole within this.
constexpr int kFrameTimeoutMs = 5000;

// Waits without a time limit, since a client may stay idle between frames; kFrameTimeoutMs is
// given to ReadFrame only. A hang-up also makes poll return above zero, so the shutdown in Stop
// ends this wait and the read that follows meets the end of the stream.
bool WaitReadable(int fd) {
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

}  // namespace

bool SimGpibServer::Start(const std::string& path, std::string& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating null must fit too: with a 108-byte sun_path the longest path accepted has
    // 107 characters.
    if (path.size() >= sizeof address.sun_path) {
        error = "GPIB socket path too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    m_wakeRead = pipeFds[0];
    m_wakeWrite = pipeFds[1];
    // Non-blocking: a connection that ends while the pipe is full has been said already.
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        Stop();
        return false;
    }
    m_endedRead = pipeFds[0];
    m_endedWrite = pipeFds[1];
    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A socket file left at this path would make bind fail with "address in use".
    unlink(path.c_str());
    if (m_listenFd < 0 || bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listenFd, 8) != 0) {
        error = "GPIB socket " + path + ": " + std::strerror(errno);
        Stop();
        return false;
    }
    m_path = path;
    m_stopping = false;
    m_acceptor = std::thread([this] { AcceptLoop(); });
    return true;
}

// Also cleans up after a Start that failed halfway: descriptors still at -1 are skipped. A second
// call, such as the destructor's, finds no thread to join and no path to remove.
void SimGpibServer::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        for (Connection& connection : m_connections) {
            // Only shut down here; Serve closes the descriptor itself. Finished connections are
            // passed over because their descriptor number may already belong to something else.
            if (!connection.done)
                shutdown(connection.fd, SHUT_RDWR);
        }
    }
    m_bus.Shutdown();
    if (m_wakeWrite >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t ignored = write(m_wakeWrite, &byte, 1);
    }
    if (m_acceptor.joinable())
        m_acceptor.join();
    // No thread adds to the list any more.
    for (Connection& connection : m_connections) {
        if (connection.thread.joinable())
            connection.thread.join();
    }
    m_connections.clear();
    for (int* fd : {&m_listenFd, &m_wakeRead, &m_wakeWrite, &m_endedRead, &m_endedWrite}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    if (!m_path.empty())
        unlink(m_path.c_str());
    m_path.clear();
}

size_t SimGpibServer::OpenConnections() {
    std::lock_guard<std::mutex> guard(m_lock);
    return OpenLocked();
}

size_t SimGpibServer::OpenLocked() const {
    size_t open = 0;
    for (const Connection& connection : m_connections)
        open += connection.done ? 0 : 1;
    return open;
}

void SimGpibServer::AcceptLoop() {
    for (;;) {
        pollfd fds[3] = {{m_listenFd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}, {m_endedRead, POLLIN, 0}};
        const int ready = poll(fds, 3, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || fds[1].revents)
            return;
        if (fds[2].revents) {
            char ended[64];
            // The number of bytes doesn't matter, as one pass reaps every finished connection.
            // Bytes left over only wake the loop again.
            [[maybe_unused]] const ssize_t taken = read(m_endedRead, ended, sizeof ended);
            std::lock_guard<std::mutex> guard(m_lock);
            ReapFinished();
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> guard(m_lock);
        ReapFinished();
        // A connection accepted after Stop went through the list would never be shut down, and
        // Stop would wait for its thread forever.
        if (m_stopping) {
            close(fd);
            return;
        }
        Admit(fd);
    }
}

void SimGpibServer::Admit(int fd) {
    const size_t open = OpenLocked();
    if (open >= m_maxConnections) {
        m_bus.BenchError("connection refused: " + std::to_string(open) +
                         " connections are open, the most the bench serves");
        close(fd);
        return;
    }
    // A std::list keeps this reference valid while other connections are added or erased, which
    // the serving thread relies on. The descriptor and id are set before the thread starts and
    // reads them.
    Connection& connection = m_connections.emplace_back();
    connection.fd = fd;
    connection.id = m_nextId++;
    // A connection no thread can be started for is refused; the others are served on.
    try {
        connection.thread = std::thread([this, &connection] { Serve(connection); });
    } catch (const std::system_error& e) {
        m_connections.pop_back();
        m_bus.BenchError(std::string("connection refused: no thread to serve it: ") + e.what());
        close(fd);
    }
}

void SimGpibServer::ReapFinished() {
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (!it->done) {
            ++it;
            continue;
        }
        // Joining under m_lock cannot deadlock: Serve sets done while holding the lock and needs
        // it no more after releasing it. The join must precede the erase, as destroying a joinable
        // std::thread terminates the program.
        if (it->thread.joinable())
            it->thread.join();
        it = m_connections.erase(it);
    }
}

void SimGpibServer::Serve(Connection& connection) {
    const int fd = connection.fd;
    std::string body;
    while (WaitReadable(fd) && ReadFrame(fd, body, kFrameTimeoutMs)) {
        SimGpibRequest request;
        if (!DecodeRequest(body, request))
            break;
        const SimGpibReply reply = m_bus.Handle(request, connection.id);
        if (!WriteFrame(fd, EncodeReply(reply)))
            break;
    }
    // What the client opened goes with it.
    m_bus.ReleaseConnection(connection.id);
    // Closing and setting done under one lock keeps Stop from shutting down a descriptor that is
    // already closed.
    std::lock_guard<std::mutex> guard(m_lock);
    close(fd);
    connection.done = true;
    // The accepting thread joins this one as soon as it has ended.
    const char byte = 0;
    // The pipe is non-blocking, so this write cannot stall while m_lock is held.
    [[maybe_unused]] const ssize_t said = write(m_endedWrite, &byte, 1);
}

}  // namespace sim
