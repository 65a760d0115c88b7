/*
 * Plays one frame host as a TCP server on the loopback address. The accept thread gives each
 * connection a thread of its own, which reads one request line and then lists the resources, holds
 * an idle frame session or carries framed messages between the client and a resource's device.
 * Faults are looked up for each message and bend the confirmation or the reply. m_lock guards the
 * connections and the stop flag, m_faultLock the faults with their counters, and each resource's
 * own lock its device. Resources have no lock, so they must be in place before Start; Stop ends
 * every thread before the host goes.
 */
#include "sim/frame/SimFrameHost.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "platform/os/Locale.h"
#include "sim/core/BenchContext.h"
#include "sim/core/SimText.h"

namespace sim {
namespace {

// Bounds what may gather without a newline before the connection is given up; Refuse sizes its one
// read by it too.
constexpr size_t kMaxControlLine = 1024;

// The kernel may take only part of the data, so this loops until all of it is gone. MSG_NOSIGNAL
// turns a write to a closed peer into an error return; without it SIGPIPE would end the whole
// process.
bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool SendText(int fd, const std::string& text) {
    return SendAll(fd, text.data(), text.size());
}

// Receives into `buffer`; false at end of stream or error.
bool ReceiveChunk(int fd, std::string& buffer) {
    char chunk[4096];
    for (;;) {
        // Zero bytes means the peer has closed its side, so it counts as an end just like an
        // error; only an interrupted call is tried again.
        ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(got));
        return true;
    }
}

// Kept apart because ReadRequest reports TooLong and TimedOut in the transcript, while a client
// that merely goes away is passed over quietly.
enum class Request { Line, Closed, TooLong, TimedOut };

// The first line of a connection, complete before `deadline`; what came after it stays in
// `buffer`.
Request ReadControlLine(int fd, std::string& buffer, std::string& line,
                        std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        size_t end = buffer.find('\n');
        if (end != std::string::npos) {
            line = buffer.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Only the line and its newline go; Serve looks at the remainder to tell whether the
            // client sent data too early.
            buffer.erase(0, end + 1);
            return Request::Line;
        }
        if (buffer.size() > kMaxControlLine)
            return Request::TooLong;
        // The deadline is a fixed point, so a client that sends a byte now and then gains no time.
        // Rounding up matters at the end: with 0.4 ms left, rounding down would give 0 and a
        // timeout before the deadline.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        int ready = left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return Request::TimedOut;
        // poll also returns for a hang-up or a socket error, and the receive then fails and ends
        // the wait.
        if (ready < 0 || !ReceiveChunk(fd, buffer))
            return Request::Closed;
    }
}

// Steady time, so a change of the wall clock cannot make a connection look idle. The values mean
// something only when compared with each other.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes the word "TOKEN=<token>" out of a request line; whether there was one.
bool TakeToken(std::string& line, std::string& token) {
    // The space belongs to the search, so the token must follow another word. In "HELLO TOKEN=ab
    // x" the match is at 5 and the next space at 14: the token is the 2 characters from 12, and
    // erasing 9 characters from 5 leaves "HELLO x".
    const size_t at = line.find(" TOKEN=");
    if (at == std::string::npos)
        return false;
    const size_t end = line.find(' ', at + 1);
    token = line.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
    line.erase(at, end == std::string::npos ? std::string::npos : end - at);
    return true;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    // A prefix of equal length is the whole string; without the size check "COM1" would match
    // "COM10".
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// Shared by the LIST lines and the OK answer to OPEN, so both describe a resource in the same
// form.
std::string Attributes(const SimFrameResource& r) {
    return plat::FormatC("MANF=0x%04X MODEL=0x%04X SLOT=%d INTF=%u", r.manfId, r.modelCode, r.slot,
                         r.interfaceNumber);
}

}  // namespace

SimFrameHost::SimFrameHost(BenchContext& context, std::string hostName, int frameCount)
    : m_context(context), m_hostName(std::move(hostName)), m_frameCount(frameCount) {}

// A Stop called earlier does no harm: it leaves no threads, no connections and descriptors of -1,
// so this second one finds nothing to do.
SimFrameHost::~SimFrameHost() {
    Stop();
}

// Takes ownership. The connection threads walk m_resources without a lock, so this may not be
// called once Start has run.
void SimFrameHost::AddResource(std::unique_ptr<SimFrameResource> resource) {
    m_resources.push_back(std::move(resource));
}

void SimFrameHost::AddFault(SimFrameFault fault) {
    std::lock_guard lock(m_faultLock);
    m_faults.push_back(std::move(fault));
    // m_faultSeen runs parallel to m_faults: entry i counts the messages fault i has matched. Both
    // must grow and be replaced under the same lock.
    m_faultSeen.push_back(0);
}

// Replaces the faults while the server runs. A fault whose section was there before keeps its
// count, so one that had matched 5 messages goes on from 5; the section named by `restarted`, and
// new sections, begin at 0.
void SimFrameHost::SetFaults(std::vector<SimFrameFault> faults, const std::string& restarted) {
    std::lock_guard lock(m_faultLock);
    std::vector<int> seen(faults.size(), 0);
    for (size_t i = 0; i < faults.size(); ++i) {
        for (size_t old = 0; old < m_faults.size(); ++old) {
            if (m_faults[old].section == faults[i].section && faults[i].section != restarted)
                seen[i] = m_faultSeen[old];
        }
    }
    m_faults = std::move(faults);
    m_faultSeen = std::move(seen);
}

std::string SimFrameHost::Address() const {
    // The port is known only after Start has bound the socket.
    return "127.0.0.1:" + std::to_string(m_port);
}

// On failure the descriptors opened so far stay in their members, and Stop or the destructor
// closes them.
bool SimFrameHost::Start(std::string& error) {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free one, so several hosts can run side by side; getsockname
    // below reads back which it was.
    address.sin_port = 0;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = std::string("bind: ") + std::strerror(errno);
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);

    // A bound socket that never listens makes every connection attempt fail with "refused",
    // and keeps the port ours so nothing else answers there.
    if (HostRefuses()) {
        // No thread and no wake pipe exist in this case, which Stop allows for. The choice is made
        // here once: a Refuse fault that SetFaults brings later does not close a port that already
        // listens.
        m_context.transcript().Event("frame:" + m_hostName, "refuses connections");
        return true;
    }
    // The pipe is how Stop gets the accept thread out of a poll that has no timeout.
    if (::listen(m_listenFd, 16) != 0 || ::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        error = std::string("listen: ") + std::strerror(errno);
        return false;
    }
    try {
        m_acceptThread = std::thread([this] { AcceptLoop(); });
    } catch (const std::system_error& e) {
        error = std::string("cannot start the frame server's thread: ") + e.what();
        return false;
    }
    return true;
}

void SimFrameHost::Stop() {
    {
        // The flag and the shutdowns share one hold of the lock, so a connection is either in the
        // list and shut down here, or AcceptLoop sees the flag and closes it.
        std::lock_guard lock(m_lock);
        m_stopping = true;
        for (Connection& connection : m_connections) {
            // A finished connection has closed its descriptor, and the number may by now belong to
            // something else.
            if (!connection.done)
                ::shutdown(connection.fd, SHUT_RDWR);
        }
    }
    // Cuts short the replies that a Delay fault is holding back in WaitUnlessStopping.
    m_stopSignal.notify_all();
    if (m_wakePipe[1] >= 0) {
        char byte = 0;
        [[maybe_unused]] ssize_t ignored = ::write(m_wakePipe[1], &byte, 1);
    }
    // The accept thread goes first: after it nothing adds to or reaps the list, so the loop below
    // can walk it without the lock. Holding the lock there would deadlock, since each Serve takes
    // it before it ends.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    for (Connection& connection : m_connections) {
        if (connection.thread.joinable())
            connection.thread.join();
    }
    m_connections.clear();
    // The connections' own sockets are not closed here; their threads have done that in Serve.
    for (int* fd : {&m_listenFd, &m_wakePipe[0], &m_wakePipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void SimFrameHost::AcceptLoop() {
    for (;;) {
        // Built anew each round with revents at 0, so after an interrupted poll both checks below
        // find nothing and the loop goes round again.
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Sends small frames at once; otherwise the kernel may hold one back until the previous
        // one is acknowledged.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Held through reaping and admitting, as ReapFinished and Admit both expect.
        std::lock_guard lock(m_lock);
        ReapFinished();
        if (m_stopping) {
            ::close(fd);
            return;
        }
        Admit(fd);
    }
}

void SimFrameHost::Admit(int fd) {
    // With a token, a new connection waits for its request line to show what it is.
    if (!m_limits.token.empty()) {
        // Nothing is refused at this point when there is a token: AdmitRequest applies the limits
        // once the request line shows whose connection it is.
        MakeRoomForPending();
    } else if (OpenConnections() >= m_limits.maxConnections) {
        Refuse(fd, plat::FormatC("%zu connections are open, the most the bench serves", OpenConnections()));
        return;
    }
    // The new thread keeps this reference for its whole life, so the container must not move its
    // elements when others are added or erased. The fields are set before the thread starts.
    Connection& connection = m_connections.emplace_back();
    connection.fd = fd;
    connection.lastTrafficMs = NowMs();
    try {
        auto serve = [this, &connection] { Serve(connection); };
        connection.thread = m_threadStart ? m_threadStart(serve) : std::thread(serve);
    } catch (const std::system_error& e) {
        // Removes the entry just added, after which `connection` is dangling; Refuse works on the
        // plain descriptor and closes it.
        m_connections.pop_back();
        Refuse(fd, std::string("no thread to serve it: ") + e.what());
    }
}

// For connections that have no entry in the list: it answers on the accept thread and closes the
// descriptor itself.
void SimFrameHost::Refuse(int fd, const std::string& why) {
    m_context.transcript().Error("frame:" + m_hostName, "connection refused: " + why);
    // The request the client has sent already is read, so closing does not reset the
    // connection before the client reads the answer; no more, so a flood cannot hold the
    // accepting thread.
    char ignored[kMaxControlLine + 1];
    [[maybe_unused]] ssize_t read = ::recv(fd, ignored, sizeof ignored, MSG_DONTWAIT);
    SendText(fd, "ERR 0xBFFF003C " + why + "\n");
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

// What counts against maxConnections: with a token only the connections that showed it, without
// one all that are not done. The caller holds m_lock.
size_t SimFrameHost::OpenConnections() const {
    if (!m_limits.token.empty())
        return Open(Connection::Kind::Program);
    return static_cast<size_t>(std::count_if(m_connections.begin(), m_connections.end(),
                                             [](const Connection& c) { return !c.done; }));
}

// An evicted connection stops counting at once, though its thread may still be winding down, so
// its slot can be given away immediately.
size_t SimFrameHost::Open(Connection::Kind kind) const {
    return static_cast<size_t>(
        std::count_if(m_connections.begin(), m_connections.end(),
                      [kind](const Connection& c) { return !c.done && !c.evicted && c.kind == kind; }));
}

// Shuts the socket down but leaves closing to the victim's thread, which wakes from its read and
// ends in Serve. Closing it here could hand the number to a new connection while that thread still
// uses it.
void SimFrameHost::Evict(Connection& victim, const std::string& what) {
    victim.evicted = true;
    ::shutdown(victim.fd, SHUT_RDWR);
    m_context.transcript().Error("frame:" + m_hostName, what + ": its slot went to a newer connection");
}

void SimFrameHost::MakeRoomForPending() {
    // Runs before the newcomer is listed: with maxPending at 4 and 4 waiting, one goes and the
    // newcomer makes it 4 again.
    if (Open(Connection::Kind::Pending) < m_limits.maxPending)
        return;
    // The oldest waits longest: the newest is the likeliest to send its line.
    for (Connection& c : m_connections) {
        // Admit appends, so the first match in the list is the oldest.
        if (!c.done && !c.evicted && c.kind == Connection::Kind::Pending) {
            Evict(c, "connection closed before its request line");
            return;
        }
    }
}

// Called with m_lock held, while the asking connection is still Pending and so not yet among the
// others counted here.
bool SimFrameHost::MakeRoomForOther(const Connection& connection, std::string& why) {
    const size_t others = Open(Connection::Kind::Other);
    if (others < m_limits.maxOtherConnections)
        return true;
    const int64_t now = NowMs();
    Connection* idlest = nullptr;
    for (Connection& c : m_connections) {
        if (c.done || c.evicted || c.kind != Connection::Kind::Other || &c == &connection)
            continue;
        if (!idlest || c.lastTrafficMs.load() < idlest->lastTrafficMs.load())
            idlest = &c;
    }
    const int64_t idle = idlest ? now - idlest->lastTrafficMs.load() : 0;
    // Only a connection idle for at least evictIdleMs gives way. With a limit of 1000, idle times
    // of 300 and 800 ms mean a refusal, while 1200 ms loses its slot. With a share of 0 there is
    // no candidate and the answer is always a refusal.
    if (!idlest || idle < m_limits.evictIdleMs) {
        why = plat::FormatC(
            "%zu connections without the bench's token are open, the share the bench gives them", others);
        return false;
    }
    Evict(*idlest, plat::FormatC("connection closed after %lld ms idle without the bench's token",
                                 static_cast<long long>(idle)));
    return true;
}

void SimFrameHost::ReapFinished() {
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (!it->done) {
            ++it;
            continue;
        }
        // Joining under m_lock cannot deadlock: `done` is set as the last act under that same
        // lock, so a thread seen as done needs it no more.
        if (it->thread.joinable())
            it->thread.join();
        it = m_connections.erase(it);
    }
}

// The body of each connection's thread, and the one place that closes the socket of a listed
// connection. AdmitRequest has taken the token out by the time the line is compared, so "LIST" can
// be matched exactly.
void SimFrameHost::Serve(Connection& connection) {
    int fd = connection.fd;
    std::string buffer;
    std::string line;
    if (HostIsSilent()) {
        // A silent host accepts and reads but answers nothing, not even a request line.
        DrainUntilClosed(connection);
    } else if (ReadRequest(connection, buffer, line) && AdmitRequest(connection, line)) {
        if (line == "LIST") {
            ServeList(fd);
        } else if (line.starts_with("HELLO")) {
            ServeFrameSession(connection, line);
        } else if (line.starts_with("OPEN ")) {
            std::string name = line.substr(5);
            SimFrameResource* resource = FindResource(name);
            if (!resource) {
                SendText(fd, "ERR 0xBFFF0011 no resource " + name + "\n");
            } else if (!resource->openable) {
                m_context.transcript().Event(Source(*resource), "open refused");
                SendText(fd, "ERR 0xBFFF0072 the resource cannot be opened\n");
            } else if (SendText(fd, "OK " + Attributes(*resource) +
                                        (ConfirmsWrites(*resource) ? " CONFIRM=1\n" : "\n"))) {
                m_context.transcript().Event(Source(*resource), "session opened");
                // These bytes are reported and not passed on: the session starts with what arrives
                // after the OK line.
                if (!buffer.empty())
                    m_context.transcript().Error(Source(*resource),
                                                 "data sent before the session was opened");
                ServeSession(connection, *resource);
                m_context.transcript().Event(Source(*resource), "session closed");
            }
        } else {
            m_context.transcript().Error("frame:" + m_hostName, "unknown request: " + line.substr(0, 80));
            SendText(fd, "ERR 0xBFFF0067 unknown request\n");
        }
    }
    // Closing and marking happen in one hold of the lock, so Stop and Evict never shut down a
    // number that is already closed and perhaps in use again.
    std::lock_guard lock(m_lock);
    ::close(fd);
    connection.done = true;
}

bool SimFrameHost::ReadRequest(Connection& connection, std::string& buffer, std::string& line) {
    // With a token every client sends its line at once: one that waits holds a slot for nothing.
    const int limitMs = m_limits.token.empty() ? m_limits.requestTimeoutMs
                                               : std::min(m_limits.requestTimeoutMs, m_limits.pendingLimitMs);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    switch (ReadControlLine(connection.fd, buffer, line, deadline)) {
    case Request::Line:
        connection.lastTrafficMs = NowMs();
        return true;
    case Request::Closed:
        return false;
    case Request::TooLong:
        m_context.transcript().Error(
            "frame:" + m_hostName,
            plat::FormatC("a request line longer than %zu bytes: connection closed", kMaxControlLine));
        return false;
    case Request::TimedOut:
        m_context.transcript().Error(
            "frame:" + m_hostName,
            plat::FormatC("no complete request line within %d ms: connection closed", limitMs));
        return false;
    }
    return false;
}

// Decides what a connection is and whether there is room for it. The token is taken out of the
// line even when the host has none set, so Serve sees the same request either way.
bool SimFrameHost::AdmitRequest(Connection& connection, std::string& line) {
    std::string token;
    const bool hasToken = TakeToken(line, token);
    if (m_limits.token.empty())
        return true;
    const std::string source = "frame:" + m_hostName;
    if (!hasToken) {
        // The check and the change of kind share one hold of the lock; otherwise two connections
        // could both take the last slot.
        std::lock_guard lock(m_lock);
        std::string why;
        if (!MakeRoomForOther(connection, why)) {
            m_context.transcript().Error(source, "connection refused: " + why);
            SendText(connection.fd, "ERR 0xBFFF003C " + why + "\n");
            return false;
        }
        connection.kind = Connection::Kind::Other;
        return true;
    }
    // A wrong token is turned away outright and does not fall back to the share for connections
    // without one.
    if (token != m_limits.token) {
        m_context.transcript().Error(source, "connection refused: a token that is not the bench's");
        SendText(connection.fd, "ERR 0xBFFF000F the token is not this bench's: the program's configuration "
                                "belongs to another bench\n");
        return false;
    }
    std::lock_guard lock(m_lock);
    // This connection is still Pending and not in the count: with a limit of 8, the eighth program
    // sees 7 and passes, the ninth sees 8 and is refused.
    if (const size_t open = OpenConnections(); open >= m_limits.maxConnections) {
        const std::string why =
            plat::FormatC("%zu connections of programs are open, the most the bench serves", open);
        m_context.transcript().Error(source, "connection refused: " + why);
        SendText(connection.fd, "ERR 0xBFFF003C " + why + "\n");
        return false;
    }
    connection.kind = Connection::Kind::Program;
    return true;
}

bool SimFrameHost::ReceiveSome(Connection& connection, std::string& buffer) {
    bool idleLimited = false;
    {
        std::lock_guard lock(m_lock);
        idleLimited = !m_limits.token.empty() && connection.kind != Connection::Kind::Program;
    }
    // Waits without limit, until data, the peer's close or a shutdown by Stop. lastTrafficMs is
    // not kept up on this path, since only connections of kind Other are ranked by it.
    if (!idleLimited)
        return ReceiveChunk(connection.fd, buffer);
    for (;;) {
        // Counts from the last traffic: with a limit of 30000 ms and data last seen 12000 ms ago,
        // 18000 remain. A client of a silent host never gets past Pending, so with a token set
        // this limit applies to it as well.
        const int64_t left = connection.lastTrafficMs.load() + m_limits.idleLimitMs - NowMs();
        pollfd readable{connection.fd, POLLIN, 0};
        const int ready = left > 0 ? ::poll(&readable, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            m_context.transcript().Error(
                "frame:" + m_hostName,
                plat::FormatC("connection closed after %d ms idle without the bench's token",
                              m_limits.idleLimitMs));
            return false;
        }
        if (ready < 0 || !ReceiveChunk(connection.fd, buffer))
            return false;
        connection.lastTrafficMs = NowMs();
        return true;
    }
}

void SimFrameHost::ServeList(int fd) {
    std::string text;
    // Resources that cannot be opened are listed too; OPEN is where they are refused. END comes
    // even when the list is empty, so the client knows it has everything.
    for (const auto& resource : m_resources)
        text += "RSRC " + resource->name + " " + Attributes(*resource) + "\n";
    text += "END\n";
    SendText(fd, text);
}

void SimFrameHost::ServeFrameSession(Connection& connection, const std::string& line) {
    std::string source = "frame:" + m_hostName;
    m_context.transcript().Event(source, "frame session opened (" + line + ")");
    if (!SendText(connection.fd, plat::FormatC("FRAME COUNT=%d\n", m_frameCount)))
        return;
    // After the count the session carries nothing more; it lasts until the client leaves, the idle
    // limit passes or the host stops.
    DrainUntilClosed(connection);
    m_context.transcript().Event(source, "frame session closed");
}

void SimFrameHost::DrainUntilClosed(Connection& connection) {
    std::string ignored;
    while (ReceiveSome(connection, ignored))
        ignored.clear();
}

void SimFrameHost::ServeSession(Connection& connection, SimFrameResource& resource) {
    const int fd = connection.fd;
    SimMessageSplitter splitter;
    // Fixed for the whole session, so faults changed later do not alter the protocol halfway
    // through.
    bool confirm = ConfirmsWrites(resource);
    std::string received;
    while (ReceiveSome(connection, received)) {
        std::vector<SimMessageSplitter::Write> writes;
        std::string error;
        bool framed = splitter.Feed(received, writes, error);
        received.clear();
        // Writes split off before the framing broke are still handled, and only then does the
        // session end. `received` is emptied each time, so an unfinished message lives on in the
        // splitter.
        for (const SimMessageSplitter::Write& write : writes) {
            if (!HandleWrite(fd, resource, confirm, write))
                return;
        }
        if (!framed) {
            m_context.transcript().Error(Source(resource), "the session's framing broke: " + error);
            return;
        }
    }
}

// Handles one write of the client; false ends the session. Only the write that completes a message
// reaches the device, though on a confirming session each one is confirmed.
bool SimFrameHost::HandleWrite(int fd, SimFrameResource& resource, bool confirm,
                               const SimMessageSplitter::Write& write) {
    std::string source = Source(resource);
    uint32_t taken = static_cast<uint32_t>(write.length);
    std::optional<SimFrameFault> fault;
    // An empty message (a write of no bytes) asks nothing.
    bool deliver = write.ends && !write.message.empty();
    if (deliver) {
        m_context.transcript().Record(source, "<", write.message);
        // A session that does not confirm writes cannot tell the program what a short write took.
        if (confirm)
            fault = FaultFor(resource, write.message, true);
    }
    if (fault) {
        // A negative `written` means half: 9 bytes give 4. A value above the length is cut to it,
        // so 20 for the same write gives 9.
        size_t written = fault->written >= 0 ? static_cast<size_t>(fault->written) : write.length / 2;
        taken = static_cast<uint32_t>(std::min(written, write.length));
        m_context.transcript().Event(source, plat::FormatC("fault %s: the module took %u of %zu bytes",
                                                           fault->section.c_str(), taken, write.length));
        // The module never saw the whole message, so it does not answer.
        deliver = false;
    }
    std::string reply;
    bool answered = false;
    if (deliver) {
        // Keeps sessions on the same resource, and WithDevice, from using the device at once. It
        // is released before anything is sent, so a slow client or a delayed reply does not hold
        // up the others.
        std::lock_guard lock(resource.lock);
        if (resource.device)
            answered = resource.device->OnMessage(write.message, reply);
    }
    // A confirmed write ends once the device has acted on the message.
    if (confirm && !SendText(fd, SimMessageSplitter::Frame('W', true,
                                                           SimMessageSplitter::BigEndian32(0) +
                                                               SimMessageSplitter::BigEndian32(taken))))
        return false;
    // A device that has nothing to say leaves the session open.
    return !answered || SendReply(fd, resource, write.message, reply);
}

bool SimFrameHost::SendReply(int fd, SimFrameResource& resource, const std::string& message,
                             const std::string& reply) {
    std::string source = Source(resource);
    // Asked only once the device has answered, so messages without a reply do not advance the
    // counters of reply faults.
    const std::optional<SimFrameFault> fault = FaultFor(resource, message, false);
    if (!fault) {
        m_context.transcript().Record(source, ">", reply);
        return SendText(fd, SimMessageSplitter::Frame('D', true, reply));
    }
    switch (fault->kind) {
    case SimFrameFault::Kind::Silent:
        m_context.transcript().Event(source, "fault " + fault->section + ": reply withheld");
        // The session goes on; the program is left to run into its own timeout.
        return true;
    case SimFrameFault::Kind::Delay:
        m_context.transcript().Event(
            source, plat::FormatC("fault %s: reply delayed %d ms", fault->section.c_str(), fault->delayMs));
        // Only this connection's thread waits, without the device's lock. A stop during the wait
        // drops the reply and ends the session.
        if (!WaitUnlessStopping(fault->delayMs))
            return false;
        m_context.transcript().Record(source, ">", reply);
        return SendText(fd, SimMessageSplitter::Frame('D', true, reply));
    // A reply of 9 bytes is cut to 4; one of a single byte is still sent, since at least 1 is
    // asked for. Returning false then makes Serve close the socket.
    case SimFrameFault::Kind::Drop: {
        // Half the message, without its end, and then the connection goes.
        std::string part = reply.substr(0, std::max<size_t>(1, reply.size() / 2));
        m_context.transcript().Record(source, ">", part);
        m_context.transcript().Event(source, "fault " + fault->section + ": connection dropped");
        SendText(fd, SimMessageSplitter::Frame('D', false, part));
        return false;
    }
    case SimFrameFault::Kind::Empty:
        m_context.transcript().Event(source, "fault " + fault->section + ": a reply of no bytes");
        return SendText(fd, SimMessageSplitter::Frame('D', true, {}));
    case SimFrameFault::Kind::Status:
        m_context.transcript().Event(source, plat::FormatC("fault %s: status 0x%08X in place of the reply",
                                                           fault->section.c_str(), fault->status));
        return SendText(fd,
                        SimMessageSplitter::Frame('S', true, SimMessageSplitter::BigEndian32(fault->status)));
    // These kinds do not change a reply, so it goes out whole below.
    case SimFrameFault::Kind::Refuse:
    case SimFrameFault::Kind::ShortWrite:
        break;
    }
    m_context.transcript().Record(source, ">", reply);
    return SendText(fd, SimMessageSplitter::Frame('D', true, reply));
}

// The first fault in the list that applies wins and is returned as a copy, which stays valid if
// SetFaults replaces the list meanwhile.
std::optional<SimFrameFault> SimFrameHost::FaultFor(const SimFrameResource& resource,
                                                    const std::string& message, bool onWrite) {
    std::lock_guard lock(m_faultLock);
    for (size_t i = 0; i < m_faults.size(); ++i) {
        const SimFrameFault& fault = m_faults[i];
        if (fault.kind == SimFrameFault::Kind::Refuse || fault.OnWrite() != onWrite)
            continue;
        if (!fault.resource.empty() && !SameNoCase(fault.resource, resource.name))
            continue;
        if (!fault.match.empty() && !StartsWithNoCase(message, fault.match))
            continue;
        // Each matching message counts, whether or not the fault strikes. With after = 2 and count
        // = 3, indexes 0 and 1 pass, 2 to 4 are hit and 5 onwards pass again; a count of 0 never
        // runs out. Faults further down are not counted when an earlier one returns.
        int index = m_faultSeen[i]++;
        if (index < fault.after)
            continue;
        if (fault.count > 0 && index >= fault.after + fault.count)
            continue;
        return fault;
    }
    return std::nullopt;
}

// A write fault on the resource is enough, even if its turn has not come: the client learns in the
// OK line whether writes are confirmed, before the first message.
bool SimFrameHost::ConfirmsWrites(const SimFrameResource& resource) const {
    if (resource.confirmWrites)
        return true;
    std::lock_guard lock(m_faultLock);
    return std::any_of(m_faults.begin(), m_faults.end(), [&](const SimFrameFault& f) {
        return f.OnWrite() && (f.resource.empty() || SameNoCase(f.resource, resource.name));
    });
}

bool SimFrameHost::HostIsSilent() const {
    std::lock_guard lock(m_faultLock);
    // Only a Silent fault that nothing narrows silences the whole host. With a resource, match,
    // after or count it withholds single replies in SendReply instead.
    return std::any_of(m_faults.begin(), m_faults.end(), [](const SimFrameFault& f) {
        return f.kind == SimFrameFault::Kind::Silent && f.resource.empty() && f.match.empty() &&
               f.after == 0 && f.count == 0;
    });
}

bool SimFrameHost::HostRefuses() const {
    // Any Refuse fault counts for the whole host, whatever resource or match it names.
    std::lock_guard lock(m_faultLock);
    return std::any_of(m_faults.begin(), m_faults.end(),
                       [](const SimFrameFault& f) { return f.kind == SimFrameFault::Kind::Refuse; });
}

bool SimFrameHost::HasResource(const std::string& name) const {
    return std::any_of(m_resources.begin(), m_resources.end(),
                       [&](const auto& resource) { return SameNoCase(resource->name, name); });
}

// `use` runs under the resource's lock, so it sees no message half handled, and sessions on that
// resource wait until it returns. It is not called when the result is false.
bool SimFrameHost::WithDevice(const std::string& name, const std::function<void(SimMessageDevice&)>& use) {
    SimFrameResource* resource = FindResource(name);
    if (!resource)
        return false;
    std::lock_guard lock(resource->lock);
    if (!resource->device)
        return false;
    use(*resource->device);
    return true;
}

// The first match wins, ignoring case. The host owns the resource, so the pointer serves a session
// for its whole length.
SimFrameResource* SimFrameHost::FindResource(const std::string& name) {
    for (const auto& resource : m_resources) {
        if (SameNoCase(resource->name, name))
            return resource.get();
    }
    return nullptr;
}

bool SimFrameHost::WaitUnlessStopping(int ms) {
    std::unique_lock lock(m_lock);
    // True once the full time has passed, false on a stop. The predicate also catches a stop set
    // before the wait began, and the lock is free while waiting.
    return !m_stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

// The name used in the transcript: a resource COM1 is "COM1" on the local host and "rack2/COM1" on
// a host named rack2.
std::string SimFrameHost::Source(const SimFrameResource& resource) const {
    if (m_hostName == "local")
        return resource.name;
    return m_hostName + "/" + resource.name;
}

}  // namespace sim
