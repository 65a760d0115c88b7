// TCPIP SOCKET resources: raw SCPI over TCP to a LAN instrument, here a small scripted peer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/os/Locale.h"
#include "platform/visa/Visa.h"

namespace {

// Accepts one connection and runs `script` on it; every wait is bounded.
class ScriptedPeer {
public:
    using Script = std::function<void(ScriptedPeer&)>;

    explicit ScriptedPeer(Script script) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_listen, 1);
        m_thread = std::thread([this, script] {
            pollfd entry{m_listen, POLLIN, 0};
            if (::poll(&entry, 1, 10000) != 1)
                return;
            m_fd = ::accept(m_listen, nullptr, nullptr);
            script(*this);
            ::close(m_fd);
        });
    }

    ~ScriptedPeer() {
        Finish();
        ::close(m_listen);
    }

    // Waits for the script to end; then `received` may be read.
    void Finish() {
        if (m_thread.joinable())
            m_thread.join();
    }

    std::string ResourceName() const { return plat::FormatC("TCPIP0::127.0.0.1::%d::SOCKET", m_port); }

    // Reads until `count` bytes came or 10 s passed.
    std::string Receive(size_t count) {
        std::string got;
        while (got.size() < count) {
            pollfd entry{m_fd, POLLIN, 0};
            if (::poll(&entry, 1, 10000) != 1)
                break;
            char chunk[256];
            ssize_t n = ::recv(m_fd, chunk, std::min(sizeof chunk, count - got.size()), 0);
            if (n <= 0)
                break;
            got.append(chunk, static_cast<size_t>(n));
        }
        return got;
    }

    void Send(const std::string& text) { ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL); }

    std::string received;

private:
    int m_listen = -1;
    int m_fd = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

class VisaSocket : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(viOpenDefaultRM(&m_rm), VI_SUCCESS); }
    void TearDown() override { EXPECT_EQ(viClose(m_rm), VI_SUCCESS); }

    ViSession m_rm = VI_NULL;
};

TEST_F(VisaSocket, SendsExactlyTheBytesAndEndsRepliesAtLineFeeds) {
    std::promise<void> timedOut;
    std::future<void> rest = timedOut.get_future();
    ScriptedPeer peer([&rest](ScriptedPeer& p) {
        p.received = p.Receive(6);
        p.Send("part");
        // The rest only once the client has timed out on the first part.
        rest.wait_for(std::chrono::seconds(10));
        p.Send("ial\n#14\n\n\n\n\n");
        p.received += p.Receive(1);  // wait until the client is done
    });
    ViSession session = VI_NULL;
    ASSERT_EQ(viOpen(m_rm, peer.ResourceName().c_str(), VI_NULL, VI_NULL, &session), VI_SUCCESS);
    ViUInt16 port = 0;
    ViBoolean noDelay = VI_FALSE;
    EXPECT_EQ(viGetAttribute(session, VI_ATTR_TCPIP_PORT, &port), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(session, VI_ATTR_TCPIP_NODELAY, &noDelay), VI_SUCCESS);
    EXPECT_EQ(noDelay, VI_TRUE);
    EXPECT_EQ(viSetAttribute(session, VI_ATTR_TCPIP_NODELAY, VI_FALSE), VI_ERROR_NSUP_ATTR_STATE);
    EXPECT_EQ(viSetAttribute(session, VI_ATTR_FDC_CHNL, 1), VI_ERROR_NSUP_ATTR);

    ViUInt32 count = 0;
    ASSERT_EQ(viWrite(session, reinterpret_cast<ViConstBuf>("*IDN?\n"), 6, &count), VI_SUCCESS);
    EXPECT_EQ(count, 6u);
    ASSERT_EQ(viSetAttribute(session, VI_ATTR_TMO_VALUE, 50), VI_SUCCESS);
    char buffer[64];
    // The first part arrives, the rest only later: the read times out and keeps the part.
    EXPECT_EQ(viRead(session, reinterpret_cast<ViPBuf>(buffer), sizeof buffer, &count), VI_ERROR_TMO);
    EXPECT_EQ(count, 0u);
    timedOut.set_value();
    ASSERT_EQ(viSetAttribute(session, VI_ATTR_TMO_VALUE, 10000), VI_SUCCESS);
    ASSERT_EQ(viRead(session, reinterpret_cast<ViPBuf>(buffer), sizeof buffer, &count), VI_SUCCESS);
    EXPECT_EQ(std::string(buffer, count), "partial\n");
    // A raw socket ends a message at each line feed, even where the bytes look like a block.
    for (const char* expected : {"#14\n", "\n", "\n", "\n", "\n"}) {
        ASSERT_EQ(viRead(session, reinterpret_cast<ViPBuf>(buffer), sizeof buffer, &count), VI_SUCCESS);
        EXPECT_EQ(std::string(buffer, count), expected);
    }
    ASSERT_EQ(viWrite(session, reinterpret_cast<ViConstBuf>("X"), 1, &count), VI_SUCCESS);
    EXPECT_EQ(viClose(session), VI_SUCCESS);
    peer.Finish();
    // No end mark added to a LAN instrument's messages.
    EXPECT_EQ(peer.received, "*IDN?\nX");
}

TEST_F(VisaSocket, NobodyListeningIsResourceNotFound) {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    std::string name = plat::FormatC("TCPIP0::127.0.0.1::%d::SOCKET", ntohs(address.sin_port));
    ViSession session = VI_NULL;
    EXPECT_EQ(viOpen(m_rm, name.c_str(), VI_NULL, VI_NULL, &session), VI_ERROR_RSRC_NFOUND);
    ::close(probe);
}

}  // namespace
