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
    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

void SimGpibServer::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        for (int fd : m_connections)
            shutdown(fd, SHUT_RDWR);
    }
    m_bus.Shutdown();
    if (m_wakeWrite >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t ignored = write(m_wakeWrite, &byte, 1);
    }
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::vector<std::thread> servers;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        servers.swap(m_servers);
    }
    for (std::thread& t : servers)
        t.join();
    for (int* fd : {&m_listenFd, &m_wakeRead, &m_wakeWrite}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    if (!m_path.empty())
        unlink(m_path.c_str());
    m_path.clear();
}

void SimGpibServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || fds[1].revents)
            return;
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping) {
            close(fd);
            return;
        }
        // A connection no thread can be started for is closed; the others are served on.
        try {
            m_servers.emplace_back([this, fd] { Serve(fd); });
        } catch (const std::system_error&) {
            close(fd);
            continue;
        }
        m_connections.push_back(fd);
    }
}

void SimGpibServer::Serve(int fd) {
    std::string body;
    while (WaitReadable(fd) && ReadFrame(fd, body, kFrameTimeoutMs)) {
        SimGpibRequest request;
        SimGpibReply reply;
        if (!DecodeRequest(body, request))
            break;
        reply = m_bus.Handle(request);
        if (!WriteFrame(fd, EncodeReply(reply)))
            break;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (*it == fd) {
            m_connections.erase(it);
            break;
        }
    }
    close(fd);
}

}  // namespace sim
