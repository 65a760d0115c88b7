// The program's main job from end to end: OSTRACAL's own entry, in process, through the scripted
// display against the bench, unattended (an automatic run that advances by itself): the
// selection page with the procedure the command line names, the instruction and results pages of
// every step with their summary lines, the finish page, and the results appended to PvaSave.txt
// in the configured save directory; a second run appends its block after the first. Beside the
// text, each run's records are appended to PvaSave.jsonl and the run stored in the history
// database, which ostracal-results lists, shows and certifies. The bench
// runs at a time scale, which shortens the automatic advance and every other wait.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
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

// Runs ostracal-results with these words (bounded), giving its standard output and exit status.
std::string ResultsProgram(const std::vector<std::string>& words, int& status) {
    std::string command = "timeout 60 '" OSTRA_RESULTS_PROGRAM "'";
    for (const std::string& word : words)
        command += " '" + word + "'";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int wait = ::pclose(pipe);
    status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return output;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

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
    const harness::WizardRunResult second = Run(args);
    const std::string both = second.resultFile;
    EXPECT_EQ(both.substr(0, first.size()), first);
    EXPECT_TRUE(std::regex_match(both, Blocks(block, 2))) << both;

    // Beside the text, the journal: each run's header (open), its one judged quantity as the
    // check ended and the run's end at the finish page, the second run's after the first's,
    // under keys of their own.
    const std::string results = second.benchDir + "/results/";
    const std::vector<std::string> lines = testsupport::ReadLines(results + "PvaSave.jsonl");
    ASSERT_EQ(lines.size(), 6u);
    std::vector<nlohmann::json> objects;
    for (const std::string& line : lines)
        objects.push_back(nlohmann::json::parse(line));
    for (size_t run : {0u, 3u}) {
        const nlohmann::json& header = objects[run];
        const nlohmann::json& delta = objects[run + 1];
        const nlohmann::json& end = objects[run + 2];
        EXPECT_EQ(header.at("record"), "run");
        EXPECT_EQ(header.at("state"), "open");
        EXPECT_EQ(end.at("record"), "end");
        EXPECT_EQ(end.at("state"), "finished");
        EXPECT_EQ(end.at("run"), header.at("run"));
        EXPECT_EQ(header.at("mode"), "Verification");
        EXPECT_EQ(header.at("user"), "Manufacturing");
        EXPECT_EQ(header.at("time_scale"), 0.01);
        EXPECT_EQ(header.at("fixture").at("model"), "OstraCal2");
        ASSERT_EQ(header.at("modules").size(), 1u);
        EXPECT_EQ(header.at("modules")[0].at("identity"), "Vantrel,OstraM230,B030117,FVER:5.6.14");
        EXPECT_EQ(delta.at("run"), header.at("run"));
        EXPECT_EQ(delta.at("procedure"), "Timebase");
        EXPECT_EQ(delta.at("section_name"), "C0/C1/C2/C3");
        EXPECT_EQ(delta.at("quantity"), "timebase delta");
        EXPECT_EQ(delta.at("value"), 159792270.0);
        EXPECT_EQ(delta.at("lower"), 159760310.0);
        EXPECT_EQ(delta.at("upper"), 159824230.0);
        EXPECT_EQ(delta.at("verdict"), "Pass");
        EXPECT_EQ(delta.at("phase"), "as found");
    }
    EXPECT_NE(objects[0].at("run"), objects[3].at("run"));

    // The history holds both runs; ostracal-results lists them, shows one and writes its certificate.
    const std::string database = "--database=" + results + "ostracal-results.sqlite";
    int status = 0;
    const std::vector<std::string> runs = Lines(ResultsProgram({database, "list"}, status));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(runs.size(), 3u);
    for (const char* number : {"1  ", "2  "}) {
        const std::string& line = runs[number[0] - '0'];
        EXPECT_EQ(line.rfind(number, 0), 0u) << line;
        EXPECT_TRUE(std::regex_search(
            line, std::regex("Verification +Manufacturing +- +OstraM230 B030117 +1 +0 +0 +0.01$")))
            << line;
    }
    const std::string shown = ResultsProgram({database, "show", "2"}, status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(shown.find("Run:           2 (" + objects[3].at("run").get<std::string>() + ")"),
              std::string::npos)
        << shown;
    EXPECT_TRUE(
        std::regex_search(shown, std::regex("Timebase +C0/C1/C2/C3 +- +timebase delta +as found +159792270 +"
                                            "counts +159760310 +159824230 +Pass")))
        << shown;
    const std::string page = Dir() + "/certificate.html";
    ResultsProgram({database, "certificate", "2", "-o", page}, status);
    EXPECT_EQ(status, 0);
    const std::string certificate = testsupport::ReadFile(page);
    EXPECT_NE(certificate.find("<h1>Calibration certificate \u2014 OstraM230 B030117</h1>"),
              std::string::npos);
    EXPECT_NE(
        certificate.find("<p class=\"time-scale\">time scale 0.01: every wait of the measurement method was "
                         "100 times shorter; these results verify nothing</p>"),
        std::string::npos);
    EXPECT_NE(certificate.find("<td>timebase delta</td><td></td><td class=\"number\">159792270 counts</td>"),
              std::string::npos);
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
