// The demo's script (scripts/demo.script) on the demo's scenario and command line, with the
// program's clock set to a machine just booted and to one up for hours: the first command a new
// user runs must pass on both, and leave the verification's results in the result file. The
// program runs in process, so a clock of that uptime stands in for the machine's; the bench's time
// scale shortens the wizard's automatic advance.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/harness/WizardRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

constexpr uint64_t kMinute = 60 * 1000;

struct DemoCase {
    const char* name;
    uint64_t uptimeMs;
    bool warmUpWarning;
};

// Each clock is a case of its own, so the two runs of the demo can go side by side.
class DemoScript : public ::testing::TestWithParam<DemoCase> {};

TEST_P(DemoScript, PassesOnAMachineJustBootedAndOnOneUpForHours) {
    const DemoCase& c = GetParam();
    testsupport::TempDir dir("ostra-demo");
    harness::WizardRun run;
    run.scenario = testsupport::ReadFile(OSTRA_DEMO_SCENARIO);
    run.words = {"Manufacturing", "AutoVerify", "NoWait", "Timebase"};
    run.script = testsupport::ReadFile(OSTRA_DEMO_SCRIPT);
    run.uptimeMs = c.uptimeMs;
    // Half a second a page: the script sees every page the wizard shows by itself.
    run.timeScale = 0.25;
    const harness::WizardRunResult result = harness::RunInProcess(run, dir.Path());
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.scriptError, "");
    EXPECT_EQ(result.exitCode, 0);
    // One block: the first section's probe carries the clock the timebase is checked on.
    const std::string& results = result.resultFile;
    EXPECT_EQ(results.rfind("Verification - Results\r\nSlot 3-4 - OstraM230\t\tDate: ", 0), 0u) << results;
    EXPECT_NE(results.find("\r\nTimebase C0/C1/C2/C3\tPass\r\n"), std::string::npos) << results;
    EXPECT_NE(results.find("\r\nTimebase E0/E1/E2/E3\tNot Run\r\n"), std::string::npos) << results;
    EXPECT_EQ(results.find("Verification - Results", 1), std::string::npos) << results;
    int warnings = 0;
    for (const std::string& box : harness::BoxTexts(result.trace)) {
        if (box.rfind("Your system has not been operating for the recommended thirty minutes.", 0) == 0)
            ++warnings;
    }
    EXPECT_EQ(warnings, c.warmUpWarning ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Clocks, DemoScript,
                         ::testing::Values(DemoCase{"just_booted", 4 * kMinute, true},
                                           DemoCase{"up_for_hours", 10 * 60 * kMinute, false}),
                         [](const ::testing::TestParamInfo<DemoCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
