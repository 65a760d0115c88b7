// The ten entry points reach whichever backend is installed, once, and ours again when it goes.
#include <gtest/gtest.h>

#include <string>

#include "platform/visa/Visa.h"
#include "platform/visa/VisaBackend.h"
#include "platform/visa/VisaLibrary.h"
#include "tests/fakes/FakeVisa.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

// Sends the ten VISA entry points first to FakeVisa and then, once the fake is uninstalled, to
// VisaLibrary. After the reset each operation is called a single time, so the fake's call records
// can show that nothing was dropped or sent twice. The records are read again at the end to show
// that the later open went past the fake.
TEST(VisaBackend, EntryPointsReachTheInstalledBackendAndOursAfterIt) {
    FakeVisa::Reset();
    ViSession rm = VI_NULL;
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    EXPECT_EQ(rm, FakeVisa::kRmSession);
    ViSession session = VI_NULL;
    ASSERT_EQ(viOpen(rm, "VXI0::3::INSTR", VI_NULL, VI_NULL, &session), VI_SUCCESS);
    ViUInt32 count = 0;
    ASSERT_EQ(viWrite(session, reinterpret_cast<ViConstBuf>("*IDN?"), 5, &count), VI_SUCCESS);
    char reply[64];
    ASSERT_EQ(viRead(session, reinterpret_cast<ViPBuf>(reply), sizeof reply, &count), VI_SUCCESS);
    // viRead adds no closing null, so the text is cut by count.
    EXPECT_EQ(std::string(reply, count), "Vantrel,OstraM230,B030117,FVER:5.6.14\n");
    EXPECT_EQ(viSetAttribute(session, VI_ATTR_TMO_VALUE, 1234), VI_SUCCESS);
    EXPECT_EQ(FakeVisa::AttributeSet(VI_ATTR_TMO_VALUE), 1234);
    ViInt16 slot = 0;
    EXPECT_EQ(viGetAttribute(session, VI_ATTR_SLOT, &slot), VI_SUCCESS);
    EXPECT_EQ(slot, 3);
    char desc[VI_FIND_BUFLEN];
    EXPECT_EQ(viStatusDesc(session, VI_ERROR_TMO, desc), VI_SUCCESS);
    // The number is VI_ERROR_TMO in hex; the wording shows that the fake wrote the text.
    EXPECT_STREQ(desc, "fake status 0xbfff0015");
    FakeVisa::SetResources({"VXI0::3::INSTR", "VXI0::5::INSTR"});
    ViFindList list = VI_NULL;
    EXPECT_EQ(viFindRsrc(rm, "VXI?*", &list, &count, desc), VI_SUCCESS);
    EXPECT_EQ(count, 2u);
    // viFindRsrc already gave the first of the two names in desc, so one further call reaches slot
    // 5.
    EXPECT_EQ(viFindNext(list, desc), VI_SUCCESS);
    EXPECT_STREQ(desc, "VXI0::5::INSTR");
    EXPECT_EQ(viClose(session), VI_SUCCESS);
    // Each call reached the fake once.
    for (const char* operation : {"openDefaultRM", "open", "write", "read", "setAttribute", "getAttribute",
                                  "statusDesc", "findRsrc", "findNext", "close"}) {
        SCOPED_TRACE(operation);
        // Only the session has been closed so far. Closing rm or list before this loop would raise
        // the count for "close" and fail it.
        EXPECT_EQ(FakeVisa::CallsOf(operation).size(), 1u);
    }
    plat::VisaBackend* ours = &plat::VisaLibrary::Instance();
    EXPECT_NE(&plat::CurrentVisaBackend(), ours);

    FakeVisa::Uninstall();
    EXPECT_EQ(&plat::CurrentVisaBackend(), ours);
    TempDir windir;
    ScopedEnv env("OSTRA_WINDIR", windir.Path().c_str());
    // The library instance is shared by the whole process, so the check is on the difference and
    // not on an absolute count.
    size_t before = plat::VisaLibrary::Instance().OpenObjectCount();
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    EXPECT_EQ(plat::VisaLibrary::Instance().OpenObjectCount(), before + 1);
    EXPECT_EQ(viClose(rm), VI_SUCCESS);
    // Still the one call from the start of the test.
    EXPECT_EQ(FakeVisa::CallsOf("openDefaultRM").size(), 1u);
}

}  // namespace
