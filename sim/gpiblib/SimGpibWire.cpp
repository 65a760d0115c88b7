/*
 * Packs bus requests and replies into length-prefixed frames, unpacks them, and moves whole frames
 * over a stream socket. Each encoder writes its fields in the order and widths the matching
 * decoder reads them, so the two must change together. The encoders include the length word, while
 * ReadFrame strips it and returns the bare body the decoders expect.
 */
#include "sim/gpiblib/SimGpibWire.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>
#include <cstring>

namespace sim {
namespace {

// The type of the argument fixes the width on the wire, which is why callers cast sizes to
// uint32_t first.
template <typename T> void Put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Keeps a reference, so the body must outlive the reader. m_pos never passes the body's size, so
// the unsigned subtractions cannot wrap.
class Reader {
public:
    explicit Reader(const std::string& body) : m_body(body) {}

    template <typename T> bool Get(T& value) {
        if (m_body.size() - m_pos < sizeof(T))
            return false;
        std::memcpy(&value, m_body.data() + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return true;
    }
    bool GetData(std::string& data) {
        uint32_t length = 0;
        // The data must fill the rest of the body exactly: both a cut-off block and trailing bytes
        // fail.
        if (!Get(length) || length > kGpibMaxData || m_body.size() - m_pos != length)
            return false;
        data.assign(m_body, m_pos, length);
        m_pos += length;
        return true;
    }

private:
    const std::string& m_body;
    size_t m_pos = 0;
};

std::string WithLength(const std::string& body) {
    std::string frame;
    Put(frame, static_cast<uint32_t>(body.size()));
    frame += body;
    return frame;
}

int64_t NowMs() {
    timespec ts{};
    // The monotonic clock keeps a deadline valid when the system's time of day is set.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool ReadExactly(int fd, char* out, size_t count, int64_t deadline) {
    size_t done = 0;
    while (done < count) {
        // Recomputed on every pass, so interrupted polls and a peer sending byte by byte cannot
        // extend the wait.
        const int64_t left = deadline - NowMs();
        if (left <= 0) {
            errno = ETIMEDOUT;
            return false;
        }
        pollfd pfd{fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        if (ready == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        const ssize_t got = recv(fd, out + done, count - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        // An orderly close sets no errno, so one is supplied for callers that report it.
        if (got == 0) {
            errno = ECONNRESET;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

std::string EncodeRequest(const SimGpibRequest& request) {
    std::string body;
    Put(body, static_cast<uint8_t>(request.op));
    for (int32_t a : request.arg)
        Put(body, a);
    Put(body, static_cast<uint32_t>(request.data.size()));
    body += request.data;
    // A request body is 1 + 24 + 4 = 29 bytes plus data; with 5 data bytes the length word says 34
    // and the frame takes 38.
    return WithLength(body);
}

std::string EncodeReply(const SimGpibReply& reply) {
    std::string body;
    Put(body, reply.ret);
    Put(body, reply.ibsta);
    Put(body, reply.iberr);
    Put(body, reply.ibcntl);
    Put(body, static_cast<uint32_t>(reply.data.size()));
    body += reply.data;
    return WithLength(body);
}

bool DecodeRequest(const std::string& body, SimGpibRequest& request) {
    Reader reader(body);
    uint8_t op = 0;
    // The range check relies on SendIFC and Ibonl being the lowest and highest codes, without gaps
    // between them.
    if (!reader.Get(op) || op < static_cast<uint8_t>(SimGpibOp::SendIFC) ||
        op > static_cast<uint8_t>(SimGpibOp::Ibonl))
        return false;
    request.op = static_cast<SimGpibOp>(op);
    for (int32_t& a : request.arg)
        if (!reader.Get(a))
            return false;
    return reader.GetData(request.data);
}

bool DecodeReply(const std::string& body, SimGpibReply& reply) {
    Reader reader(body);
    return reader.Get(reply.ret) && reader.Get(reply.ibsta) && reader.Get(reply.iberr) &&
           reader.Get(reply.ibcntl) && reader.GetData(reply.data);
}

bool WriteFrame(int fd, const std::string& frame) {
    size_t done = 0;
    while (done < frame.size()) {
        // A stream socket may take only part of the frame, hence the loop. MSG_NOSIGNAL turns a
        // closed peer into an EPIPE error instead of a SIGPIPE that would end the process.
        const ssize_t sent = send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0)
            return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

bool ReadFrame(int fd, std::string& body, int timeoutMs) {
    // One deadline covers the length word and the body together.
    const int64_t deadline = NowMs() + timeoutMs;
    uint32_t length = 0;
    if (!ReadExactly(fd, reinterpret_cast<char*>(&length), sizeof length, deadline))
        return false;
    // Header words plus the largest data block.
    if (length > kGpibMaxData + 64) {
        errno = EPROTO;
        return false;
    }
    body.resize(length);
    return ReadExactly(fd, body.data(), length, deadline);
}

}  // namespace sim
