// Frame server names are looked up within the connect time-out: a name server that never
// answers costs the time-out, not the system resolver's own, much longer wait.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/visa/HostResolver.h"
#include "platform/visa/Visa.h"
#include "platform/visa/VisaConfig.h"
#include "tests/support/ScopedBench.h"

namespace {

// A name server for the tests: answers names it knows with the loopback address, fails on
// others, and stalls on "stall.test" until released. Its state outlives every lookup thread.
struct NameServer {
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    std::vector<std::string> asked;
};

class HostLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto server = m_server;
        plat::SetHostLookup([server](const std::string& host, uint32_t& address, std::string& error) {
            std::unique_lock lock(server->lock);
            server->asked.push_back(host);
            if (host == "stall.test") {
                server->released.wait(lock, [&] { return server->release; });
                error = "released";
                return false;
            }
            if (host != "frames.test") {
                error = "no such name";
                return false;
            }
            address = htonl(INADDR_LOOPBACK);
            return true;
        });
    }

    void TearDown() override {
        {
            std::lock_guard lock(m_server->lock);
            m_server->release = true;
        }
        m_server->released.notify_all();
        plat::SetHostLookup({});
        plat::SelectVisaFrameServer("");
        if (m_rm != VI_NULL) {
            EXPECT_EQ(viClose(m_rm), VI_SUCCESS);
        }
    }

    // The bench's frame server port, from the configuration it wrote.
    std::string Port() const {
        std::string local = *m_bench->context().config().Ini("OstraPlatform.ini", "Frame", "Local");
        return local.substr(local.rfind(':') + 1);
    }

    void StartBench() {
        m_bench = std::make_unique<testsupport::ScopedBench>(
            "[visa]\nconnect_timeout_ms = 300\n[module.0]\nslot = 3\n");
        ASSERT_TRUE(m_bench->Started());
        ASSERT_EQ(viOpenDefaultRM(&m_rm), VI_SUCCESS);
    }

    std::shared_ptr<NameServer> m_server = std::make_shared<NameServer>();
    std::unique_ptr<testsupport::ScopedBench> m_bench;
    ViSession m_rm = VI_NULL;
};

TEST_F(HostLookupTest, AFrameServerIsReachedByItsName) {
    StartBench();
    plat::SelectVisaFrameServer("frames.test:" + Port());
    ViSession session = VI_NULL;
    EXPECT_EQ(viOpen(m_rm, "VXI0::3::INSTR", VI_NULL, VI_NULL, &session), VI_SUCCESS);
    plat::SelectVisaFrameServer("nowhere.test:" + Port());
    EXPECT_EQ(viOpen(m_rm, "VXI0::3::INSTR", VI_NULL, VI_NULL, &session), VI_ERROR_RSRC_NFOUND);
    std::lock_guard lock(m_server->lock);
    EXPECT_EQ(m_server->asked, (std::vector<std::string>{"frames.test", "nowhere.test"}));
}

TEST_F(HostLookupTest, ALookupThatStallsEndsAtTheConnectTimeOut) {
    StartBench();
    plat::SelectVisaFrameServer("stall.test:" + Port());
    // A watchdog: the open must come back while the lookup still hangs.
    auto open = std::async(std::launch::async, [this] {
        ViSession session = VI_NULL;
        return viOpen(m_rm, "VXI0::3::INSTR", VI_NULL, VI_NULL, &session);
    });
    ASSERT_EQ(open.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(open.get(), VI_ERROR_TMO);
    std::lock_guard lock(m_server->lock);
    EXPECT_FALSE(m_server->release);
    EXPECT_EQ(m_server->asked, std::vector<std::string>{"stall.test"});
}

TEST_F(HostLookupTest, AddressesNeedNoLookup) {
    uint32_t address = 0;
    std::string error;
    auto soon = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    EXPECT_EQ(plat::ResolveHost("127.0.0.1", soon, address, error), plat::ResolveResult::Ok);
    EXPECT_EQ(address, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(plat::ResolveHost("localhost", soon, address, error), plat::ResolveResult::Ok);
    EXPECT_EQ(plat::ResolveHost("frames.test", std::chrono::steady_clock::time_point::max(), address, error),
              plat::ResolveResult::Ok);
    EXPECT_EQ(plat::ResolveHost("stall.test", std::chrono::steady_clock::now(), address, error),
              plat::ResolveResult::TimedOut);
    EXPECT_EQ(error, "looking up 'stall.test' took longer than the time-out");
    // The stalled lookup may not have begun yet; the addresses were never asked for.
    std::lock_guard lock(m_server->lock);
    ASSERT_FALSE(m_server->asked.empty());
    EXPECT_EQ(m_server->asked.front(), "frames.test");
}

}  // namespace
