// The bench's GPIB server and bus under clients that take more than a program does: many
// connections, connections that come and go, descriptors left open, writes without END, replies
// nobody reads. Each bound refuses what goes beyond it as a bench error, and the bench's memory,
// threads and descriptors stay where they were. Raw clients on the server's socket, in process.
#include "sim/meters/SimGpibServer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sim/core/BenchTranscript.h"
#include "sim/gpiblib/SimGpibStatus.h"
#include "sim/gpiblib/SimGpibWire.h"
#include "sim/meters/SimGpibBus.h"
#include "sim/meters/SimGpibDevice.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace {

constexpr int kAddress = 9;

// Answers every message with it.
class EchoDevice : public sim::SimGpibDevice {
public:
    EchoDevice() : SimGpibDevice(kAddress, 0) {}

protected:
    void Command(const std::string& command) override { Respond(command + "\n"); }
};

int Connect(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool Call(int fd, const sim::SimGpibRequest& request, sim::SimGpibReply& reply) {
    std::string body;
    return sim::WriteFrame(fd, sim::EncodeRequest(request)) && sim::ReadFrame(fd, body, 10000) &&
           sim::DecodeReply(body, reply);
}

sim::SimGpibRequest Request(sim::SimGpibOp op, std::vector<int32_t> args, std::string data = {}) {
    sim::SimGpibRequest request;
    request.op = op;
    for (size_t i = 0; i < args.size() && i < 6; ++i)
        request.arg[i] = args[i];
    request.data = std::move(data);
    return request;
}

// ibdev(0, address, 0, T3s, eot) on the connection; the descriptor, or -1.
int OpenDevice(int fd, bool eot = true) {
    sim::SimGpibReply reply;
    if (!Call(fd, Request(sim::SimGpibOp::Ibdev, {0, kAddress, 0, 12, eot ? 1 : 0, 0}), reply))
        return -1;
    return reply.ret;
}

// Whether the server has closed the connection (within the wait limit).
bool ClosedByServer(int fd) {
    pollfd readable{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&readable, 1, 10000) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// The process's size: its mappings, their total and its threads.
struct Footprint {
    long vmSizeKb = 0;
    long threads = 0;
    long maps = 0;
};

Footprint Measure() {
    Footprint footprint;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0)
            footprint.vmSizeKb = std::stol(line.substr(7));
        if (line.rfind("Threads:", 0) == 0)
            footprint.threads = std::stol(line.substr(8));
    }
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        ++footprint.maps;
    return footprint;
}

class SimGpibServerTest : public testing::Test {
protected:
    void SetUp() override {
        m_bus.SetTranscript(&m_transcript);
        m_bus.Attach(std::make_unique<EchoDevice>());
        std::string error;
        ASSERT_TRUE(m_server.Start(m_path, error)) << error;
    }
    void TearDown() override { m_server.Stop(); }

    size_t ErrorsWith(const std::string& text) const {
        size_t n = 0;
        for (const std::string& error : m_transcript.Errors())
            n += error.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    bool AllEnded() {
        return testsupport::WaitUntil([this] { return m_server.OpenConnections() == 0; });
    }

    testsupport::TempDir m_dir;
    std::string m_path = m_dir.File("gpib.sock");
    sim::BenchTranscript m_transcript;
    sim::SimGpibBus m_bus;
    sim::SimGpibServer m_server{m_bus};
};

// Churn and a crowd: connections that come and go leave nothing behind, and those beyond the cap
// are closed at once; the program's next connection is served.
TEST_F(SimGpibServerTest, ConnectionsComeAndGoAndACrowdIsCappedWithTheFootprintFlat) {
    // The first rounds make what stays for good (the allocator's arenas, the sanitizers' pools).
    for (int i = 0; i < 200; ++i)
        ::close(Connect(m_path));
    ASSERT_TRUE(AllEnded());
    const Footprint before = Measure();

    for (int i = 0; i < 2000; ++i) {
        const int fd = Connect(m_path);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ::close(fd);
    }
    ASSERT_TRUE(AllEnded());
    // Churn this fast may find the cap reached by connections not yet seen to end.
    const size_t refusedBefore = ErrorsWith("connections are open, the most the bench serves");
    std::vector<int> crowd;
    for (int i = 0; i < 300; ++i)
        crowd.push_back(Connect(m_path));
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return m_server.OpenConnections() == sim::SimGpibServer::kMaxConnections; }));
    EXPECT_TRUE(ClosedByServer(crowd.back()));
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        return ErrorsWith("connections are open, the most the bench serves") - refusedBefore ==
               crowd.size() - sim::SimGpibServer::kMaxConnections;
    }));
    for (int fd : crowd)
        ::close(fd);
    ASSERT_TRUE(AllEnded());
    const Footprint after = Measure();
    // Every connection's thread was joined as it ended: nothing of 2300 of them is left (each
    // thread left behind would keep its stack's maps). Room for the sanitizers' own threads and
    // maps, and for the C library's arenas (64 MiB each, made once).
    EXPECT_LE(after.threads, before.threads + 2);
    EXPECT_LT(after.maps, before.maps + 500);
    EXPECT_LT(after.vmSizeKb, before.vmSizeKb + 256 * 1024);

    const int program = Connect(m_path);
    const int ud = OpenDevice(program);
    ASSERT_GE(ud, 0);
    sim::SimGpibReply reply;
    ASSERT_TRUE(Call(program, Request(sim::SimGpibOp::Ibwrt, {ud}, "*IDN?"), reply));
    ASSERT_TRUE(Call(program, Request(sim::SimGpibOp::Ibrd, {ud, 100}), reply));
    EXPECT_EQ(reply.data, "*IDN?\n");
    ::close(program);
}

// A connection's descriptors go with it; one connection holds at most its share.
TEST_F(SimGpibServerTest, DescriptorsGoWithTheirConnectionAndAreCappedPerConnection) {
    const int first = Connect(m_path);
    const int ud = OpenDevice(first);
    ASSERT_GE(ud, 0);
    ::close(first);
    ASSERT_TRUE(AllEnded());
    const int second = Connect(m_path);
    sim::SimGpibReply reply;
    ASSERT_TRUE(Call(second, Request(sim::SimGpibOp::Ibwrt, {ud}, "*IDN?"), reply));
    EXPECT_NE(reply.ibsta & sim::gpib::ERR, 0);
    EXPECT_EQ(reply.iberr, sim::gpib::EDVR);

    for (size_t i = 0; i < sim::SimGpibLimits::kMaxDescriptorsPerConnection; ++i)
        ASSERT_GE(OpenDevice(second), 0) << i;
    ASSERT_TRUE(Call(second, Request(sim::SimGpibOp::Ibdev, {0, kAddress, 0, 12, 1, 0}), reply));
    EXPECT_EQ(reply.ret, -1);
    EXPECT_EQ(reply.iberr, sim::gpib::EDVR);
    EXPECT_EQ(reply.ibcntl, EMFILE);
    EXPECT_EQ(ErrorsWith("ibdev refused"), 1u);
    // Another client has a share of its own.
    const int third = Connect(m_path);
    EXPECT_GE(OpenDevice(third), 0);
    ::close(second);
    ::close(third);
}

// What a descriptor writes without END and what an instrument answers unread are bounded.
TEST_F(SimGpibServerTest, WritesWithoutEndAndUnreadRepliesAreBounded) {
    const int fd = Connect(m_path);
    const int open = OpenDevice(fd, false);
    ASSERT_GE(open, 0);
    sim::SimGpibReply reply;
    const std::string half(sim::SimGpibLimits::kMaxPendingWriteBytes / 2, 'x');
    ASSERT_TRUE(Call(fd, Request(sim::SimGpibOp::Ibwrt, {open}, half), reply));
    EXPECT_EQ(reply.ibsta & sim::gpib::ERR, 0);
    ASSERT_TRUE(Call(fd, Request(sim::SimGpibOp::Ibwrt, {open}, half + "x"), reply));
    EXPECT_NE(reply.ibsta & sim::gpib::ERR, 0);
    EXPECT_EQ(reply.ibcntl, ENOBUFS);
    EXPECT_EQ(ErrorsWith("bytes without END"), 1u);

    const int ud = OpenDevice(fd);
    const size_t kept = sim::SimGpibDevice::kMaxUnreadReplies;
    for (size_t i = 0; i < kept + 3; ++i)
        ASSERT_TRUE(Call(fd, Request(sim::SimGpibOp::Ibwrt, {ud}, "M" + std::to_string(i)), reply));
    EXPECT_EQ(ErrorsWith("replies wait unread"), 3u);
    for (size_t i = 0; i < kept; ++i) {
        ASSERT_TRUE(Call(fd, Request(sim::SimGpibOp::Ibrd, {ud, 100}), reply));
        EXPECT_EQ(reply.data, "M" + std::to_string(i) + "\n");
    }
    ::close(fd);
}

}  // namespace
