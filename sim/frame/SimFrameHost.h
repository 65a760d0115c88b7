#pragma once
// The frame server of one host: the mainframe and its expansion frames as the VISA layer and the
// frame library reach them, on a loopback TCP port. The wire protocol is described in
// platform/visa/VisaProtocol.md.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/core/SimMessageDevice.h"
#include "sim/frame/SimMessageSplitter.h"

namespace sim {

class BenchContext;

struct SimFrameResource {
    std::string name;  // "VXI0::3::INSTR"
    uint16_t manfId = 0;
    uint16_t modelCode = 0;
    int16_t slot = 0;
    uint16_t interfaceNumber = 0;
    bool openable = true;
    // Its sessions confirm every write once the device acted on it (a module: what the program
    // does next on another instrument, a reading of what the module drives, comes after it).
    bool confirmWrites = false;
    std::unique_ptr<SimMessageDevice> device;
    std::mutex lock;  // one message at a time per device
};

struct SimFrameFault {
    // Refuse, Silent, Drop, Delay, Empty and Status act on replies; ShortWrite on the program's
    // writes.
    enum class Kind { Refuse, Silent, Drop, Delay, Empty, Status, ShortWrite };
    Kind kind = Kind::Silent;
    std::string resource;  // empty: every resource of the host
    std::string match;     // empty: every message; else messages starting with it (any case)
    int after = 0;         // matching replies (or writes) that pass normally first
    int count = 0;         // matching replies (or writes) affected; 0 = all from then on
    int delayMs = 0;
    uint32_t status = 0;   // Status: the VISA status the read returns
    int64_t written = -1;  // ShortWrite: the bytes the module takes; below 0: half the message
    std::string section;   // for the transcript

    bool OnWrite() const { return kind == Kind::ShortWrite; }
};

// What one local client may take of the frame server: it never grows without bound nor stops
// serving the others.
//
// With a token (the bench writes a random one into the program's private configuration, which
// only its user can read, and the program sends it on every request line), the program's
// connections are told from anybody else's: they have the slots of maxConnections and may stay
// idle as long as they like (a frame session sends nothing after HELLO, a module session nothing
// while a page waits for a person). A new connection has pendingLimitMs for its request line
// (every client sends it at once); while it waits, it holds one of maxPending slots, and when
// they are full the oldest waiting connection makes way for the newest. Every connection whose
// line carries no token has a share of its own, maxOtherConnections, and is closed once it has
// been idle for idleLimitMs; when the share is full, it takes the slot of the one idle longest
// if that one has been idle for evictIdleMs at least, else it is refused with the reason. A
// wrong token is refused. So a program always gets a slot at once, unless its own are all taken.
// All on the machine's real clock: these bound dead or hostile peers, not the measurement.
// Without a token every connection is of one kind, with the request line's limit only.
struct SimFrameLimits {
    // Connections open at once; one more is refused. A program holds a few (its frame session,
    // one per module session, a short one per resource search).
    static constexpr size_t kMaxConnections = 64;
    // Time from the connection to its complete request line; a connection still silent then is
    // closed. Sessions and frame sessions may stay idle once opened.
    static constexpr int kRequestTimeoutMs = 10000;
    // With a token: connections waiting for their request line, and how long they may wait.
    static constexpr size_t kMaxPending = 16;
    static constexpr int kPendingLimitMs = 1000;
    // The share of connections without the token, and how long they may be idle.
    static constexpr size_t kMaxOtherConnections = 8;
    static constexpr int kIdleLimitMs = 10000;
    // A connection of that share makes way for a newer one only once idle this long.
    static constexpr int kEvictIdleMs = 1000;

    size_t maxConnections = kMaxConnections;
    int requestTimeoutMs = kRequestTimeoutMs;
    std::string token;  // empty: no token is asked for
    size_t maxPending = kMaxPending;
    int pendingLimitMs = kPendingLimitMs;
    size_t maxOtherConnections = kMaxOtherConnections;
    int idleLimitMs = kIdleLimitMs;
    int evictIdleMs = kEvictIdleMs;
};

class SimFrameHost {
public:
    // Starts the thread that serves one connection; may throw std::system_error as
    // std::thread does when the system has no thread to give.
    using ThreadStart = std::function<std::thread(std::function<void()>)>;

    SimFrameHost(BenchContext& context, std::string hostName, int frameCount);
    ~SimFrameHost();
    SimFrameHost(const SimFrameHost&) = delete;
    SimFrameHost& operator=(const SimFrameHost&) = delete;

    // Resources are listed in the order added.
    void AddResource(std::unique_ptr<SimFrameResource> resource);
    void AddFault(SimFrameFault fault);
    // Replaces the faults while the server runs. A fault of the section `restarted` counts its
    // replies (or writes) from 0; the others keep their counts. Write faults reach the sessions
    // opened after them only: a session agrees on confirmed writes when it opens.
    void SetFaults(std::vector<SimFrameFault> faults, const std::string& restarted);
    // Before Start: other limits (tests shorten the time-out) and another way to start threads
    // (tests make it fail).
    void SetLimits(const SimFrameLimits& limits) { m_limits = limits; }
    void SetThreadStart(ThreadStart start) { m_threadStart = std::move(start); }

    [[nodiscard]] bool Start(std::string& error);
    void Stop();

    const std::string& HostName() const { return m_hostName; }
    bool HasResource(const std::string& name) const;
    // Runs `use` on a resource's device under its lock (one message at a time): how a test looks
    // at what a module holds while the bench runs. False without such a resource or device.
    bool WithDevice(const std::string& name, const std::function<void(SimMessageDevice&)>& use);
    int Port() const { return m_port; }
    std::string Address() const;

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
        // Under m_lock: what its request line showed it to be (with a token), and whether it was
        // closed to make way for a newer connection.
        enum class Kind { Pending, Other, Program };
        Kind kind = Kind::Pending;
        bool evicted = false;
        // The machine's time of its last traffic, in ms of the steady clock.
        std::atomic<int64_t> lastTrafficMs{0};
    };

    void AcceptLoop();
    // Takes one accepted connection under m_lock: a thread to serve it, or a refusal.
    void Admit(int fd);
    // Tells the client why (an ERR line with VI_ERROR_ALLOC) and closes; a bench error.
    void Refuse(int fd, const std::string& why);
    size_t OpenConnections() const;
    void Serve(Connection& connection);
    [[nodiscard]] bool ReadRequest(Connection& connection, std::string& buffer, std::string& line);
    // The token rules on a request line: true when the connection may go on (it is the
    // program's, or another within its share); false after refusing it. `line` loses its token.
    [[nodiscard]] bool AdmitRequest(Connection& connection, std::string& line);
    // Under m_lock: makes room among the waiting connections for a new one.
    void MakeRoomForPending();
    // Under m_lock: makes room in the share of the others for `connection`, or says why not.
    bool MakeRoomForOther(const Connection& connection, std::string& why);
    size_t Open(Connection::Kind kind) const;
    // Under m_lock: closes `victim` for a newer connection, a bench error saying `what`.
    void Evict(Connection& victim, const std::string& what);
    // Receives into `buffer`; false at the end of the stream, or once a connection that is not
    // the program's has been idle for the idle limit (a bench error).
    bool ReceiveSome(Connection& connection, std::string& buffer);
    void ServeList(int fd);
    void ServeFrameSession(Connection& connection, const std::string& line);
    void ServeSession(Connection& connection, SimFrameResource& resource);
    void DrainUntilClosed(Connection& connection);
    // Hands one write to the resource's device and sends what follows from it (the write's
    // result on a session that confirms writes, the reply); false when the connection is to end.
    bool HandleWrite(int fd, SimFrameResource& resource, bool confirm,
                     const SimMessageSplitter::Write& write);
    // Sends the reply, or part of it, as the faults say; false when the connection is to end.
    bool SendReply(int fd, SimFrameResource& resource, const std::string& message, const std::string& reply);
    // The first fault of the kinds that act on writes (`onWrite`) or on replies that applies;
    // each fault counts the replies (or writes) it matches.
    std::optional<SimFrameFault> FaultFor(const SimFrameResource& resource, const std::string& message,
                                          bool onWrite);
    // Whether the resource's sessions confirm every write, once the device acted on it: a module's,
    // and those a write fault may reach.
    bool ConfirmsWrites(const SimFrameResource& resource) const;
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
    mutable std::mutex m_faultLock;  // guards m_faults and m_faultSeen: they change while it runs
    std::vector<SimFrameFault> m_faults;
    std::vector<int> m_faultSeen;  // per fault: matching replies or writes so far
    SimFrameLimits m_limits;
    ThreadStart m_threadStart;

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
