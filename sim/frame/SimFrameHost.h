#pragma once
// The frame server of one host: the mainframe and its expansion frames as the VISA layer and the
// frame library reach them, on a loopback TCP port. The wire protocol is described in
// platform/visa/VisaProtocol.md.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/core/SimMessageDevice.h"

namespace sim {

class BenchContext;

struct SimFrameResource {
    std::string name;  // "VXI0::3::INSTR"
    uint16_t manfId = 0;
    uint16_t modelCode = 0;
    int16_t slot = 0;
    uint16_t interfaceNumber = 0;
    bool openable = true;
    std::unique_ptr<SimMessageDevice> device;
    std::mutex lock;  // one message at a time per device
    int replies = 0;  // replies counted for faults, under `lock`
};

struct SimFrameFault {
    enum class Kind { Refuse, Silent, Drop, Delay };
    Kind kind = Kind::Silent;
    std::string resource;  // empty: every resource of the host
    std::string match;     // empty: every message; else messages starting with it (any case)
    int after = 0;         // replies that pass normally first
    int count = 0;         // replies affected; 0 = all from then on
    int delayMs = 0;
    std::string section;  // for the transcript
};

class SimFrameHost {
public:
    SimFrameHost(BenchContext& context, std::string hostName, int frameCount);
    ~SimFrameHost();
    SimFrameHost(const SimFrameHost&) = delete;
    SimFrameHost& operator=(const SimFrameHost&) = delete;

    // Resources are listed in the order added.
    void AddResource(std::unique_ptr<SimFrameResource> resource);
    void AddFault(SimFrameFault fault);

    [[nodiscard]] bool Start(std::string& error);
    void Stop();

    const std::string& HostName() const { return m_hostName; }
    int Port() const { return m_port; }
    std::string Address() const;

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void AcceptLoop();
    void Serve(Connection& connection);
    void ServeList(int fd);
    void ServeFrameSession(int fd, const std::string& line);
    void ServeSession(int fd, SimFrameResource& resource);
    void DrainUntilClosed(int fd);
    // Sends the reply, or part of it, as the faults say; false when the connection is to end.
    bool SendReply(int fd, SimFrameResource& resource, const std::string& message, const std::string& reply);
    const SimFrameFault* FaultFor(const SimFrameResource& resource, const std::string& message,
                                  int replyIndex) const;
    bool HostIsSilent() const;
    bool HostRefuses() const;
    SimFrameResource* FindResource(const std::string& name);
    // Waits up to `ms`; false when the bench is stopping.
    bool WaitUnlessStopping(int ms);
    std::string Source(const SimFrameResource& resource) const;
    void ReapFinished();

    BenchContext& m_context;
    std::string m_hostName;
    int m_frameCount;
    std::vector<std::unique_ptr<SimFrameResource>> m_resources;
    std::vector<SimFrameFault> m_faults;

    int m_listenFd = -1;
    int m_wakePipe[2] = {-1, -1};
    int m_port = 0;
    std::thread m_acceptThread;

    std::mutex m_lock;  // guards m_connections and m_stopping
    std::condition_variable m_stopSignal;
    bool m_stopping = false;
    std::list<Connection> m_connections;
};

}  // namespace sim
