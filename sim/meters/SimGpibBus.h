#pragma once
// The bench's GPIB bus with its one board (board 0): the listeners on it, the descriptors the
// program opened, and the bus calls with their NI-488.2 status results. The socket server hands
// it every call; each call is served under one lock, except that a read waiting for a reply
// waits without holding it.
//
// What a client may hold is bounded (SimGpibLimits): the descriptors of one connection, and the
// bytes a descriptor has written without END; an instrument keeps a bounded number of replies
// unread (SimGpibDevice). A refusal fails the call (EDVR, with the system's reason in ibcntl, as
// a driver out of resources does) and is a bench error.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/gpiblib/SimGpibWire.h"
#include "sim/meters/SimGpibDevice.h"

namespace sim {

class BenchTranscript;

struct SimGpibLimits {
    // A program opens one descriptor per instrument, a few at most.
    static constexpr size_t kMaxDescriptorsPerConnection = 64;
    // The longest message a program sends is a few dozen bytes.
    static constexpr size_t kMaxPendingWriteBytes = 64 * 1024;
};

struct SimGpibBusOptions {
    // False plays a bus with no board in the machine: every call fails with ENEB.
    bool boardPresent = true;
    // When above 0, no wait lasts longer than this, whatever the descriptor's time-out code
    // (tests of a listener that never answers need not wait 10 s).
    int timeoutCapMs = 0;
};

class SimGpibBus {
public:
    explicit SimGpibBus(SimGpibBusOptions options = {});

    // Puts an instrument on the bus; the bus owns it.
    SimGpibDevice* Attach(std::unique_ptr<SimGpibDevice> device);
    // Every bus call is recorded there (may be null).
    void SetTranscript(BenchTranscript* transcript);
    // Runs `fn` with the bus locked, for wiring a device while the bus serves.
    template <typename Fn> void Locked(Fn fn) {
        std::lock_guard<std::mutex> guard(m_lock);
        fn();
    }

    // One call of the client on connection `connection` (the descriptors it opens belong to it).
    SimGpibReply Handle(const SimGpibRequest& request, int connection = 0);
    // The connection has ended: its descriptors go, and reads waiting on them end.
    void ReleaseConnection(int connection);
    // A bench error of the bus (a refusal of the server's).
    void BenchError(const std::string& text);
    // Wakes every waiting read; later reads fail at once.
    void Shutdown();

    // Commands the device at these addresses received so far (copy taken under the lock).
    std::vector<std::string> Received(int primary, int secondary = 0) const;
    bool BoardOnline() const;
    // False: the board goes from the machine (every call fails with ENEB), as the option says.
    void SetBoardPresent(bool present);

private:
    struct Descriptor {
        int connection = 0;
        int pad = 0;
        int sad = 0;
        int timeoutMs = 10000;
        bool eot = true;
        std::string pendingInput;
    };

    SimGpibReply SendIfc(const SimGpibRequest& request);
    SimGpibReply FindListeners(const SimGpibRequest& request);
    SimGpibReply OpenDevice(const SimGpibRequest& request, int connection);
    SimGpibReply ClearDevice(const SimGpibRequest& request);
    SimGpibReply WriteDevice(const SimGpibRequest& request);
    SimGpibReply ReadDevice(const SimGpibRequest& request, std::unique_lock<std::mutex>& lock);
    SimGpibReply Online(const SimGpibRequest& request);

    SimGpibDevice* DeviceAt(int pad, int sad) const;
    Descriptor* DescriptorOf(int ud);
    int TimeoutMs(int code) const;
    void Log(int pad, const char* direction, const std::string& text);
    void ErrorLocked(int pad, const std::string& text);

    SimGpibBusOptions m_options;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<SimGpibDevice>> m_devices;
    std::map<int, Descriptor> m_descriptors;
    BenchTranscript* m_transcript = nullptr;
    int m_nextUd = 32;
    bool m_online = false;
    bool m_shutdown = false;
};

}  // namespace sim
