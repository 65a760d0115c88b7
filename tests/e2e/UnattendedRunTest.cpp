// The program's main job from end to end: OSTRACAL's own entry, in process, through the scripted
// display against the bench, unattended (an automatic run that advances by itself): the
// selection page with the procedure the command line names, the instruction and results pages of
// every step with their summary lines, the finish page, and the results appended to PvaSave.txt
// in the configured save directory; a second run appends its block after the first. The
// automatic advance is shortened to keep the runs quick.
#include <gtest/gtest.h>

#include <algorithm>

#include <regex>
#include <string>
#include <vector>

#include "platform/os/Paths.h"
#include "platform/ui_scripted/Driver.h"
#include "platform/ui_scripted/TraceWriter.h"
#include "programs/ostracal/OstracalMain.h"
#include "tests/e2e/OstracalRun.h"
#include "tests/support/ScopedBench.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "wizard/CWizBasePage.h"

namespace {

constexpr DWORD kRunLimitMs = 120000;

// A Tarn module with the manufacturing deskew test fixture on its first connector and a customer
// deskew stored, the second fixture model, the multimeter; the fixture is the configured probe
// type.
const char* const kTarnScenario = R"([frame.0]
host = local
[module.0]
slot = 5
model_code = 0x5AA
identity = Vantrel,Tarn-A,C051203,FVER:5.6.20
width = 68
customer_deskew = yes
[cabling.0]
module = module.0
section.0 = fixture
[fixture]
com = 1
model = 2
[dmm]
address = 22
[ostracal.Kalder]
MonitorSleep = 10
[ostracal.Probe]
Default = MFG_DESKEW_FIXT
)";

class UnattendedRunTest : public testsupport::TestDirectoryTest {
protected:
    void SetUp() override {
        TestDirectoryTest::SetUp();
        m_startDirectory = plat::GetCurrentDirectory();
        CWizBasePage::SetAAPeriodForTests(100);
    }
    void TearDown() override {
        CWizBasePage::SetAAPeriodForTests(0);
        // The program made the bench's system directory current.
        EXPECT_TRUE(plat::SetCurrentDirectory(m_startDirectory));
        m_bench.reset();
        TestDirectoryTest::TearDown();
    }

    void StartBench(const std::string& scenario) {
        m_bench = std::make_unique<testsupport::ScopedBench>(scenario);
        ASSERT_TRUE(m_bench->Started());
    }

    // One run of the program with these arguments to its end; the trace it left.
    std::vector<std::string> Run(const std::vector<std::string>& args) {
        const std::string tracePath = File("trace-" + std::to_string(++m_runs) + ".jsonl");
        {
            plat::scripted::TraceWriter trace;
            std::string error;
            EXPECT_TRUE(trace.Open(tracePath.c_str(), error)) << error;
            plat::scripted::Driver driver(kRunLimitMs, &trace);
            auto started = driver.Start(ostra::OstracalProgramMain, args);
            EXPECT_TRUE(started) << started.error();
            int code = -1;
            auto exited = driver.WaitExit(&code, kRunLimitMs);
            EXPECT_TRUE(exited) << exited.error();
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(driver.Display().OpenBoxes().empty());
        }
        EXPECT_TRUE(plat::SetCurrentDirectory(m_startDirectory));
        return testsupport::ReadLines(tracePath);
    }

    std::string ResultFile() const { return testsupport::ReadFile(m_bench->dir() + "/results/PvaSave.txt"); }

    std::unique_ptr<testsupport::ScopedBench> m_bench;
    std::string m_startDirectory;
    int m_runs = 0;
};

// The texts a control showed, in order (each text event of that control id).
std::vector<std::string> Texts(const std::vector<std::string>& trace, int id) {
    std::vector<std::string> texts;
    for (const std::string& line : trace) {
        if (line.find("\"event\":\"text\"") == std::string::npos ||
            line.find("\"id\":" + std::to_string(id) + ",") == std::string::npos)
            continue;
        texts.push_back(e2etest::TraceString(line, "text").value_or(""));
    }
    return texts;
}

bool Showed(const std::vector<std::string>& trace, int id, const std::string& part) {
    for (const std::string& text : Texts(trace, id)) {
        if (text.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// Every title the wizard's pages showed, in order.
std::vector<std::string> Titles(const std::vector<std::string>& trace) {
    return Texts(trace, 1006);
}

const char* const kDate = "\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d";
const char* const kTimes =
    "Total \\d+\\.\\d{3}, Kalder \\d+\\.\\d{3}, Mod \\d+\\.\\d{3}, Dmm \\d+\\.\\d{3}, Scope 0\\.000\r\n";

// The header of a block: purpose, module and date, serial number and (no configured) operator.
std::string Header(const std::string& mode, const std::string& module, const std::string& serial) {
    return mode + " - Results\r\n" + module + "\t\tDate: " + kDate + "\r\nSerial #: " + serial +
           "\t\tBy: \r\n";
}

// The content of a file of `count` blocks that each match `block`.
std::regex Blocks(const std::string& block, int count) {
    std::string all;
    for (int i = 0; i < count; ++i)
        all += block;
    return std::regex(all);
}

TEST_F(UnattendedRunTest, ATimebaseVerificationRunsEveryPageAndAppendsItsResultsRunAfterRun) {
    StartBench(testsupport::ReadFile(std::string(OSTRA_SCENARIO_DIR) + "/timebase.scenario"));
    const std::vector<std::string> args = {"Manufacturing", "AutoVerify", "NoWait", "NoWarmupCheck",
                                           "Timebase"};
    const std::vector<std::string> trace = Run(args);
    ASSERT_FALSE(HasFatalFailure());

    const char* const sections[] = {"C0/C1/C2/C3", "D0/D1/A0/A1", "D2/D3/A2/A3", "E0/E1/E2/E3"};
    std::vector<std::string> titles = {"Verification Procedures"};
    for (const char* section : sections) {
        titles.push_back(std::string("Verification - Module+Probe Timing ") + section + " Instructions");
        titles.push_back(std::string("Verification - Module+Probe Timing ") + section + " Results");
    }
    titles.push_back("Verification - Results");
    EXPECT_EQ(Titles(trace), titles);
    // The results pages' summary lines: the first section's probe carries the clock CK3.
    EXPECT_TRUE(Showed(trace, 1009, "Timebase C0/C1/C2/C3\tPass\r\n"));
    EXPECT_TRUE(Showed(trace, 1009, "Timebase D0/D1/A0/A1\tNot Run\r\n"));

    std::string block = Header("Verification", "Slot 3-4 - OstraM230", "B030117") +
                        "Timebase C0/C1/C2/C3\tPass\r\n"
                        "Timestamp0: 1000, Timestamp1: 159793270, delta: 159792270 \\(PASS\\)\r\n" +
                        kTimes + "\r\n";
    for (int section = 1; section < 4; ++section)
        block += std::string("Timebase ") + sections[section] + "\tNot Run\r\n" + kTimes + "\r\n";
    const std::string first = ResultFile();
    EXPECT_TRUE(std::regex_match(first, Blocks(block, 1))) << first;

    // The same run again: its block follows the first, which stays as it was.
    Run(args);
    const std::string both = ResultFile();
    EXPECT_EQ(both.substr(0, first.size()), first);
    EXPECT_TRUE(std::regex_match(both, Blocks(block, 2))) << both;
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(UnattendedRunTest, ATarnTimebaseTakesItsClockFromTheDeskewTestFixture) {
    StartBench(kTarnScenario);
    const std::vector<std::string> trace =
        Run({"Manufacturing", "AutoVerify", "NoWait", "NoWarmupCheck", "Timebase"});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Titles(trace),
              (std::vector<std::string>{
                  "Verification Procedures", "Verification - Module+Probe Timing A2/A3/C2/C3 Instructions",
                  "Verification - Module+Probe Timing A2/A3/C2/C3 Results",
                  "Verification - Module+Probe Timing D0/D1/A0/A1 Instructions",
                  "Verification - Module+Probe Timing D0/D1/A0/A1 Results", "Verification - Results"}));
    const std::string block = Header("Verification", "Slot 5-6 - Tarn-A", "C051203") +
                              "Timebase A2/A3/C2/C3\tPass\r\n"
                              "Timestamp0: 1000, Timestamp1: 153601000, delta: 153600000 \\(PASS\\)\r\n" +
                              kTimes + "\r\nTimebase D0/D1/A0/A1\tNot Run\r\n" + kTimes + "\r\n";
    const std::string text = ResultFile();
    EXPECT_TRUE(std::regex_match(text, Blocks(block, 1))) << text;
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(UnattendedRunTest, RestoringTheFactoryDeskewOnATarnModule) {
    StartBench(kTarnScenario);
    const std::vector<std::string> trace =
        Run({"Manufacturing", "AutoCalibrate", "NoWait", "NoWarmupCheck", "RestoreDefaults"});
    ASSERT_FALSE(HasFatalFailure());
    // The group has no name: its instruction and results pages keep the blank before their
    // kind, so the results page's title is not the finish page's.
    EXPECT_EQ(Titles(trace), (std::vector<std::string>{"Adjustment Procedures", "Adjustment -  Instructions",
                                                       "Adjustment -  Results", "Adjustment - Results"}));
    const std::string block = Header("Adjustment", "Slot 5-6 - Tarn-A", "C051203") +
                              "\tPass\r\n"
                              "Factory Default Module Deskew settings successfully restored. \\(PASS\\)\r\n"
                              "Factory Default Merged Deskew settings successfully restored. \\(PASS\\)\r\n" +
                              kTimes + "\r\n";
    const std::string text = ResultFile();
    EXPECT_TRUE(std::regex_match(text, Blocks(block, 1))) << text;
    // The wizard's buttons as the trace has them: Back and Next off while the results page runs,
    // and Cancel become Close on the finish page.
    auto traced = [&](const std::string& part) {
        return std::any_of(trace.begin(), trace.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(traced(R"("window":"Adjustment","button":"next","text":"&Next >","enabled":false)"));
    EXPECT_TRUE(traced(R"("window":"Adjustment","button":"cancel","text":"Close","enabled":true)"));
    // The module keeps its factory deskew only.
    bool restored = false;
    for (const std::string& line : m_bench->context().transcript().Lines())
        restored = restored || line.find("< CAL:EXT:ALIG:REST") != std::string::npos;
    EXPECT_TRUE(restored);
}

}  // namespace
