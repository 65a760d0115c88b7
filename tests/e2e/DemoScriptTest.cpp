// The demo's script (scripts/demo.script) on the demo's scenario and command line, with the
// program's clock set to a machine just booted and to one up for hours: the first command a new
// user runs must pass on both, and leave the verification's results in the result file. The
// program runs in-process, so the clock the unit tests use stands in for the machine's; the
// wizard's automatic advance is shortened.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Clock.h"
#include "platform/os/Paths.h"
#include "platform/ui_scripted/Driver.h"
#include "platform/ui_scripted/ModelScriptTarget.h"
#include "platform/ui_scripted/Script.h"
#include "platform/ui_scripted/TraceWriter.h"
#include "programs/ostracal/OstracalMain.h"
#include "tests/e2e/OstracalRun.h"
#include "tests/support/ScopedBench.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "wizard/CWizBasePage.h"

namespace {

constexpr uint64_t kMinute = 60 * 1000;

// The machine's clock, as if it had booted `uptimeMs` before the test: time runs and sleeps
// last as long as they do on the machine.
class UptimeClock final : public plat::Clock {
public:
    explicit UptimeClock(uint64_t uptimeMs)
        : m_uptimeMs(uptimeMs), m_start(std::chrono::steady_clock::now()) {
        plat::SetClock(this);
    }
    ~UptimeClock() override { plat::SetClock(nullptr); }
    UptimeClock(const UptimeClock&) = delete;
    UptimeClock& operator=(const UptimeClock&) = delete;

    uint64_t MillisecondsSinceBoot() override {
        const auto elapsed = std::chrono::steady_clock::now() - m_start;
        return m_uptimeMs +
               static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
    void Sleep(DWORD ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    const uint64_t m_uptimeMs;
    const std::chrono::steady_clock::time_point m_start;
};

struct DemoCase {
    const char* name;
    uint64_t uptimeMs;
    bool warmUpWarning;
};

// Each clock is a case of its own, so the two runs of the demo can go side by side.
class DemoScript : public ::testing::TestWithParam<DemoCase> {};

TEST_P(DemoScript, PassesOnAMachineJustBootedAndOnOneUpForHours) {
    const DemoCase& c = GetParam();
    CWizBasePage::SetAAPeriodForTests(500);
    plat::scripted::Script script;
    plat::scripted::ScriptError loadError;
    ASSERT_TRUE(script.Load(OSTRA_DEMO_SCRIPT, loadError)) << loadError.line << ": " << loadError.reason;
    const std::string startDirectory = plat::GetCurrentDirectory();
    testsupport::TempDir dir("ostra-demo");
    const std::string tracePath = dir.File("trace.jsonl");
    {
        testsupport::ScopedBench bench(testsupport::ReadFile(OSTRA_DEMO_SCENARIO));
        ASSERT_TRUE(bench.Started());
        UptimeClock clock(c.uptimeMs);
        plat::scripted::TraceWriter trace;
        std::string error;
        ASSERT_TRUE(trace.Open(tracePath.c_str(), error)) << error;
        plat::scripted::Driver d(60000, &trace);
        ASSERT_TRUE(
            d.Start(ostra::OstracalProgramMain, {"Manufacturing", "AutoVerify", "NoWait", "Timebase"}).ok());
        plat::scripted::ModelScriptTarget target(d);
        plat::scripted::ScriptError failed;
        EXPECT_TRUE(script.Run(target, failed)) << "line " << failed.line << ": " << failed.reason;
        target.RunUnattended();
        int code = -1;
        ASSERT_TRUE(d.WaitExit(&code).ok());
        EXPECT_EQ(code, 0);
        // One block: the first section's probe carries the clock the timebase is checked on.
        const std::string results = testsupport::ReadFile(bench.dir() + "/results/PvaSave.txt");
        EXPECT_EQ(results.rfind("Verification - Results\r\nSlot 3-4 - OstraM230\t\tDate: ", 0), 0u)
            << results;
        EXPECT_NE(results.find("\r\nTimebase C0/C1/C2/C3\tPass\r\n"), std::string::npos) << results;
        EXPECT_NE(results.find("\r\nTimebase E0/E1/E2/E3\tNot Run\r\n"), std::string::npos) << results;
        EXPECT_EQ(results.find("Verification - Results", 1), std::string::npos) << results;
    }
    ASSERT_TRUE(plat::SetCurrentDirectory(startDirectory));
    const std::vector<std::string> boxes = e2etest::BoxTexts(testsupport::ReadLines(tracePath));
    int warnings = 0;
    for (const std::string& box : boxes) {
        if (box.rfind("Your system has not been operating for the recommended thirty minutes.", 0) == 0)
            ++warnings;
    }
    EXPECT_EQ(warnings, c.warmUpWarning ? 1 : 0);
    CWizBasePage::SetAAPeriodForTests(0);
}

INSTANTIATE_TEST_SUITE_P(Clocks, DemoScript,
                         ::testing::Values(DemoCase{"just_booted", 4 * kMinute, true},
                                           DemoCase{"up_for_hours", 10 * 60 * kMinute, false}),
                         [](const ::testing::TestParamInfo<DemoCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
