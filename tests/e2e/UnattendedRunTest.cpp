// The program's main job from end to end: OSTRACAL's own entry, in process, through the scripted
// display against the bench, unattended (an automatic run that advances by itself): the
// selection page with the procedure the command line names, the instruction and results pages of
// every step with their summary lines, the finish page, and the results appended to PvaSave.txt
// in the configured save directory; a second run appends its block after the first. The bench
// runs at a time scale, which shortens the automatic advance and every other wait.
#include <gtest/gtest.h>

#include <algorithm>

#include <regex>
#include <string>
#include <vector>

#include "tests/harness/WizardRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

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
    void StartBench(const std::string& scenario) {
        harness::WizardRun run;
        run.scenario = scenario;
        m_bench = std::make_unique<harness::InProcessBench>(run, Dir());
        ASSERT_EQ(m_bench->Error(), "");
    }

    // One run of the program with these arguments to its end.
    harness::WizardRunResult Run(const std::vector<std::string>& args) {
        harness::WizardRun run;
        run.words = args;
        harness::WizardRunResult result = m_bench->Run(run);
        EXPECT_EQ(result.error, "");
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.benchErrors, std::vector<std::string>{});
        return result;
    }

    std::unique_ptr<harness::InProcessBench> m_bench;
};

const char* const kDate = "\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d";
const char* const kTimes =
    "Total \\d+\\.\\d{3}, Kalder \\d+\\.\\d{3}, Mod \\d+\\.\\d{3}, Dmm \\d+\\.\\d{3}, Scope 0\\.000\r\n";

// The header of a block: purpose, module and date, serial number and (no configured) operator,
// then the line of a run on the bench's scaled time.
std::string Header(const std::string& mode, const std::string& module, const std::string& serial) {
    return mode + " - Results\r\n" + module + "\t\tDate: " + kDate + "\r\nSerial #: " + serial +
           "\t\tBy: \r\ntime scale 0\\.01: every wait of the measurement method is 100 times shorter; "
           "these results verify nothing\r\n";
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
    const harness::WizardRunResult run = Run(args);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string>& trace = run.trace;

    const char* const sections[] = {"C0/C1/C2/C3", "D0/D1/A0/A1", "D2/D3/A2/A3", "E0/E1/E2/E3"};
    std::vector<std::string> titles = {"Verification Procedures"};
    for (const char* section : sections) {
        titles.push_back(std::string("Verification - Module+Probe Timing ") + section + " Instructions");
        titles.push_back(std::string("Verification - Module+Probe Timing ") + section + " Results");
    }
    titles.push_back("Verification - Results");
    EXPECT_EQ(harness::Titles(trace), titles);
    // The results pages: the first section's probe carries the clock CK3.
    ASSERT_EQ(run.sections.size(), 4u);
    EXPECT_EQ(run.sections[0].status, "Pass");
    EXPECT_EQ(run.sections[0].lines.front(), "Timebase C0/C1/C2/C3\tPass");
    for (int section = 1; section < 4; ++section) {
        EXPECT_EQ(run.sections[section].status, "Not Run");
        EXPECT_EQ(run.sections[section].lines.front(),
                  std::string("Timebase ") + sections[section] + "\tNot Run");
    }

    std::string block = Header("Verification", "Slot 3-4 - OstraM230", "B030117") +
                        "Timebase C0/C1/C2/C3\tPass\r\n"
                        "Timestamp0: 1000, Timestamp1: 159793270, delta: 159792270 \\(PASS\\)\r\n" +
                        kTimes + "\r\n";
    for (int section = 1; section < 4; ++section)
        block += std::string("Timebase ") + sections[section] + "\tNot Run\r\n" + kTimes + "\r\n";
    const std::string first = run.resultFile;
    EXPECT_TRUE(std::regex_match(first, Blocks(block, 1))) << first;

    // The same run again: its block follows the first, which stays as it was.
    const std::string both = Run(args).resultFile;
    EXPECT_EQ(both.substr(0, first.size()), first);
    EXPECT_TRUE(std::regex_match(both, Blocks(block, 2))) << both;
}

TEST_F(UnattendedRunTest, ATarnTimebaseTakesItsClockFromTheDeskewTestFixture) {
    StartBench(kTarnScenario);
    const harness::WizardRunResult run =
        Run({"Manufacturing", "AutoVerify", "NoWait", "NoWarmupCheck", "Timebase"});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(harness::Titles(run.trace),
              (std::vector<std::string>{
                  "Verification Procedures", "Verification - Module+Probe Timing A2/A3/C2/C3 Instructions",
                  "Verification - Module+Probe Timing A2/A3/C2/C3 Results",
                  "Verification - Module+Probe Timing D0/D1/A0/A1 Instructions",
                  "Verification - Module+Probe Timing D0/D1/A0/A1 Results", "Verification - Results"}));
    const std::string block = Header("Verification", "Slot 5-6 - Tarn-A", "C051203") +
                              "Timebase A2/A3/C2/C3\tPass\r\n"
                              "Timestamp0: 1000, Timestamp1: 153601000, delta: 153600000 \\(PASS\\)\r\n" +
                              kTimes + "\r\nTimebase D0/D1/A0/A1\tNot Run\r\n" + kTimes + "\r\n";
    EXPECT_TRUE(std::regex_match(run.resultFile, Blocks(block, 1))) << run.resultFile;
}

TEST_F(UnattendedRunTest, RestoringTheFactoryDeskewOnATarnModule) {
    StartBench(kTarnScenario);
    const harness::WizardRunResult run =
        Run({"Manufacturing", "AutoCalibrate", "NoWait", "NoWarmupCheck", "RestoreDefaults"});
    ASSERT_FALSE(HasFatalFailure());
    // The group has no name: its instruction and results pages keep the blank before their
    // kind, so the results page's title is not the finish page's.
    EXPECT_EQ(harness::Titles(run.trace),
              (std::vector<std::string>{"Adjustment Procedures", "Adjustment -  Instructions",
                                        "Adjustment -  Results", "Adjustment - Results"}));
    const std::string block = Header("Adjustment", "Slot 5-6 - Tarn-A", "C051203") +
                              "\tPass\r\n"
                              "Factory Default Module Deskew settings successfully restored. \\(PASS\\)\r\n"
                              "Factory Default Merged Deskew settings successfully restored. \\(PASS\\)\r\n" +
                              kTimes + "\r\n";
    EXPECT_TRUE(std::regex_match(run.resultFile, Blocks(block, 1))) << run.resultFile;
    // The wizard's buttons as the trace has them: Back and Next off while the results page runs,
    // and Cancel become Close on the finish page.
    auto traced = [&](const std::string& part) {
        return std::any_of(run.trace.begin(), run.trace.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(traced(R"("window":"Adjustment","button":"next","text":"&Next >","enabled":false)"));
    EXPECT_TRUE(traced(R"("window":"Adjustment","button":"cancel","text":"Close","enabled":true)"));
    // The module keeps its factory deskew only.
    bool restored = false;
    for (const std::string& line : run.transcript)
        restored = restored || line.find("< CAL:EXT:ALIG:REST") != std::string::npos;
    EXPECT_TRUE(restored);
}

}  // namespace
