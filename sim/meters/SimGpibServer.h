#pragma once
// Serves the bench's GPIB bus on a local stream socket. Each connection is one program using the
// bench's driver library; calls on one connection are served in order, connections in parallel.
// Nothing a client does grows the bench without bound: connections beyond kMaxConnections are
// refused, a connection's thread is joined once it has ended, and the descriptors a connection
// opened go with it (as a process's do when it ends). Each refusal is a bench error.
#include <atomic>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace sim {

class SimGpibBus;

class SimGpibServer {
public:
    // A program holds one connection (its driver library's) for its whole run.
    static constexpr size_t kMaxConnections = 16;

    explicit SimGpibServer(SimGpibBus& bus, size_t maxConnections = kMaxConnections)
        : m_bus(bus), m_maxConnections(maxConnections) {}
    ~SimGpibServer() { Stop(); }
    SimGpibServer(const SimGpibServer&) = delete;
    SimGpibServer& operator=(const SimGpibServer&) = delete;

    // Listens at `path` (a file in a directory only this user can reach). False with `error` set
    // when the socket cannot be made.
    bool Start(const std::string& path, std::string& error);
    // Closes every connection and waits for the serving threads.
    void Stop();

    // Connections being served now (for tests of the bounds).
    size_t OpenConnections();

private:
    struct Connection {
        int fd = -1;
        int id = 0;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void AcceptLoop();
    // Under m_lock: a thread for the connection, or a refusal.
    void Admit(int fd);
    void Serve(Connection& connection);
    // Under m_lock: joins the threads of connections that have ended.
    void ReapFinished();
    size_t OpenLocked() const;

    SimGpibBus& m_bus;
    const size_t m_maxConnections;
    std::string m_path;
    int m_listenFd = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    int m_endedRead = -1;  // a connection's thread has ended
    int m_endedWrite = -1;
    std::thread m_acceptor;
    std::mutex m_lock;
    std::list<Connection> m_connections;
    int m_nextId = 1;
    bool m_stopping = false;
};

}  // namespace sim
