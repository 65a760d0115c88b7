// The bench's stand-in for the GPIB driver library: the same exported functions and status
// variables, each call carried to the bench's bus over a local socket (named by the environment
// variable the bench sets). A call that cannot reach the bus fails as the driver fails when the
// system lets it down: ERR with EDVR and the system error code in ibcntl.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <initializer_list>
#include <mutex>

#include "sim/gpiblib/SimGpibStatus.h"
#include "sim/gpiblib/SimGpibWire.h"

#define SIMGPIB_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
__attribute__((visibility("default"))) volatile int ibsta = 0;
__attribute__((visibility("default"))) volatile int iberr = 0;
__attribute__((visibility("default"))) volatile int ibcnt = 0;
__attribute__((visibility("default"))) volatile long ibcntl = 0;
}

namespace {

using sim::gpib::EARG;
using sim::gpib::EDVR;
using sim::gpib::ERR;
using sim::gpib::kTimeoutMs;
// How long past a device's own time-out the library waits for the bench before giving up.
constexpr int kReplyMarginMs = 5000;
constexpr int kBoardTimeoutMs = 10000;

class Connection {
public:
    ~Connection() { Close(); }

    bool Call(const sim::SimGpibRequest& request, int timeoutMs, sim::SimGpibReply& reply) {
        if (m_fd >= 0 && !StillServed())
            Close();
        if (m_fd < 0 && !Open())
            return false;
        std::string body;
        if (!sim::WriteFrame(m_fd, sim::EncodeRequest(request)) ||
            !sim::ReadFrame(m_fd, body, timeoutMs + kReplyMarginMs)) {
            const int saved = errno;
            Close();
            errno = saved;
            return false;
        }
        if (!sim::DecodeReply(body, reply)) {
            Close();
            errno = EPROTO;
            return false;
        }
        return true;
    }

    int TimeoutOf(int ud) const {
        const auto it = m_timeouts.find(ud);
        return it == m_timeouts.end() ? kBoardTimeoutMs : it->second;
    }
    void Remember(int ud, int tmo) {
        m_timeouts[ud] = (tmo >= 0 && tmo < sim::gpib::kTimeoutCodes) ? kTimeoutMs[tmo] : kBoardTimeoutMs;
    }
    void Forget(int ud) { m_timeouts.erase(ud); }

private:
    // Between calls the bench says nothing: anything to read means it closed the connection,
    // and another socket means another bench.
    bool StillServed() const {
        const char* path = std::getenv(sim::kGpibSocketEnv);
        if (!path || m_path != path)
            return false;
        pollfd pfd{m_fd, POLLIN, 0};
        return poll(&pfd, 1, 0) == 0;
    }

    bool Open() {
        const char* path = std::getenv(sim::kGpibSocketEnv);
        if (!path || !*path) {
            errno = ENOENT;
            return false;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (std::strlen(path) >= sizeof address.sun_path) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::strcpy(address.sun_path, path);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        m_fd = fd;
        m_path = path;
        return true;
    }
    void Close() {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
    std::string m_path;
    std::map<int, int> m_timeouts;
};

std::mutex g_lock;
Connection g_connection;

void SetStatus(int sta, int err, long cntl) {
    ibsta = sta;
    iberr = err;
    ibcntl = cntl;
    ibcnt = static_cast<int>(cntl);
}

// Runs one call on the bench and sets the status variables; returns the call's result, or
// `failed` when the bench cannot be reached. `ud` picks the time-out the wait is bounded by.
int Perform(const sim::SimGpibRequest& request, int ud, int failed, std::string* data = nullptr) {
    std::lock_guard<std::mutex> guard(g_lock);
    sim::SimGpibReply reply;
    if (!g_connection.Call(request, g_connection.TimeoutOf(ud), reply)) {
        SetStatus(ERR, EDVR, errno);
        return failed;
    }
    SetStatus(reply.ibsta, reply.iberr, static_cast<long>(reply.ibcntl));
    if (data)
        *data = std::move(reply.data);
    if (request.op == sim::SimGpibOp::Ibdev && reply.ret >= 0)
        g_connection.Remember(reply.ret, request.arg[3]);
    if (request.op == sim::SimGpibOp::Ibonl && request.arg[1] == 0)
        g_connection.Forget(request.arg[0]);
    return reply.ret;
}

sim::SimGpibRequest Request(sim::SimGpibOp op, std::initializer_list<int> args) {
    sim::SimGpibRequest request;
    request.op = op;
    int i = 0;
    for (int a : args)
        request.arg[i++] = a;
    return request;
}

}  // namespace

SIMGPIB_EXPORT void SendIFC(int board) {
    Perform(Request(sim::SimGpibOp::SendIFC, {board}), board, 0);
}

SIMGPIB_EXPORT void FindLstn(int board, const unsigned short* padList, unsigned short* resultList,
                             int maxNumResults) {
    sim::SimGpibRequest request = Request(sim::SimGpibOp::FindLstn, {board, maxNumResults});
    // The list ends at NOADDR; it is never longer than the bus has addresses.
    for (int i = 0; padList && i < 31 && padList[i] != sim::gpib::NOADDR; ++i)
        request.data.append(reinterpret_cast<const char*>(&padList[i]), sizeof padList[i]);
    std::string found;
    Perform(request, board, 0, &found);
    const size_t count = found.size() / sizeof(unsigned short);
    for (size_t i = 0; resultList && i < count && static_cast<int>(i) < maxNumResults; ++i)
        std::memcpy(&resultList[i], found.data() + i * sizeof(unsigned short), sizeof(unsigned short));
}

SIMGPIB_EXPORT int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
    return Perform(Request(sim::SimGpibOp::Ibdev, {board, pad, sad, tmo, eot, eos}), board, -1);
}

SIMGPIB_EXPORT int ibclr(int ud) {
    return Perform(Request(sim::SimGpibOp::Ibclr, {ud}), ud, ERR);
}

SIMGPIB_EXPORT int ibonl(int ud, int onl) {
    return Perform(Request(sim::SimGpibOp::Ibonl, {ud, onl}), ud, ERR);
}

SIMGPIB_EXPORT int ibwrt(int ud, const void* buf, long count) {
    if (count < 0 || static_cast<unsigned long>(count) > sim::kGpibMaxData || (!buf && count > 0)) {
        SetStatus(ERR, EARG, 0);
        return ibsta;
    }
    sim::SimGpibRequest request = Request(sim::SimGpibOp::Ibwrt, {ud});
    request.data.assign(static_cast<const char*>(buf), static_cast<size_t>(count));
    return Perform(request, ud, ERR);
}

SIMGPIB_EXPORT int ibrd(int ud, void* buf, long count) {
    if (count < 0 || (!buf && count > 0)) {
        SetStatus(ERR, EARG, 0);
        return ibsta;
    }
    const long asked = count > static_cast<long>(sim::kGpibMaxData) ? sim::kGpibMaxData : count;
    std::string data;
    const int result = Perform(Request(sim::SimGpibOp::Ibrd, {ud, static_cast<int>(asked)}), ud, ERR, &data);
    // Never more than asked for, whatever the peer sent.
    const size_t copied = data.size() < static_cast<size_t>(asked) ? data.size() : static_cast<size_t>(asked);
    if (copied)
        std::memcpy(buf, data.data(), copied);
    return result;
}
