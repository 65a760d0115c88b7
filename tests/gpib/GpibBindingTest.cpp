// The run-time binding: which library it loads, and how a failure to bind reads to the caller.
#include <gtest/gtest.h>

#include <string>

#include "gpib/CGpib.h"
#include "platform/gpib/Gpib488.h"
#include "platform/os/PrivateProfile.h"
#include "platform/os/SystemError.h"
#include "resources/OstracalStrings.h"
#include "tests/gpib/GpibBench.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

// A Windows directory of its own whose OstraPlatform.ini names `library` (none when empty).
class BindingConfig {
public:
    explicit BindingConfig(const std::string& library) : m_windir("OSTRA_WINDIR", m_dir.Path()) {
        if (!library.empty()) {
            EXPECT_TRUE(
                plat::WritePrivateProfileString("GPIB", "Library", library.c_str(), "OstraPlatform.ini"));
        }
        ostra::OstracalStrings::Register();
        plat::GpibUnbind();
    }
    ~BindingConfig() { plat::GpibUnbind(); }

private:
    testsupport::TempDir m_dir;
    testsupport::ScopedEnv m_windir;
};

struct UnboundCase {
    const char* library;
    long systemError;
    const char* reason;  // part of the binding's own explanation
};

class GpibUnbound : public ::testing::TestWithParam<UnboundCase> {};

TEST_P(GpibUnbound, CallFailsAsAnOrdinaryBusErrorWithoutCallingTheLibrary) {
    const UnboundCase& c = GetParam();
    BindingConfig config(c.library);
    plat::ibsta = 0;
    plat::SendIFC(0);
    EXPECT_EQ(plat::ibsta, plat::ERR);
    EXPECT_EQ(plat::iberr, plat::EDVR);
    EXPECT_EQ(plat::ibcntl, c.systemError);
    EXPECT_NE(plat::GpibBindingError().find(c.reason), std::string::npos) << plat::GpibBindingError();
    EXPECT_LT(plat::ibdev(0, 22, 0, plat::T10s, 1, 0), 0);
    EXPECT_EQ(plat::ibsta, plat::ERR);

    CString status;
    CGpib::FormatStatusValues(status);
    EXPECT_EQ(status,
              CString("ibsta = 0x8000, iberr = 0 (EDVR), ibcntl = ") + std::to_string(c.systemError).c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, GpibUnbound,
    ::testing::Values(UnboundCase{"/nonexistent/dir/libgpib.so.0", ERROR_MOD_NOT_FOUND, "libgpib.so.0"},
                      // Never from the current directory, even when the file is there.
                      UnboundCase{"lib/ostra-bench/libostra-simgpib.so", ERROR_MOD_NOT_FOUND,
                                  "absolute path"},
                      // A library that is no GPIB driver: the status variables are missing.
                      UnboundCase{"libm.so.6", ERROR_MOD_NOT_FOUND, "ibsta"}));

TEST(GpibBinding, DefaultsToTheLinuxDriverLibrary) {
    BindingConfig config("");
    plat::SendIFC(0);
    if (!(plat::ibsta & plat::ERR) || plat::GpibBindingError().empty())
        GTEST_SKIP() << "a GPIB driver is installed on this machine";
    EXPECT_NE(plat::GpibBindingError().find("libgpib.so.0"), std::string::npos) << plat::GpibBindingError();
}

TEST(GpibBinding, BindsTheBenchLibraryByAbsolutePathAndCopiesItsStatus) {
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[dmm]\naddress = 22\n"));
    plat::SendIFC(0);
    EXPECT_EQ(plat::ibsta & plat::ERR, 0);
    const int ud = plat::ibdev(0, 22, 0, plat::T10s, 1, 0);
    ASSERT_GE(ud, 0);
    EXPECT_EQ(plat::ibwrt(ud, "*IDN?", 5) & plat::ERR, 0);
    EXPECT_EQ(plat::ibcntl, 5);
    char buffer[64] = {};
    const int status = plat::ibrd(ud, buffer, sizeof buffer - 1);
    EXPECT_EQ(status & (plat::ERR | plat::END), plat::END);
    EXPECT_EQ(plat::ibcnt, static_cast<int>(std::string(buffer).size()));
    EXPECT_NE(std::string(buffer).find("34401A"), std::string::npos);
    // A bad descriptor is the library's own error, copied through.
    plat::ibclr(ud + 100);
    EXPECT_EQ(plat::ibsta & plat::ERR, plat::ERR);
    EXPECT_EQ(plat::iberr, plat::EDVR);
}

}  // namespace
