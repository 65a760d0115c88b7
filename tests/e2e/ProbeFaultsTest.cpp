// The faults of a probe on the PIC, its memory, the bus and the PIC, each in one run of the
// program from its own entry in process, unattended: the results page's status and the key line
// in the result file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/ProbeRuns.h"
#include "tests/support/TempDir.h"

namespace {

using probetest::ModuleKind;

// One row of a fault table, checked by RunCase. The defaults suit a run that measures; keepsMemory
// = false means the memory is not compared, not that it has to change.
struct FaultCase {
    const char* name;
    std::string scenario;
    const char* probe;
    std::vector<std::string> words;
    std::vector<const char*> statuses;  // of each results page
    std::vector<const char*> lines;     // in the result file, in this order
    std::vector<const char*> absent;    // nowhere in it
    bool measures = true;               // the meter measured something
    bool keepsMemory = false;           // the probe's memory is as it was
};

// NoWait lets the instruction pages pass without a hand on the wizard, which is why RunCase sets
// no hands.
const std::vector<std::string> kVerify = {"ProbeVendor", "AutoVerify", "NoWait", "NoWarmupCheck",
                                          "ProbeGainAndOffset"};
const std::vector<std::string> kAdjust = {"Manufacturing", "AutoCalibrate", "NoWait", "NoWarmupCheck",
                                          "ProbeGainAndOffset"};

// A QX-31 on an M2xx module with fixture model 2. `pic` holds settings of the probe on the PIC,
// `fixture` those of the board, and `more` takes whole further sections such as [fault.0].
std::string QX31(const std::string& pic, const std::string& fixture = "pic = yes\n",
                 const std::string& more = {}) {
    return probetest::PicScenario(ModuleKind::M2xx, 2, "QX-31", pic, fixture, more);
}

// Whether `lines` appear in `text` in this order.
bool InOrder(const std::string& text, const std::vector<const char*>& lines, std::string& missing) {
    // The search resumes after the previous match, so one piece of text cannot satisfy two
    // entries. Entries need not share a line: "(FAILED)" after "Ch 5 vs Cal" matches the first
    // such mark from there on. `missing` is set only on failure.
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = text.find(line, at);
        if (found == std::string::npos) {
            missing = line;
            return false;
        }
        at = found + std::string(line).size();
    }
    return true;
}

// Each case gets a bench of its own, and the board is looked at before and after the run, so that
// what the run did can be told from what was there already.
class ProbeFaultsTest : public testsupport::TestDirectoryTest {
protected:
    void RunCase(const FaultCase& c) {
        SCOPED_TRACE(c.name);
        harness::WizardRun run;
        run.scenario = c.scenario;
        run.probe = c.probe;
        run.words = c.words;
        run.limit = std::chrono::milliseconds(60000);
        // The cases of one test share Dir(), so each bench takes a numbered subdirectory: 1, 2 and
        // so on.
        harness::InProcessBench bench(run, Dir() + "/" + std::to_string(++m_runs));
        // A failed ASSERT returns from RunCase only; the caller's loop goes on with the next case.
        ASSERT_EQ(bench.Error(), "");
        // Writes up to here belong to the bench's start. The count is used below as an offset into
        // the later list, which relies on the board only appending to it.
        const size_t writtenBefore = probetest::Fixture(bench).Board()->WrittenAddresses().size();
        const std::vector<uint8_t> memoryBefore = probetest::Fixture(bench).Board()->PicEeprom(0);
        const harness::WizardRunResult result = bench.Run(run);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.benchErrors, std::vector<std::string>{});
        std::vector<std::string> statuses;
        for (const harness::SectionResult& section : result.sections)
            statuses.push_back(section.status);
        // The whole list is compared, so a results page too many or too few fails as well as a
        // wrong status.
        EXPECT_EQ(statuses, std::vector<std::string>(c.statuses.begin(), c.statuses.end()));
        std::string missing;
        EXPECT_TRUE(InOrder(result.resultFile, c.lines, missing)) << "missing: " << missing << "\n"
                                                                  << result.resultFile;
        for (const char* line : c.absent)
            EXPECT_EQ(result.resultFile.find(line), std::string::npos) << line;
        // A run that ends before it measures routes no channel and asks the meter nothing.
        const std::vector<uint16_t> written = probetest::Fixture(bench).Board()->WrittenAddresses();
        // A write to 0xA000 counts only when it follows the run's first write to 0x7001. If 0x7001
        // was never written, busInit is the end of the list, the second search covers nothing and
        // routed is false.
        const auto busInit = std::find(written.begin() + long(writtenBefore), written.end(), 0x7001);
        const bool routed = std::find(busInit, written.end(), 0xA000) != written.end();
        EXPECT_EQ(routed, c.measures);
        // The meter's side has to agree with the board's: a voltage query in the transcript
        // exactly when a channel was routed.
        EXPECT_EQ(!probetest::Containing(result.transcript, "< MEAS:VOLT:DC?").empty(), c.measures);
        // Only section 0, the first connector, is compared.
        if (c.keepsMemory) {
            EXPECT_EQ(probetest::Fixture(bench).Board()->PicEeprom(0), memoryBefore);
        }
    }
    int m_runs = 0;
};

TEST_F(ProbeFaultsTest, AVerificationEndsAtABadHeaderOrBusAndFailsAChannelAwayFromItsConstants) {
    // The first three cases stop before any channel line, hence measures = false. The last one
    // keeps the default true although its first page fails, because the slave's own step still
    // measures and passes.
    const FaultCase cases[] = {
        {"corrupt header",
         QX31("eeprom.0 = corrupt\n"),
         "QX-31",
         kVerify,
         {"Fail"},
         {"Reading and validating probe header...", "\tError: probe contains a corrupt header"},
         {"Ch "},
         false},
        {"another probe's header",
         QX31("eeprom.0 = adjusted\nname.0 = QX-41\n"),
         "QX-31",
         kVerify,
         {"Fail"},
         {"\tError: selected probe type does not match probe header"},
         {"Ch "},
         false},
        {"bus never free",
         QX31("eeprom.0 = adjusted\n", "pic = yes\n", "[fault.0]\ntarget = fixture\nkind = iic-busy\n"),
         "QX-31",
         kVerify,
         {"Fail"},
         {"\tError: Failure to read probe NVram"},
         {"Ch "},
         false},
        {"a channel 3 % away from its stored gain",
         QX31("eeprom.0 = adjusted\ngain_error.5 = 0.03\n"),
         "QX-31",
         kVerify,
         {"Fail"},
         {"Reading probe cal constants...", "Ch 5 vs Cal offset= 0.00mV error=", "(FAILED)",
          "Probe QX-31 B000001 -> FAILED"},
         {}},
        // The cable's slave connector on the master's step: the header check refuses it (the cable's
        // own connector check comes after it and never sees a wrong connector).
        {"LNK2X slave connector on the master step",
         probetest::PicScenario(ModuleKind::Tarn, 2, "LNK2X",
                                "connector = 1\neeprom.0 = adjusted\neeprom.1 = adjusted\n"),
         "LNK2X",
         kVerify,
         {"Fail", "Pass"},
         {"\tError: selected probe type does not match probe header", "Probe LNK2X_S1 B000001 -> PASSED"},
         {"The wrong connector is attached"}},
    };
    for (const FaultCase& c : cases)
        RunCase(c);
}

TEST_F(ProbeFaultsTest, AnAdjustmentFailsAtAMissingPicABadChannelOrAnOpenNegativeWire) {
    // All three leave the probe's memory as it was, and the two that measure must not show the
    // programming line: a failed adjustment stores nothing. For the low gain, 0.05 less 12 % is
    // the 0.0440 in the expected line, reported as -11.99 %.
    const FaultCase cases[] = {
        {"PIC not sensed",
         QX31("eeprom.0 = adjusted\n", "pic = no\n"),
         "QX-31",
         kAdjust,
         {"Error"},
         {"Reading and validating probe header...", "\tError: PIC connector is missing"},
         {"Ch "},
         false,
         true},
        {"a channel's gain 12 % low",
         QX31("eeprom.0 = adjusted\ngain_error.5 = -0.12\n"),
         "QX-31",
         kAdjust,
         {"Fail"},
         {"Ch 5 (0.5) Vout= 176.1mV offset= 0.04mV gain=0.0440 error=-11.99% (FAILED)",
          "Probe QX-31 B000001 -> FAILED"},
         {"Programming 204 bytes"},
         true,
         true},
        {"an open negative wire",
         probetest::PicScenario(ModuleKind::M1x, 2, "QX-33", "eeprom.0 = adjusted\nnegative_open.7 = yes\n"),
         "QX-33",
         kAdjust,
         {"Fail"},
         {"Checking negative differential wire...",
          "Ch 7 (0.7) Vout=   0.0 mV, \tlimits: -120.0  -80.0 mV  (FAILED)", "Ch33 (4.1) Vout=-100.1 mV",
          "approx. offset=", "Probe QX-33 B000001 -> FAILED"},
         {"Programming 204 bytes"},
         true,
         true},
    };
    for (const FaultCase& c : cases)
        RunCase(c);
}

// A register write of the bus's initialisation fails (in process: one wrong echo from the board
// once the step's Next is pressed).
TEST_F(ProbeFaultsTest, AFailedRegisterWriteOfTheBusInitialisationFailsTheAdjustment) {
    harness::WizardRun run;
    run.scenario = QX31("eeprom.0 = adjusted\n");
    run.probe = "QX-31";
    // Without NoWait the instruction page stays up, which gives the hands below a moment to set
    // the fault.
    run.words = {"Manufacturing", "AutoCalibrate", "NoWarmupCheck", "ProbeGainAndOffset"};
    run.limit = std::chrono::milliseconds(60000);
    harness::InProcessBench bench(run, Dir());
    ASSERT_EQ(bench.Error(), "");
    const std::string title = "Adjustment - Probe+PIC Instructions";
    run.hands = [&](plat::scripted::Driver& d) -> std::string {
        if (auto shown = d.WaitText(ostra::IDC_WIZ_TITLE, title.c_str(), 60000); !shown)
            return shown.error();
        // Set after the page is shown and before Next: earlier, another register write could use
        // up the single wrong echo; later, the initialisation might already be over.
        sim::SimFixtureFaults once;
        once.wrongEchoAfter = 0;
        probetest::Fixture(bench).Board()->SetFaults(once);
        if (auto pressed = d.Wizard(plat::WizardButton::Next); !pressed)
            return pressed.error();
        return probetest::WaitPageLeft(d, title);
    };
    const harness::WizardRunResult result = bench.Run(run);
    EXPECT_EQ(result.scriptError, "");
    EXPECT_EQ(result.exitCode, 0);
    // Has to stop the test here, since the next line indexes the list.
    ASSERT_EQ(result.sections.size(), 1u);
    EXPECT_EQ(result.sections[0].status, "Fail");
    // Both lines are searched as one string, so nothing may stand between the header line and the
    // error. The result file ends its lines with CR LF.
    EXPECT_NE(result.resultFile.find(
                  "Reading and validating probe header...\r\n\tError: Failure to initialize IIC bus\r\n"),
              std::string::npos)
        << result.resultFile;
}

}  // namespace
