#pragma once
// Serves the bench's GPIB bus on a local stream socket. Each connection is one program using the
// bench's driver library; calls on one connection are served in order, connections in parallel.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

class SimGpibBus;

class SimGpibServer {
public:
    explicit SimGpibServer(SimGpibBus& bus) : m_bus(bus) {}
    ~SimGpibServer() { Stop(); }
    SimGpibServer(const SimGpibServer&) = delete;
    SimGpibServer& operator=(const SimGpibServer&) = delete;

    // Listens at `path` (a file in a directory only this user can reach). False with `error` set
    // when the socket cannot be made.
    bool Start(const std::string& path, std::string& error);
    // Closes every connection and waits for the serving threads.
    void Stop();

private:
    void AcceptLoop();
    void Serve(int fd);

    SimGpibBus& m_bus;
    std::string m_path;
    int m_listenFd = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::thread m_acceptor;
    std::mutex m_lock;
    std::vector<int> m_connections;
    std::vector<std::thread> m_servers;
    bool m_stopping = false;
};

}  // namespace sim
