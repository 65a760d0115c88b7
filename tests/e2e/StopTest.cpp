// Runs that are ended from outside: the real OSTRACAL as a process of its own on a bench in this
// process, told to stop (SIGTERM) or killed (SIGKILL) during the timebase check, or left without
// the reader of its trace. A stopped run ends in order (the fixture reset as at a normal end, the
// trace's exit line, 128 + the signal's number); a killed one leaves the board in its customer
// monitor, and the next run recognises and resets it; either way the next run on the same bench
// passes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <string>
#include <vector>

#include "tests/harness/WizardRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "tests/support/Wait.h"

namespace {

const std::vector<std::string> kWords = {"Manufacturing", "AutoVerify", "NoWait", "NoWarmupCheck",
                                         "Timebase"};
constexpr const char* kTimebaseStarted = "VXI0::3::INSTR < STAR:INT";
constexpr const char* kFixtureReset = "fixture - reset: every register at rest, the boot monitor runs";

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class StopTest : public testsupport::TestDirectoryTest {
protected:
    void SetUp() override {
        TestDirectoryTest::SetUp();
        harness::WizardRun run;
        run.scenario = testsupport::ReadFile(std::string(OSTRA_SCENARIO_DIR) + "/timebase.scenario");
        m_bench = std::make_unique<harness::InProcessBench>(run, Dir());
        ASSERT_EQ(m_bench->Error(), "");
    }

    harness::WizardRun Unattended() const {
        harness::WizardRun run;
        run.words = kWords;
        run.limit = std::chrono::seconds(60);
        return run;
    }

    // Sends `number` to the program once the timebase check has started its acquisition.
    harness::InProcessBench::Process SignalDuringTheCheck(int number) {
        harness::InProcessBench::Process process;
        process.whileRunning = [this, number](pid_t pid) {
            sim::BenchTranscript& transcript = m_bench->Bench().context().transcript();
            EXPECT_TRUE(testsupport::WaitUntil([&] { return Has(transcript.Lines(), kTimebaseStarted); },
                                               std::chrono::seconds(30)));
            ::kill(pid, number);
        };
        return process;
    }

    // The same run again, to its end: it finds the board and the check passes.
    void ExpectTheNextRunPasses() {
        const harness::WizardRunResult next = m_bench->RunAsProcess(Unattended(), {});
        EXPECT_EQ(next.exitCode, 0) << next.output;
        ASSERT_FALSE(next.sections.empty()) << next.output;
        EXPECT_EQ(next.sections[0].status, "Pass");
        EXPECT_NE(next.resultFile.find("Timebase C0/C1/C2/C3\tPass\r\n"), std::string::npos);
    }

    std::unique_ptr<harness::InProcessBench> m_bench;
};

TEST_F(StopTest, SigtermDuringTheTimebaseCheckEndsInOrder) {
    const harness::WizardRunResult run = m_bench->RunAsProcess(Unattended(), SignalDuringTheCheck(SIGTERM));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0) << "ended by the signal itself, not in order";
    EXPECT_EQ(run.exitCode, 143) << run.output;
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(run.trace.back(), "{\"event\":\"exit\",\"code\":143}");
    // After the check started: the board reset, the module sessions and the frame session
    // closed, as at a normal end.
    const auto started = std::find(run.transcript.begin(), run.transcript.end(), kTimebaseStarted);
    for (const char* safe : {kFixtureReset, "VXI0::3::INSTR - session closed",
                             "VXI0::5::INSTR - session closed", "frame:local - frame session closed"})
        EXPECT_NE(std::find(started, run.transcript.end(), safe), run.transcript.end()) << safe;
    // No script step failed for it, and nothing was saved: the finish page was never reached.
    EXPECT_EQ(run.output.find("OSTRA_UI_SCRIPT"), std::string::npos) << run.output;
    EXPECT_EQ(run.resultFile, "");
    ExpectTheNextRunPasses();
}

TEST_F(StopTest, AKilledRunLeavesTheBoardRunningAndTheNextRunResetsIt) {
    const harness::WizardRunResult run = m_bench->RunAsProcess(Unattended(), SignalDuringTheCheck(SIGKILL));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, SIGKILL);
    const auto started = std::find(run.transcript.begin(), run.transcript.end(), kTimebaseStarted);
    EXPECT_EQ(std::find(started, run.transcript.end(), kFixtureReset), run.transcript.end());

    const harness::WizardRunResult next = m_bench->RunAsProcess(Unattended(), {});
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_NE(next.output.find("still running its customer monitor"), std::string::npos) << next.output;
    // Reset before anything else of the run: the search itself.
    EXPECT_TRUE(Has(next.transcript, kFixtureReset));
    ASSERT_FALSE(next.sections.empty()) << next.output;
    EXPECT_EQ(next.sections[0].status, "Pass");
    EXPECT_EQ(harness::BoxTexts(next.trace), std::vector<std::string>{});
}

// A run stopped or killed while it waits on its second section's instruction page (no NoWait)
// keeps what its first section measured in its journal: the run's header (open) and the
// timebase delta; a stopped run ends it without a finish, a killed one leaves it open.
TEST_F(StopTest, AStoppedOrKilledRunKeepsWhatItMeasuredInItsJournal) {
    for (const int number : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(number == SIGTERM ? "SIGTERM" : "SIGKILL");
        const std::string journal = m_bench->Bench().dir() + "/results/PvaSave.jsonl";
        std::filesystem::remove(journal);
        harness::WizardRun run = Unattended();
        run.words = {"Manufacturing", "AutoVerify", "NoWarmupCheck", "Timebase"};
        // Next on the first section's page; the second section's waits for the technician.
        run.script = "timeout 30\nwait window 133\nnext\nwait window 134\nwait window 133\n";
        harness::InProcessBench::Process process;
        process.whileRunning = [&](pid_t pid) {
            EXPECT_TRUE(testsupport::WaitUntil(
                [&] { return testsupport::ReadFile(journal).find("timebase delta") != std::string::npos; },
                std::chrono::seconds(30)));
            ::kill(pid, number);
        };
        const harness::WizardRunResult stopped = m_bench->RunAsProcess(run, process);
        ASSERT_FALSE(stopped.timedOut);
        EXPECT_EQ(stopped.exitCode, 128 + number) << stopped.output;
        std::vector<nlohmann::json> objects;
        for (const std::string& line : testsupport::ReadLines(journal))
            objects.push_back(nlohmann::json::parse(line));
        ASSERT_EQ(objects.size(), number == SIGTERM ? 3u : 2u);
        EXPECT_EQ(objects[0].at("record"), "run");
        EXPECT_EQ(objects[0].at("state"), "open");
        EXPECT_EQ(objects[1].at("quantity"), "timebase delta");
        EXPECT_EQ(objects[1].at("verdict"), "Pass");
        if (number == SIGTERM) {
            EXPECT_EQ(objects[2].at("record"), "end");
            EXPECT_EQ(objects[2].at("state"), "ended without a finish");
            EXPECT_EQ(objects[2].at("run"), objects[0].at("run"));
        }
        EXPECT_EQ(stopped.resultFile, "");
    }
    ExpectTheNextRunPasses();
}

// The trace goes to a pipe whose reader goes away after the first line: the program goes on to
// its end (SIGPIPE does not end it), says the trace failed, resets the board and ends with 3.
TEST_F(StopTest, ATracePipeClosedEarlyEndsTheRunWithCode3AfterItsNormalEnd) {
    const std::string fifo = File("trace.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    harness::InProcessBench::Process process;
    process.trace = fifo;
    process.whileRunning = [reader](pid_t) {
        pollfd readable{reader, POLLIN, 0};
        EXPECT_EQ(::poll(&readable, 1, 30000), 1);
        char line[64];
        EXPECT_GT(::read(reader, line, sizeof line), 0);
        ::close(reader);
    };
    const harness::WizardRunResult run = m_bench->RunAsProcess(Unattended(), process);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("OSTRA_UI_TRACE: cannot write the trace file " + fifo + ": Broken pipe"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(Has(run.transcript, kFixtureReset));
    EXPECT_NE(run.resultFile.find("Timebase C0/C1/C2/C3\tPass\r\n"), std::string::npos);
}

}  // namespace
