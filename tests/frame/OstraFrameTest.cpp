// The frame library against the bench's frame servers.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/frame/OstraFrame.h"
#include "platform/os/PrivateProfile.h"
#include "platform/visa/HostResolver.h"
#include "platform/visa/Visa.h"
#include "platform/visa/VisaConfig.h"
#include "tests/support/ScopedBench.h"

namespace {

// Opens frame sessions against a bench with two local frames and the host lab2, and checks which
// frame server VISA is pointed at by listing what it finds there. The hosts quiet and closed carry
// faults, so an on-line open of either must fail. The library has one active session at a time,
// which a test may leave open: TearDown closes it before the bench goes away.
constexpr const char* kHosts = R"(
[visa]
connect_timeout_ms = 400
[frame.0]
[frame.1]
[frame.2]
host = lab2
[module.0]
slot = 3
[module.1]
frame = 1
slot = 4
[module.2]
frame = 2
slot = 6
[host.quiet]
[host.closed]
[fault.0]
target = frame
host = quiet
kind = silent
[fault.1]
target = frame
host = closed
kind = refuse
)";

class OstraFrameLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        m_bench = std::make_unique<testsupport::ScopedBench>(kHosts);
        ASSERT_TRUE(m_bench->Started());
    }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT in a test, so the open session is asked of the
        // library and not kept by the test.
        int active = OstraFrameGetActiveSession();
        if (active != 0) {
            EXPECT_EQ(OstraFrameClose(active), 0);
        }
        m_bench.reset();
    }

    // Lists the resources matching a controller's find string. viFindRsrc gives the count and the
    // first name, viFindNext the other count - 1, so for one module the loop does not run. A
    // failed find gives an empty list.
    static std::vector<std::string> FindAll(int controller) {
        char expression[100];
        EXPECT_EQ(OstraFrameGetFindString(controller, expression, sizeof expression), 0);
        ViSession rm = VI_NULL;
        EXPECT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
        std::vector<std::string> names;
        ViFindList list = VI_NULL;
        ViUInt32 count = 0;
        char desc[VI_FIND_BUFLEN];
        if (viFindRsrc(rm, expression, &list, &count, desc) == VI_SUCCESS) {
            names.push_back(desc);
            for (ViUInt32 i = 1; i < count; ++i) {
                EXPECT_EQ(viFindNext(list, desc), VI_SUCCESS);
                names.push_back(desc);
            }
        }
        // Under VISA's rules this also releases the find list, which is not closed separately.
        EXPECT_EQ(viClose(rm), VI_SUCCESS);
        return names;
    }

    std::unique_ptr<testsupport::ScopedBench> m_bench;
};

TEST_F(OstraFrameLibrary, LocalSessionGivesOneFindStringPerFrame) {
    int session = -1;
    ASSERT_EQ(OstraFrameOpen(&session, "", ApplicationOstraCal, 0), 0);
    EXPECT_GT(session, 0);
    EXPECT_EQ(OstraFrameGetActiveSession(), session);
    EXPECT_EQ(Is_OfflineSession(), 0);
    // Frames 0 and 1 name no host and are local; frame 2 belongs to lab2 and is not counted.
    ASSERT_EQ(OstraNumControllers(), 2);
    char expression[100];
    ASSERT_EQ(OstraFrameGetFindString(1, expression, sizeof expression), 0);
    EXPECT_STREQ(expression, "VXI1::?*::INSTR");
    EXPECT_EQ(FindAll(0), std::vector<std::string>{"VXI0::3::INSTR"});
    EXPECT_EQ(FindAll(1), std::vector<std::string>{"VXI1::4::INSTR"});
    // Out of range or too small a buffer: refused, and the buffer is left empty.
    EXPECT_NE(OstraFrameGetFindString(2, expression, sizeof expression), 0);
    EXPECT_STREQ(expression, "");
    // The string takes 16 bytes, 15 characters and the terminator, so 8 are too few.
    EXPECT_NE(OstraFrameGetFindString(0, expression, 8), 0);
    EXPECT_STREQ(expression, "");

    EXPECT_EQ(OstraFrameClose(session), 0);
    EXPECT_NE(OstraFrameClose(session), 0);
    EXPECT_EQ(OstraFrameGetActiveSession(), 0);
    // Without a session the count falls back to 1, not to 0.
    EXPECT_EQ(OstraNumControllers(), 1);
}

TEST_F(OstraFrameLibrary, NamedHostPointsVisaAtItsFrameServer) {
    int session = 0;
    ASSERT_EQ(OstraFrameOpen(&session, "lab2", ApplicationOstraCal, 0), 0);
    EXPECT_EQ(OstraNumControllers(), 1);
    // Frames are numbered per host: the bench's frame 2 is lab2's first, so its module in slot 6
    // appears under VXI0.
    EXPECT_EQ(FindAll(0), std::vector<std::string>{"VXI0::6::INSTR"});
    EXPECT_EQ(plat::OstraFrameKnownHosts(), (std::vector<std::string>{"lab2", "quiet", "closed"}));
    // Closing returns VISA to the local frame.
    EXPECT_EQ(OstraFrameClose(session), 0);
    EXPECT_EQ(FindAll(0), std::vector<std::string>{"VXI0::3::INSTR"});
}

TEST_F(OstraFrameLibrary, HostsThatDoNotAnswerFailWithinTheBound) {
    // A host configured by name whose name server never answers; the lookup is held until the
    // test ends, and its state outlives the lookup's thread.
    ASSERT_TRUE(
        plat::WritePrivateProfileString("Frame", "Host.stalled", "stall.test:40123", "OstraPlatform.ini"));
    struct NameServer {
        std::mutex lock;
        std::condition_variable released;
        bool release = false;
    };
    auto server = std::make_shared<NameServer>();
    plat::SetHostLookup([server](const std::string&, uint32_t&, std::string& error) {
        std::unique_lock lock(server->lock);
        server->released.wait(lock, [&] { return server->release; });
        error = "released";
        return false;
    });
    // Runs on every way out of the test and lets the held lookup end. The flag is set under the
    // lock; otherwise the waiter could test it, miss the notification and sleep on.
    struct Release {
        std::shared_ptr<NameServer> server;
        ~Release() {
            plat::SetHostLookup({});
            std::lock_guard lock(server->lock);
            server->release = true;
            server->released.notify_all();
        }
    } release{server};
    struct Case {
        const char* host;
        const char* reason;
    };
    const Case cases[] = {
        {"closed", "cannot be reached"},
        {"quiet", "did not answer in time"},
        {"stalled", "looking up 'stall.test' took longer than the time-out"},
        {"nowhere", "No frame server is configured for host \"nowhere\""},
        {"127.0.0.1:notaport", "No frame server is configured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        auto start = std::chrono::steady_clock::now();
        int session = -1;
        EXPECT_NE(OstraFrameOpen(&session, c.host, ApplicationOstraCal, 0), 0);
        // The stalled lookup is held until the guard above runs, so an open that waited for it
        // would never return.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(session, 0);
        EXPECT_EQ(OstraFrameGetActiveSession(), 0);
        EXPECT_NE(plat::OstraFrameLastError().find(c.reason), std::string::npos)
            << plat::OstraFrameLastError();
    }
}

TEST_F(OstraFrameLibrary, TypedAddressAndOfflineSessions) {
    std::string address;
    std::string error;
    // Passing the address itself must lead to the same frame as passing the name lab2.
    ASSERT_TRUE(plat::OstraFrameServerAddress("lab2", address, error));
    int session = 0;
    ASSERT_EQ(OstraFrameOpen(&session, address.c_str(), ApplicationOstraCal, 0), 0);
    EXPECT_EQ(FindAll(0), std::vector<std::string>{"VXI0::6::INSTR"});

    // Opening again replaces the session; an off-line one needs no server.
    int offline = 0;
    // The host closed refuses connections, so success here shows that an off-line open does not
    // depend on its server.
    ASSERT_EQ(OstraFrameOpen(&offline, "closed", ApplicationOstraCal, 1), 0);
    EXPECT_NE(offline, session);
    EXPECT_EQ(Is_OfflineSession(), 1);
    EXPECT_EQ(OstraFrameGetActiveSession(), offline);
    EXPECT_EQ(plat::OstraFrameActiveServer(), "");
}

}  // namespace
