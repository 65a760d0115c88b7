// The frame server's bounds on what one local client may take: the length of a message and of
// a request line, the connections open at once, the time to a complete request, and a thread
// that cannot be started.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "sim/core/BenchContext.h"
#include "sim/frame/SimEchoDevice.h"
#include "sim/frame/SimFrameHost.h"
#include "sim/frame/SimMessageSplitter.h"
#include "tests/support/Wait.h"

namespace {

using sim::SimMessageSplitter;

// A client that speaks the frame server's wire by hand, so it can break every rule.
class RawClient {
public:
    explicit RawClient(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The watchdog: no read in these tests waits longer.
        timeval limit{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(m_fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return m_connected; }

    bool Send(const std::string& bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            ssize_t sent = ::send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            at += static_cast<size_t>(sent);
        }
        return true;
    }

    // One answer line without its line feed; empty when the connection ended first.
    std::string Line() {
        while (m_received.find('\n') == std::string::npos) {
            if (!Receive())
                return {};
        }
        size_t end = m_received.find('\n');
        std::string line = m_received.substr(0, end);
        m_received.erase(0, end + 1);
        return line;
    }

    // The data of one reply message (a single 'D' frame with END, as the echo device sends).
    std::string Reply() {
        while (m_received.size() < 6 || m_received.size() < 6 + FrameLength()) {
            if (!Receive())
                return "(connection ended)";
        }
        std::string data = m_received.substr(6, FrameLength());
        m_received.erase(0, 6 + data.size());
        return data;
    }

    // Whether the server ends the connection (rather than the watchdog ending the wait), with
    // whatever it sent before.
    bool EndsWithin(std::string& sent) {
        for (;;) {
            char chunk[4096];
            ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got > 0) {
                sent.append(chunk, static_cast<size_t>(got));
                continue;
            }
            return got == 0 || errno == ECONNRESET;
        }
    }

    // Whether the connection stays open (nothing arrives, nothing ends) for `ms`.
    bool StaysOpenFor(int ms) {
        pollfd readable{m_fd, POLLIN, 0};
        return ::poll(&readable, 1, ms) == 0;
    }

private:
    bool Receive() {
        char chunk[65536];
        ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        m_received.append(chunk, static_cast<size_t>(got));
        return true;
    }
    size_t FrameLength() const {
        size_t length = 0;
        for (size_t i = 2; i < 6; ++i)
            length = (length << 8) | static_cast<unsigned char>(m_received[i]);
        return length;
    }

    int m_fd = -1;
    bool m_connected = false;
    std::string m_received;
};

class FrameServerBounds : public ::testing::Test {
protected:
    void Start(sim::SimFrameLimits limits = {}, sim::SimFrameHost::ThreadStart threadStart = {}) {
        auto resource = std::make_unique<sim::SimFrameResource>();
        resource->name = "VXI0::3::INSTR";
        resource->device = std::make_unique<sim::SimEchoDevice>();
        m_host.AddResource(std::move(resource));
        m_host.SetLimits(limits);
        m_host.SetThreadStart(std::move(threadStart));
        std::string error;
        ASSERT_TRUE(m_host.Start(error)) << error;
    }

    // A session on the echo resource, opened.
    std::unique_ptr<RawClient> OpenSession() {
        auto client = std::make_unique<RawClient>(m_host.Port());
        EXPECT_TRUE(client->Connected());
        EXPECT_TRUE(client->Send("OPEN VXI0::3::INSTR\n"));
        EXPECT_EQ(client->Line().substr(0, 3), "OK ");
        return client;
    }

    bool Echoes(RawClient& client, const std::string& message) {
        return client.Send(SimMessageSplitter::Frame('D', true, message)) && client.Reply() == message + "\n";
    }

    // Whether a bench error contains `text`.
    bool ErrorSays(const std::string& text) {
        for (const std::string& error : m_context.transcript().Errors()) {
            if (error.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    // A resource search on a new connection: its first answer line, or what ended it.
    std::string ListAnswer() {
        RawClient client(m_host.Port());
        if (!client.Connected() || !client.Send("LIST\n"))
            return "(not connected)";
        std::string line = client.Line();
        return line.empty() ? "(closed)" : line;
    }

    sim::BenchContext m_context{sim::Scenario(), sim::BenchDirs{}};
    sim::SimFrameHost m_host{m_context, "local", 1};
};

TEST_F(FrameServerBounds, MessagesAndRequestsOverTheBoundAreRefused) {
    Start();
    constexpr size_t kMax = SimMessageSplitter::kMaxMessage;
    // A message of the bound's length passes whole.
    {
        auto session = OpenSession();
        EXPECT_TRUE(Echoes(*session, std::string(kMax, 'a')));
    }
    struct Case {
        const char* what;
        std::string bytes;  // sent on an opened session
    };
    const Case cases[] = {
        // The header alone is refused: its bytes never need to arrive.
        {"a header announcing more than the bound",
         std::string("D\x01", 2) + SimMessageSplitter::BigEndian32(kMax + 1)},
        {"a header announcing 4 GB", std::string("D\x00", 2) + SimMessageSplitter::BigEndian32(0xFFFFFFFF)},
        {"writes that add up to more than the bound",
         SimMessageSplitter::Frame('D', false, std::string(kMax / 2, 'b')) +
             SimMessageSplitter::Frame('D', false, std::string(kMax / 2, 'c')) +
             SimMessageSplitter::Frame('D', true, "d")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_context.transcript().Clear();
        auto session = OpenSession();
        session->Send(c.bytes);
        std::string sent;
        EXPECT_TRUE(session->EndsWithin(sent));
        EXPECT_EQ(sent, "");
        EXPECT_TRUE(ErrorSays("a message longer than 1048576 bytes"));
    }
    // A request line without its end is not kept growing either.
    m_context.transcript().Clear();
    RawClient flood(m_host.Port());
    flood.Send(std::string(64 * 1024, 'L'));
    std::string sent;
    EXPECT_TRUE(flood.EndsWithin(sent));
    EXPECT_TRUE(ErrorSays("a request line longer than 1024 bytes"))
        << ::testing::PrintToString(m_context.transcript().Errors());
    // The server serves on.
    EXPECT_TRUE(Echoes(*OpenSession(), "*IDN?"));
}

TEST_F(FrameServerBounds, AConnectionOverTheCapIsRefusedWhileTheOpenOnesWork) {
    Start();
    std::vector<std::unique_ptr<RawClient>> sessions;
    for (size_t i = 0; i < sim::SimFrameLimits::kMaxConnections; ++i)
        sessions.push_back(OpenSession());
    const std::string refused = ListAnswer();
    EXPECT_TRUE(refused.starts_with("ERR 0xBFFF003C ") || refused == "(closed)") << refused;
    EXPECT_TRUE(ErrorSays("connection refused: 64 connections are open"));
    EXPECT_TRUE(Echoes(*sessions.front(), "FIRST?"));
    EXPECT_TRUE(Echoes(*sessions.back(), "LAST?"));
    // Once one closes, a new connection is served again.
    sessions.pop_back();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return ListAnswer().starts_with("RSRC VXI0::3::INSTR"); }));
}

TEST_F(FrameServerBounds, AConnectionWithoutARequestIsClosedAfterTheTimeOut) {
    sim::SimFrameLimits limits;
    limits.requestTimeoutMs = 100;
    Start(limits);
    for (const std::string& start : {std::string(), std::string("LIS")}) {
        SCOPED_TRACE(start);
        m_context.transcript().Clear();
        RawClient idle(m_host.Port());
        idle.Send(start);
        std::string sent;
        EXPECT_TRUE(idle.EndsWithin(sent));
        EXPECT_EQ(sent, "");
        EXPECT_TRUE(ErrorSays("no complete request line within 100 ms"));
    }
    // An opened session may wait between messages as long as it likes.
    auto session = OpenSession();
    EXPECT_TRUE(session->StaysOpenFor(3 * limits.requestTimeoutMs));
    EXPECT_TRUE(Echoes(*session, "*IDN?"));
}

TEST_F(FrameServerBounds, AThreadThatCannotStartRefusesItsConnectionOnly) {
    std::atomic<int> starts{0};
    Start({}, [&](std::function<void()> serve) {
        if (starts++ == 0)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(serve));
    });
    const std::string refused = ListAnswer();
    EXPECT_TRUE(refused.starts_with("ERR 0xBFFF003C ") || refused == "(closed)") << refused;
    EXPECT_TRUE(ErrorSays("connection refused: no thread to serve it"));
    EXPECT_TRUE(ListAnswer().starts_with("RSRC VXI0::3::INSTR"));
    EXPECT_TRUE(Echoes(*OpenSession(), "*IDN?"));
}

// With a token: the program's connections (they carry it) may stay idle and have the slots of
// the cap; the others have a share of their own and are closed once idle for the idle limit, and
// one that waits for its request line gives way to a newer one.
class FrameServerToken : public FrameServerBounds {
protected:
    static constexpr const char* kToken = "5eb2c0ffee";
    static constexpr const char* kHelloWithToken = "HELLO 8 TOKEN=5eb2c0ffee";
    static constexpr const char* kOpenWithToken = "OPEN VXI0::3::INSTR TOKEN=5eb2c0ffee";
    // Each test's other bounds far away, so that a loaded machine cannot bring them into play.
    static sim::SimFrameLimits Limits(int idleLimitMs = 60000, int evictIdleMs = 60000,
                                      int pendingLimitMs = 60000) {
        sim::SimFrameLimits limits;
        limits.token = kToken;
        limits.maxPending = 2;
        limits.pendingLimitMs = pendingLimitMs;
        limits.maxOtherConnections = 2;
        limits.idleLimitMs = idleLimitMs;
        limits.evictIdleMs = evictIdleMs;
        return limits;
    }
    std::unique_ptr<RawClient> Connected(const std::string& request) {
        auto client = std::make_unique<RawClient>(m_host.Port());
        EXPECT_TRUE(client->Connected());
        if (!request.empty()) {
            EXPECT_TRUE(client->Send(request + "\n"));
        }
        return client;
    }
    std::unique_ptr<RawClient> Program() {
        auto program = Connected(kOpenWithToken);
        EXPECT_EQ(program->Line().substr(0, 3), "OK ");
        return program;
    }
};

TEST_F(FrameServerToken, OnlyConnectionsWithoutTheTokenAreClosedWhenIdle) {
    Start(Limits(200, 60000, 200));
    auto frame = Connected(kHelloWithToken);
    EXPECT_EQ(frame->Line(), "FRAME COUNT=1");
    auto session = Program();
    auto stranger = Connected("HELLO 8");
    EXPECT_EQ(stranger->Line(), "FRAME COUNT=1");
    auto silent = Connected("");

    std::string sent;
    EXPECT_TRUE(stranger->EndsWithin(sent));
    EXPECT_TRUE(silent->EndsWithin(sent));
    EXPECT_TRUE(ErrorSays("connection closed after 200 ms idle without the bench's token"));
    EXPECT_TRUE(ErrorSays("no complete request line within 200 ms"));
    EXPECT_TRUE(frame->StaysOpenFor(3 * 200));
    EXPECT_TRUE(Echoes(*session, "*IDN?"));
    // The transcript never shows the token.
    for (const std::string& line : m_context.transcript().Lines())
        EXPECT_EQ(line.find(kToken), std::string::npos) << line;
    bool opened = false;
    for (const std::string& line : m_context.transcript().Lines())
        opened = opened || line == "frame:local - frame session opened (HELLO 8)";
    EXPECT_TRUE(opened);
}

TEST_F(FrameServerToken, AWrongTokenIsRefusedWithItsReason) {
    Start(Limits());
    auto wrong = Connected("HELLO 8 TOKEN=feedbead");
    EXPECT_EQ(wrong->Line(), "ERR 0xBFFF000F the token is not this bench's: the program's configuration "
                             "belongs to another bench");
    EXPECT_TRUE(ErrorSays("a token that is not the bench's"));
}

TEST_F(FrameServerToken, TheOthersShareIsTheirsAndARefusalSaysWhy) {
    Start(Limits());
    std::vector<std::unique_ptr<RawClient>> others;
    for (int i = 0; i < 2; ++i) {
        others.push_back(Connected("HELLO 8"));
        EXPECT_EQ(others.back()->Line(), "FRAME COUNT=1");
    }
    auto third = Connected("LIST");
    EXPECT_EQ(third->Line(), "ERR 0xBFFF003C 2 connections without the bench's token are open, the share the "
                             "bench gives them");
    EXPECT_TRUE(ErrorSays("connection refused: 2 connections without the bench's token are open"));
    // None of it takes the program's slots.
    EXPECT_TRUE(Echoes(*Program(), "*IDN?"));
}

TEST_F(FrameServerToken, AnIdleOneOfTheOthersMakesWayForANewer) {
    Start(Limits(60000, 100));
    std::vector<std::unique_ptr<RawClient>> others;
    for (int i = 0; i < 2; ++i) {
        others.push_back(Connected("HELLO 8"));
        EXPECT_EQ(others.back()->Line(), "FRAME COUNT=1");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    auto newer = Connected("HELLO 8");
    EXPECT_EQ(newer->Line(), "FRAME COUNT=1");
    std::string sent;
    EXPECT_TRUE(others.front()->EndsWithin(sent));
    EXPECT_TRUE(ErrorSays("idle without the bench's token: its slot went to a newer connection"));
}

// Connections that never send their line fill the slots of those waiting for it: the oldest
// makes way, so the program's next connection is served at once.
TEST_F(FrameServerToken, SilentConnectionsMakeWayForTheProgramsNext) {
    Start(Limits());
    auto first = Connected("");
    auto second = Connected("");
    auto program = Program();
    std::string sent;
    EXPECT_TRUE(first->EndsWithin(sent));
    EXPECT_TRUE(ErrorSays("connection closed before its request line: its slot went to a newer connection"));
    EXPECT_TRUE(Echoes(*program, "*IDN?"));
}

// No token: every connection is of one kind, as before.
TEST_F(FrameServerToken, WithoutATokenNothingIsClosedForIdling) {
    sim::SimFrameLimits limits = Limits();
    limits.token.clear();
    Start(limits);
    auto frame = Connected("HELLO 8 TOKEN=anything");
    EXPECT_EQ(frame->Line(), "FRAME COUNT=1");
    auto others = Connected("HELLO 8");
    EXPECT_EQ(others->Line(), "FRAME COUNT=1");
    EXPECT_TRUE(frame->StaysOpenFor(3 * 200));
    EXPECT_TRUE(others->StaysOpenFor(10));
}

}  // namespace
