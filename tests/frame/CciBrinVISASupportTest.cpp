// The program's sessions layer: the shared resource manager, the worker-thread wrappers and the
// frame session.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "module/CciBrinVISASupport.h"
#include "tests/fakes/FakeVisa.h"
#include "tests/support/ScopedBench.h"

namespace {

// Checks CciBrinVISASupport through the calls the scripted VISA library records, and in the last
// test against a bench with a named host. The shared handle and the close mode are static members
// that outlive a test, so TearDown zeroes both after taking the scripted library out. The scripted
// version must be in place before RMSession is called, because opening the resource manager is
// what settles the close mode.
class CciBrinVISASupportTest : public ::testing::Test {
protected:
    void TearDown() override {
        FakeVisa::Uninstall();
        CciBrinVISASupport::gbpRMSession = 0;
        CciBrinVISASupport::doAsyncClose = 0;
    }

    // The scripted VISA library, reporting `implVersion` for its resource manager.
    static void UseFakeVisa(ViUInt32 implVersion) {
        // Reset puts the version back to 0x00300001, so the chosen one has to be set after it.
        FakeVisa::Reset();
        FakeVisa::SetImplVersion(implVersion);
    }
};

TEST_F(CciBrinVISASupportTest, SharesOneResourceManagerAndClosesItOnce) {
    UseFakeVisa(0x00500100);
    ViSession first = 0, second = 0;
    EXPECT_EQ(CciBrinVISASupport::RMSession(&first), VI_SUCCESS);
    EXPECT_EQ(CciBrinVISASupport::RMSession(&second), VI_SUCCESS);
    EXPECT_EQ(first, FakeVisa::kRmSession);
    EXPECT_EQ(second, first);
    EXPECT_EQ(FakeVisa::CallsOf("openDefaultRM").size(), 1u);
    // The version is read together with the one open; the second RMSession hands out the stored
    // handle without a VISA call.
    EXPECT_EQ(FakeVisa::CallsOf("getAttribute").size(), 1u);

    EXPECT_EQ(CciBrinVISASupport::CloseRMSession(), VI_SUCCESS);
    EXPECT_EQ(CciBrinVISASupport::gbpRMSession, 0u);
    // With the handle already 0 this still succeeds but makes no VISA call, which is why one close
    // is recorded.
    EXPECT_EQ(CciBrinVISASupport::CloseRMSession(), VI_SUCCESS);
    ASSERT_EQ(FakeVisa::CallsOf("close").size(), 1u);
    EXPECT_EQ(FakeVisa::CallsOf("close")[0].object, FakeVisa::kRmSession);
}

TEST_F(CciBrinVISASupportTest, ClosesOnAWorkerOnlyAboveTheSynchronousVersion) {
    struct Case {
        ViUInt32 version;
        bool onWorker;
    };
    // 0x00300001 still closes on the calling thread; one step higher does not. Coming last, the
    // low version makes the mode fall back from 1 to 0. CloseRMSession ends each pass with a zero
    // handle, so the next RMSession opens again and reads the new version.
    for (Case c : {Case{0x00300001, false}, Case{0x00300002, true}, Case{0x00200000, false}}) {
        SCOPED_TRACE(c.version);
        UseFakeVisa(c.version);
        ViSession rm = 0;
        ASSERT_EQ(CciBrinVISASupport::RMSession(&rm), VI_SUCCESS);
        EXPECT_EQ(CciBrinVISASupport::doAsyncClose, c.onWorker ? 1 : 0);
        ViSession device = 0;
        EXPECT_EQ(CciBrinVISASupport::viOpen(rm, "VXI0::3::INSTR", VI_NULL, 0, &device), VI_SUCCESS);
        EXPECT_EQ(device, FakeVisa::kFirstSession);
        EXPECT_EQ(CciBrinVISASupport::viClose(device), VI_SUCCESS);
        // Closing the shared session goes through the same wrapper.
        EXPECT_EQ(CciBrinVISASupport::CloseRMSession(), VI_SUCCESS);
        std::vector<FakeVisa::Call> closes = FakeVisa::CallsOf("close");
        ASSERT_EQ(closes.size(), 2u);
        for (const FakeVisa::Call& close : closes)
            EXPECT_EQ(close.thread != std::this_thread::get_id(), c.onWorker);
        // Opens always run on a worker.
        ASSERT_EQ(FakeVisa::CallsOf("open").size(), 1u);
        EXPECT_NE(FakeVisa::CallsOf("open")[0].thread, std::this_thread::get_id());
    }
}

TEST_F(CciBrinVISASupportTest, FindRunsOnAWorkerAndHandsBackTheFirstName) {
    UseFakeVisa(0x00500100);
    FakeVisa::SetResources({"VXI0::3::INSTR"});
    ViFindList list = 0;
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN] = "junk";
    EXPECT_EQ(CciBrinVISASupport::viFindRsrc(FakeVisa::kRmSession, "VXI0::?*::INSTR", &list, &count, desc),
              VI_SUCCESS);
    EXPECT_EQ(list, FakeVisa::kFirstFindList);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(desc, "VXI0::3::INSTR");
    ASSERT_EQ(FakeVisa::CallsOf("findRsrc").size(), 1u);
    EXPECT_NE(FakeVisa::CallsOf("findRsrc")[0].thread, std::this_thread::get_id());
}

TEST_F(CciBrinVISASupportTest, OpensAndClosesTheFrameSessionOfTheNamedHost) {
    testsupport::ScopedBench bench("[frame.0]\n[frame.1]\nhost = lab2\n[module.0]\n[module.1]\nframe = 1\n");
    ASSERT_TRUE(bench.Started());
    EXPECT_EQ(CciBrinVISASupport::OstraFrameName(ApplicationOstraCal, "lab2", 0), 1);
    EXPECT_EQ(CciBrinVISASupport::GetOstraFrameName(), "lab2");
    int session = -1;
    EXPECT_EQ(CciBrinVISASupport::OstraFrameOpenSession(&session), 1);
    EXPECT_GT(session, 0);
    EXPECT_EQ(OstraFrameGetActiveSession(), session);
    CciBrinVISASupport::OstraFrameCloseSession();
    EXPECT_EQ(OstraFrameGetActiveSession(), 0);
    // FRMSession keeps the closed number, so a nonzero value there does not mean that a session is
    // open.
    EXPECT_EQ(CciBrinVISASupport::FRMSession, session);

    // Naming a host does not check it: an unknown name is accepted here, and the open then fails
    // and zeroes the output.
    EXPECT_EQ(CciBrinVISASupport::OstraFrameName(ApplicationOstraCal, "nowhere", 0), 1);
    EXPECT_EQ(CciBrinVISASupport::OstraFrameOpenSession(&session), 0);
    EXPECT_EQ(session, 0);
    EXPECT_EQ(CciBrinVISASupport::OstraFrameName(ApplicationOstraCal, nullptr, 0), 1);
    EXPECT_EQ(CciBrinVISASupport::GetOstraFrameName(), "");
}

}  // namespace
