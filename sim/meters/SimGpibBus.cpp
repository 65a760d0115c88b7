/*
 * Serves GPIB library calls against simulated instruments and answers with the status words a
 * driver would return. Handle takes the lock, checks that a board is present and passes the call
 * to one handler. OpenDevice creates a numbered descriptor; writes gather bytes in it until a
 * message is complete and goes to the device, and reads wait on m_changed for the device's reply.
 * Code that removes descriptors, delivers a message or shuts the bus down therefore has to notify
 * m_changed, or a waiting read sleeps on until its deadline. Listener searches need the board on
 * line first, through SendIFC, an opened device or ibonl.
 */
#include "sim/meters/SimGpibBus.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "sim/core/BenchTranscript.h"
#include "sim/gpiblib/SimGpibStatus.h"

namespace sim {
namespace {

constexpr int kBoard = 0;
constexpr int kMaxAddress = 30;

// The return value mirrors ibsta, which suits most calls; OpenDevice overwrites it, because ibdev
// returns a descriptor or -1.
SimGpibReply Status(int sta, int err = 0, int64_t count = 0) {
    SimGpibReply reply;
    reply.ibsta = sta;
    reply.iberr = err;
    reply.ibcntl = count;
    reply.ret = sta;
    return reply;
}

// The count normally tells how much was transferred, but with EDVR the callers put an errno value
// such as EBADF in it.
SimGpibReply Fail(int err, int64_t count = 0) {
    return Status(gpib::ERR | gpib::CMPL, err, count);
}

SimGpibReply Done(int64_t count = 0, int extra = 0) {
    return Status(gpib::CMPL | gpib::CIC | extra, 0, count);
}

// 0 stands for no secondary address; otherwise the value is in its bus form, 0x60 to 0x7E, not 0
// to 30.
bool ValidSecondary(int sad) {
    return sad == 0 || (sad >= 0x60 && sad <= 0x7E);
}

}  // namespace

SimGpibBus::SimGpibBus(SimGpibBusOptions options) : m_options(options) {}

SimGpibDevice* SimGpibBus::Attach(std::unique_ptr<SimGpibDevice> device) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_devices.push_back(std::move(device));
    // The returned pointer stays good when the vector grows, since only the owning unique_ptrs
    // move and not the devices.
    return m_devices.back().get();
}

void SimGpibBus::SetTranscript(BenchTranscript* transcript) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_transcript = transcript;
}

void SimGpibBus::Shutdown() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set under the lock so that a read cannot test the flag, miss the notification and then
        // go to sleep.
        m_shutdown = true;
    }
    m_changed.notify_all();
}

std::vector<std::string> SimGpibBus::Received(int primary, int secondary) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const SimGpibDevice* device = DeviceAt(primary, secondary);
    return device ? device->Received() : std::vector<std::string>();
}

void SimGpibBus::SetBoardPresent(bool present) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_options.boardPresent = present;
}

bool SimGpibBus::BoardOnline() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_online;
}

void SimGpibBus::ReleaseConnection(int connection) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A read waiting on one of these descriptors finds it gone when notified and ends with
        // EDVR.
        std::erase_if(m_descriptors,
                      [connection](const auto& entry) { return entry.second.connection == connection; });
    }
    m_changed.notify_all();
}

void SimGpibBus::BenchError(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    // ErrorLocked expects the lock to be held and does not take it, as the mutex is not recursive;
    // code already inside the bus must call it directly rather than BenchError.
    ErrorLocked(-1, text);
}

SimGpibReply SimGpibBus::Handle(const SimGpibRequest& request, int connection) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_options.boardPresent) {
        SimGpibReply reply = Fail(gpib::ENEB);
        // Callers of ibdev look for a negative descriptor, so the status word alone would not tell
        // them of the failure.
        if (request.op == SimGpibOp::Ibdev)
            reply.ret = -1;
        return reply;
    }
    switch (request.op) {
    case SimGpibOp::SendIFC:
        return SendIfc(request);
    case SimGpibOp::FindLstn:
        return FindListeners(request);
    case SimGpibOp::Ibdev:
        return OpenDevice(request, connection);
    case SimGpibOp::Ibclr:
        return ClearDevice(request);
    case SimGpibOp::Ibwrt:
        return WriteDevice(request);
    case SimGpibOp::Ibrd:
        // The read gets the lock object itself, because its wait has to release the mutex so that
        // other connections can write meanwhile.
        return ReadDevice(request, lock);
    case SimGpibOp::Ibonl:
        return Online(request);
    }
    return Fail(gpib::EARG);
}

SimGpibReply SimGpibBus::SendIfc(const SimGpibRequest& request) {
    if (request.arg[0] != kBoard)
        return Fail(gpib::ENEB);
    m_online = true;
    Log(-1, "-", "SendIFC");
    return Done();
}

SimGpibReply SimGpibBus::FindListeners(const SimGpibRequest& request) {
    if (request.arg[0] != kBoard)
        return Fail(gpib::ENEB);
    if (!m_online)
        return Fail(gpib::ECIC);
    const int limit = request.arg[1];
    std::string found;
    int count = 0;
    bool overflow = false;
    // The request data is a packed array of two-byte addresses; a trailing odd byte is ignored.
    // The entries are copied out with memcpy because a string's bytes need not be aligned for the
    // address type.
    for (size_t i = 0; i + 1 < request.data.size(); i += 2) {
        gpib::Addr4882 listed = 0;
        std::memcpy(&listed, request.data.data() + i, sizeof listed);
        const int pad = listed;
        if (pad < 0 || pad > kMaxAddress)
            return Fail(gpib::EARG);
        for (const auto& device : m_devices) {
            // Only the primary address is compared, so one listed address can yield several
            // listeners that differ in their secondary.
            if (device->Primary() != pad || !device->Present())
                continue;
            // A full table ends the search at this address but not the call: the listeners found
            // so far are still returned, along with ETAB. A limit of 0 overflows at the first
            // listener.
            if (count >= limit) {
                overflow = true;
                break;
            }
            // The primary goes in the low byte and the secondary in the high byte: 22 with 0x60
            // gives 0x6016.
            const gpib::Addr4882 address = static_cast<gpib::Addr4882>(pad | (device->Secondary() << 8));
            found.append(reinterpret_cast<const char*>(&address), sizeof address);
            ++count;
        }
    }
    Log(-1, "-", "FindLstn: " + std::to_string(count) + " listener(s)");
    if (overflow) {
        SimGpibReply reply = Fail(gpib::ETAB, count);
        reply.data = found;
        return reply;
    }
    SimGpibReply reply = Done(count);
    reply.data = found;
    return reply;
}

SimGpibReply SimGpibBus::OpenDevice(const SimGpibRequest& request, int connection) {
    const int board = request.arg[0], pad = request.arg[1], sad = request.arg[2];
    const int tmo = request.arg[3];
    SimGpibReply reply;
    if (board != kBoard)
        reply = Fail(gpib::ENEB);
    else if (pad < 0 || pad > kMaxAddress || !ValidSecondary(sad) || tmo < 0 || tmo > 17)
        reply = Fail(gpib::EARG);
    if (reply.ibsta & gpib::ERR) {
        reply.ret = -1;
        return reply;
    }
    // Counted afresh from the map on each open, so there is no separate tally to keep in step when
    // descriptors are closed or released.
    const size_t held = static_cast<size_t>(
        std::count_if(m_descriptors.begin(), m_descriptors.end(),
                      [connection](const auto& entry) { return entry.second.connection == connection; }));
    if (held >= SimGpibLimits::kMaxDescriptorsPerConnection) {
        ErrorLocked(pad, "ibdev refused: the client holds " + std::to_string(held) +
                             " descriptors, the most the bench gives one");
        reply = Fail(gpib::EDVR, EMFILE);
        reply.ret = -1;
        return reply;
    }
    // A device call brings the board back on line, as the driver does.
    m_online = true;
    Descriptor descriptor;
    descriptor.connection = connection;
    descriptor.pad = pad;
    descriptor.sad = sad;
    // The code was checked to be 0 to 17 above, which TimeoutMs relies on when it indexes its
    // table.
    descriptor.timeoutMs = TimeoutMs(tmo);
    descriptor.eot = request.arg[4] != 0;
    // Numbers only go up and are not reused, so a closed descriptor's number cannot come to mean
    // another device while a read still waits on it. They start above 0, which Online takes as the
    // board.
    const int ud = m_nextUd++;
    m_descriptors[ud] = descriptor;
    Log(pad, "-", "ibdev secondary " + std::to_string(sad) + " -> " + std::to_string(ud));
    reply = Done();
    reply.ret = ud;
    return reply;
}

SimGpibReply SimGpibBus::ClearDevice(const SimGpibRequest& request) {
    Descriptor* descriptor = DescriptorOf(request.arg[0]);
    if (!descriptor)
        return Fail(gpib::EDVR, EBADF);
    SimGpibDevice* device = DeviceAt(descriptor->pad, descriptor->sad);
    if (!device)
        return Fail(gpib::ENOL);
    // A partly written message is dropped too, so the next write starts a new one instead of
    // continuing the old.
    descriptor->pendingInput.clear();
    device->Clear();
    return Done();
}

SimGpibReply SimGpibBus::WriteDevice(const SimGpibRequest& request) {
    Descriptor* descriptor = DescriptorOf(request.arg[0]);
    if (!descriptor)
        return Fail(gpib::EDVR, EBADF);
    SimGpibDevice* device = DeviceAt(descriptor->pad, descriptor->sad);
    if (!device)
        return Fail(gpib::ENOL);
    Log(descriptor->pad, "<", request.data);
    // The limit applies to the sum: 65,000 bytes pending plus 600 more is 65,600, over 65,536, so
    // the write fails. The descriptor stays open with an empty buffer.
    if (descriptor->pendingInput.size() + request.data.size() > SimGpibLimits::kMaxPendingWriteBytes) {
        ErrorLocked(descriptor->pad, "write refused: more than " +
                                         std::to_string(SimGpibLimits::kMaxPendingWriteBytes) +
                                         " bytes without END; the message so far is dropped");
        descriptor->pendingInput.clear();
        return Fail(gpib::EDVR, ENOBUFS);
    }
    descriptor->pendingInput += request.data;
    if (descriptor->eot) {
        std::string message;
        // The swap takes the whole message and leaves the buffer empty for the next one.
        message.swap(descriptor->pendingInput);
        device->Receive(message);
        if (const std::string dropped = device->TakeDroppedNote(); !dropped.empty())
            ErrorLocked(descriptor->pad, dropped);
        // The message may have produced a reply that a read on another connection is waiting for.
        m_changed.notify_all();
    }
    return Done(static_cast<int64_t>(request.data.size()));
}

SimGpibReply SimGpibBus::ReadDevice(const SimGpibRequest& request, std::unique_lock<std::mutex>& lock) {
    const int ud = request.arg[0];
    const int count = request.arg[1];
    Descriptor* descriptor = DescriptorOf(ud);
    if (!descriptor)
        return Fail(gpib::EDVR, EBADF);
    if (count < 0)
        return Fail(gpib::EARG);
    // Copied because the wait gives up the lock, and the descriptor may be erased meanwhile,
    // leaving the pointer dangling. After this point it is looked up again by number.
    const int pad = descriptor->pad, sad = descriptor->sad;
    // One fixed deadline, so wake-ups meant for other reads do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(descriptor->timeoutMs);
    // Wait for a talker with something to say; the descriptor may go away meanwhile.
    const bool ready = m_changed.wait_until(lock, deadline, [&] {
        SimGpibDevice* device = DeviceAt(pad, sad);
        return m_shutdown || !DescriptorOf(ud) || (device && device->HasOutput());
    });
    // Tested before the time-out, so that a descriptor closed during the wait reports EDVR and not
    // EABO.
    if (!DescriptorOf(ud))
        return Fail(gpib::EDVR, EBADF);
    SimGpibDevice* device = DeviceAt(pad, sad);
    // After a shutdown this holds even if a reply is ready, so a read then ends as a time-out.
    if (!ready || m_shutdown || !device || !device->HasOutput()) {
        Log(pad, "-", "read time-out");
        return Status(gpib::ERR | gpib::TIMO | gpib::CMPL, gpib::EABO, 0);
    }
    bool end = false;
    std::string piece = device->TakeOutput(static_cast<size_t>(count), end);
    Log(pad, ">", piece);
    // END is reported only when the device says this piece finishes its reply; without it the
    // caller knows to read on.
    SimGpibReply reply = Done(static_cast<int64_t>(piece.size()), end ? gpib::END : 0);
    reply.data = std::move(piece);
    return reply;
}

SimGpibReply SimGpibBus::Online(const SimGpibRequest& request) {
    const int ud = request.arg[0];
    const bool on = request.arg[1] != 0;
    if (ud == kBoard) {
        if (on) {
            m_online = true;
            return Done();
        }
        // Taking the board off line releases every device descriptor opened on it: a device
        // the program still holds fails from then on.
        m_online = false;
        m_descriptors.clear();
        m_changed.notify_all();
        Log(-1, "-", "board off line");
        // CIC is left out, unlike in Done, because a board off line is no longer in charge of the
        // bus.
        return Status(gpib::CMPL);
    }
    if (!DescriptorOf(ud))
        return Fail(gpib::EDVR, EBADF);
    // Setting a device on line changes nothing and only confirms that the descriptor exists.
    if (!on) {
        m_descriptors.erase(ud);
        m_changed.notify_all();
    }
    return Done();
}

SimGpibDevice* SimGpibBus::DeviceAt(int pad, int sad) const {
    // Both addresses must match exactly, and a device that is not present is passed over as if
    // unplugged. If two share an address, the one attached first answers.
    for (const auto& device : m_devices)
        if (device->Primary() == pad && device->Secondary() == sad && device->Present())
            return device.get();
    return nullptr;
}

SimGpibBus::Descriptor* SimGpibBus::DescriptorOf(int ud) {
    // The pointer is valid until that entry is erased; adding other descriptors to the map does
    // not move it.
    const auto it = m_descriptors.find(ud);
    return it == m_descriptors.end() ? nullptr : &it->second;
}

int SimGpibBus::TimeoutMs(int code) const {
    const int ms = gpib::kTimeoutMs[code];
    // The cap only shortens: with a cap of 200, a 10000 ms time-out becomes 200 and one of 100
    // stays 100. A cap of 0 turns it off.
    return m_options.timeoutCapMs > 0 && m_options.timeoutCapMs < ms ? m_options.timeoutCapMs : ms;
}

void SimGpibBus::Log(int pad, const char* direction, const std::string& text) {
    if (!m_transcript)
        return;
    // A negative pad marks an event of the bus itself, logged as GPIB0; pad 22 is logged as
    // GPIB0::22, without its secondary address. The caller holds the lock, which also guards
    // m_transcript.
    const std::string source = pad < 0 ? std::string("GPIB0") : "GPIB0::" + std::to_string(pad);
    m_transcript->Record(source, direction, BenchTranscript::Printable(text));
}

void SimGpibBus::ErrorLocked(int pad, const std::string& text) {
    if (!m_transcript)
        return;
    m_transcript->Error(pad < 0 ? std::string("GPIB0") : "GPIB0::" + std::to_string(pad), text);
}

}  // namespace sim
