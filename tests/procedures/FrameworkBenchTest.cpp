// The procedure framework against the bench: fixture templates and what reaches the board, the
// paddle-board stimulus measured by the multimeter and the exact-voltage search, the MIC and PIC
// set-ups, routing one channel, deskew thresholds, finding deskew test fixtures, stuck channels,
// and the dispatch with its timing line and suggested file name.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "module/CAcqModule.h"
#include "tests/procedures/ProcedureBench.h"

namespace {

using proctest::FixtureAndMeter;
using proctest::M2xx;
using proctest::ProcedureRun;
using proctest::Tarn;

// An OstraM230 in slot 3 with the fixture's MIC0 cable on section 0, a QX-41 probe on section 1,
// the manufacturing deskew fixture on section 2 and a customer one for QX4X probes on section 3;
// a Tarn-A in slot 5 with nothing plugged in.
std::string Bench(const std::string& fixtureKeys = {}, const std::string& dmmKeys = {}) {
    // The order of the pieces matters: dmmKeys comes last, so bare keys such as "readings = ..."
    // join the section FixtureAndMeter ends with, while text that begins with its own header, like
    // "[fault.1]", opens a new section. fixtureKeys is handed on for FixtureAndMeter to place.
    return M2xx(0, 3) + Tarn(1, 5) +
           "[cabling.0]\nmodule = module.0\nsection.0 = mic 0\nsection.1 = probe QX-41\nsection.2 = fixture\n"
           "section.3 = fixture QX4X\n" +
           FixtureAndMeter(fixtureKeys) + dmmKeys;
}

// Each test starts its own bench, because the fixture and meter keys differ from test to test. A
// run holds the page and the data, and a CProcedure only borrows the page through a raw pointer,
// so the run has to outlive the procedure made from it.
class FrameworkBenchTest : public proctest::ProcedureBenchTest {
protected:
    // A run of the Module+MIC group's first procedure on the OstraM230.
    ProcedureRun MicRun(ProbeType probe = QX_21, int section = -1) {
        return MakeRun(0, ModeAdjustment, probe, SetupModuleMIC, section, InputResistance);
    }
    // Counts how often one register address occurs in a list of writes. The exact-voltage tests
    // pass 0x6000, DAC 0's first register, to see how many codes the search tried.
    static int Count(const std::vector<uint16_t>& written, uint16_t address) {
        return static_cast<int>(std::count(written.begin(), written.end(), address));
    }
};

// The fixture driver's pauses after each line of the monitor image are waits of the program: on
// a scaled bench the whole download's designed pauses (90 ms a line) pass in a fraction of
// their length, and the line runs as fast.
TEST_F(FrameworkBenchTest, TheMonitorDownloadsPausesRunOnTheBenchClock) {
    // The clock starts before StartBench because the download runs inside it.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(StartBench("[bench]\ntime_scale = 0.01\n[fixture]\ncom = 1\nmodel = 2\n"
                                       "[ostracal.COMPort]\nPortNumber = 1\n"));
    const auto real = std::chrono::steady_clock::now() - start;
    // AskedMs is the wait the program requested, not the time that passed: 30 lines of 90 ms make
    // at least 2700 ms. At a scale of 0.01 that is about 27 ms of real waiting, so the upper bound
    // below leaves ample room for the work itself.
    EXPECT_GE(AskedMs(), 30u * 90u);
    EXPECT_LT(real, std::chrono::milliseconds(AskedMs()));
}

// Each case fills a template of value and mask pairs, loads it, and compares the register
// addresses written, in order. The values are checked only at the end, on the board's outputs.
TEST_F(FrameworkBenchTest, LoadRegistersWritesOnlyTheSettingsWithAMaskGroupByGroup) {
    ASSERT_NO_FATAL_FAILURE(StartBench(Bench()));
    ProcedureRun run = MicRun();
    CProcedure procedure(run.page.get());
    struct Case {
        const char* name;
        RegistersTemplate registers;
        // Register addresses in the order they must reach the board; the order is part of the
        // check.
        std::vector<uint16_t> written;
    };
    std::vector<Case> cases;
    {
        // The empty braces zero the whole template, so every mask starts at 0 and a case writes
        // only what it sets afterwards.
        Case c{"control alone", {}, {0x8000}};
        c.registers.control = {0x10, 0x10};
        cases.push_back(c);
    }
    {
        // The IIC control register is left alone when its mask is 0.
        Case c{"one iic setting", {}, {0x7000}};
        c.registers.i2c[0] = {0x12, 0xFF};
        cases.push_back(c);
    }
    {
        // The expected order is DAC 0, DAC 1, IIC, configuration and, last, control, although the
        // template could be filled in any order.
        Case c{"every group", {}, {0x6000, 0x6001, 0x6803, 0x7001, 0xA000, 0xA003, 0xA007, 0x8000}};
        // A DAC code is wider than one register, so this one call accounts for two writes, 0x6000
        // and 0x6001. The single pair set in dac1[3] below gives just one, 0x6803.
        RegistersTemplate::SetDac(&c.registers.dac0[0], 0x123);
        c.registers.dac1[3] = {0x01, 0x0F};
        // The value is 0 but the mask is not, so 0x7001 is still written: the mask alone decides,
        // not the value.
        c.registers.i2c[1] = {0x00, 0x01};
        c.registers.config[0] = {0x00, 0xFF};
        c.registers.config[3] = {0x03, 0x07};
        c.registers.config[7] = {0x80, 0x80};
        c.registers.control = {0x50, 0xFF};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Written().size();
        EXPECT_EQ(procedure.LoadRegisters(c.registers), StatusRunning);
        std::vector<uint16_t> written = Written();
        // Written() keeps growing from the start of the bench, so the writes made before this case
        // are cut off, leaving only those of this LoadRegisters call.
        written.erase(written.begin(), written.begin() + static_cast<long>(before));
        EXPECT_EQ(written, c.written);
    }
    const sim::SimFixtureOutputs outputs = Board().Outputs();
    EXPECT_EQ(outputs.dac[0], 0x123);
    // config[3] was loaded with mask 0x07, so only the three low bits of the multiplexer are
    // determined by this test.
    EXPECT_EQ(outputs.dmmMux & 0x07, 0x03);
    EXPECT_TRUE(run.Lines().empty());
}

// Two ways for a load to end early: Abort lets the current group finish and returns StatusAborted,
// while a missing board returns StatusError and leaves a line naming the group that failed.
TEST_F(FrameworkBenchTest, LoadRegistersStopsOnAbortAfterAGroupAndReportsAMissingBoard) {
    ASSERT_NO_FATAL_FAILURE(StartBench(Bench()));
    RegistersTemplate registers{};
    RegistersTemplate::SetDac(&registers.dac0[0], 0x800);
    registers.config[3] = {0x03, 0x07};
    registers.control = {0x40, 0x40};
    PressAbortBeforehand();
    ProcedureRun aborted = MicRun();
    CProcedure procedure(aborted.page.get());
    const size_t before = Written().size();
    EXPECT_EQ(procedure.LoadRegisters(registers), StatusAborted);
    // The two writes are both halves of the DAC 0 code. The group is completed before Abort takes
    // effect, so the DAC isn't left with half a code, and the configuration and control settings
    // that follow are never sent.
    EXPECT_EQ(Written().size() - before, 2u);

    // The first null stands in the fixture's place and the second in the meter's. The data and
    // page are built by hand because MakeRun supplies the bench's own devices.
    CWizData noBoard(m_modules->GetAt(0), m_modules.get(), nullptr, nullptr);
    CWizResultPage page(&noBoard, SetupModuleMIC, -1);
    // The page needs its current procedure set, since the error line is looked up below under
    // InputResistance and section -1.
    page.Procedure(InputResistance);
    CProcedure withoutBoard(&page);
    EXPECT_EQ(withoutBoard.LoadRegisters(registers), StatusError);
    const CStringArray& lines = noBoard.ProcedureStrings(InputResistance, -1);
    ASSERT_EQ(lines.GetSize(), 1);
    EXPECT_EQ(lines[0], "\tError: failed loading DAC0 registers");
}

// Checks one fixed DAC code against the meter first, then lets the search find a code for a
// requested voltage, then tries the limits of the request.
TEST_F(FrameworkBenchTest, TheMultimeterReadsThePaddleBoardVoltageAndTheSearchSettlesOnIt) {
    ASSERT_NO_FATAL_FAILURE(StartBench(Bench()));
    ProcedureRun run = MicRun();
    CProcedure procedure(run.page.get());
    // 0x900 is 2304 x 2442 uV - 5 V = 626.4 mV at the DAC, 31.3 mV at the paddle board.
    ASSERT_EQ(procedure.SetKalderDac0A(0x900), StatusRunning);
    EXPECT_EQ(Board().Outputs().dac[0], 0x900);
    int reading = 0;
    ASSERT_EQ(procedure.GetPaddleBoardVoltage(reading, 10), StatusRunning);
    EXPECT_EQ(reading, 313);  // in tenths of a millivolt
    EXPECT_EQ(Board().Outputs().dmmMux & 0x07, 0x03);

    // The argument goes in as whole millivolts and comes back as the voltage reached, in units set
    // by the second argument: with 10, a request of 100 mV returns about 1000 tenths.
    int millivolts = 100;
    ASSERT_EQ(procedure.SetExactPBvoltage(millivolts, 10), StatusRunning);
    EXPECT_NEAR(millivolts, 1000, 1);
    const std::vector<std::string> messages = run.Lines();
    ASSERT_FALSE(messages.empty());
    // One DAC code moves the paddle board by 2442 / 20, about 122 uV. By the formula above, code
    // 2866 gives about 99.94 mV and 2867 about 100.06 mV, so the pattern accepts the upper
    // neighbour and not the lower one.
    EXPECT_TRUE(
        std::regex_match(messages.back(), std::regex("Using DacValue \\d+ to provide 100\\d\\d\\d uV")))
        << messages.back();
    // The limits are accepted; beyond them nothing is touched.
    for (int limit : {250, -125}) {
        // A copy is needed because the search overwrites its argument with the result. At the
        // paddle board's division by 20, the limits 250 and -125 mV correspond to +5 V and -2.5 V
        // at the DAC.
        int mv = limit;
        EXPECT_EQ(procedure.SetExactPBvoltage(mv, 1), StatusRunning) << limit;
    }
    for (int outside : {251, -126}) {
        const size_t before = Written().size();
        int mv = outside;
        EXPECT_EQ(procedure.SetExactPBvoltage(mv, 1), StatusError) << outside;
        // The range is checked before anything is sent, so a refused request leaves the stimulus
        // as it was.
        EXPECT_EQ(Written().size(), before);
        EXPECT_EQ(run.Lines().back(), "\tError: requested voltage is out of range");
    }
}

// Readings the meter gives whatever the stimulus: a first reading on the target stops the search
// at once; a reading that wants a code above the DAC's range stops it at the last code; Abort
// ends it.
TEST_F(FrameworkBenchTest, TheExactVoltageSearchStopsOnTargetAtTheDacsEndAndOnAbort) {
    // The meter answers 100 mV to every reading, whatever the DAC does, so the outcome depends
    // only on how the request compares with 100 mV.
    ASSERT_NO_FATAL_FAILURE(StartBench(Bench({}, "readings = +1.000000E-01\n")));
    ProcedureRun run = MicRun();
    CProcedure procedure(run.page.get());
    const size_t before = Written().size();
    int millivolts = 100;
    ASSERT_EQ(procedure.SetExactPBvoltage(millivolts, 1), StatusRunning);
    EXPECT_EQ(millivolts, 100);
    std::vector<uint16_t> written = Written();
    written.erase(written.begin(), written.begin() + static_cast<long>(before));
    // One write to 0x6000 means one code was tried: the first reading already matched the request.
    EXPECT_EQ(Count(written, 0x6000), 1);

    PressAbortBeforehand();
    ProcedureRun aborted = MicRun();
    CProcedure abortable(aborted.page.get());
    int below = 99;  // the reading, 100 mV, is above: the search would go on
    EXPECT_EQ(abortable.SetExactPBvoltage(below, 1), StatusAborted);
}

// The meter always reads 240 mV while 250 mV is requested, so the search wants a higher code. The
// starting code is already the last one: (250 mV x 20 + 5 V) / 2442 uV is 4095. It stops there
// after a single load, returns StatusRunning, and reports the voltage read rather than the one
// requested.
TEST_F(FrameworkBenchTest, TheExactVoltageSearchNeverLeavesTheDacsCodes) {
    ASSERT_NO_FATAL_FAILURE(StartBench(Bench({}, "readings = +2.400000E-01\n")));
    ProcedureRun run = MicRun();
    CProcedure procedure(run.page.get());
    const size_t before = Written().size();
    int millivolts = 250;
    ASSERT_EQ(procedure.SetExactPBvoltage(millivolts, 1), StatusRunning);
    std::vector<uint16_t> written = Written();
    written.erase(written.begin(), written.begin() + static_cast<long>(before));
    EXPECT_EQ(Count(written, 0x6000), 1);
    EXPECT_EQ(Board().Outputs().dac[0], 0xFFF);
    EXPECT_EQ(run.Lines().back(), "Using DacValue 4095 to provide 240000 uV");
}

// Covers a meter that answers with something that is not a number, and a run that has no meter at
// all. Both return StatusError with a line for the operator.
TEST_F(FrameworkBenchTest, MeterFailuresAreErrorLines) {
    ASSERT_NO_FATAL_FAILURE(StartBench(Bench({}, "[fault.1]\ntarget = dmm\nkind = nan\n")));
    ProcedureRun run = MicRun();
    CProcedure procedure(run.page.get());
    int reading = 0;
    EXPECT_EQ(procedure.GetMvFromDmm(reading, 1), StatusError);
    ASSERT_EQ(run.Lines().size(), 1u);
    // rfind with position 0 is a prefix test; the rest of the line is left open and printed if the
    // check fails.
    EXPECT_EQ(run.Lines()[0].rfind("\tError: Reading DMM DC voltage measurement", 0), 0u) << run.Lines()[0];

    // The board is present and only the last argument, the meter, is null, so the error can't come
    // from the fixture.
    CWizData noMeter(m_modules->GetAt(0), m_modules.get(), m_fixture.get(), nullptr);
    CWizResultPage page(&noMeter, SetupModuleMIC, -1);
    page.Procedure(InputResistance);
    CProcedure withoutMeter(&page);
    int microvolts = 0;
    EXPECT_EQ(withoutMeter.GetUvFromDmm(microvolts), StatusError);
    EXPECT_EQ(noMeter.ProcedureStrings(InputResistance, -1)[0], "\tError: NULL DMM");
}

TEST_F(FrameworkBenchTest, MicAndPicSetUpsAndRoutingOneChannel) {
    ASSERT_NO_FATAL_FAILURE(StartBench(Bench()));
    ProcedureRun run = MicRun();
    CProcedure procedure(run.page.get());
    // Starting the bench asks for waits too, so the set-up's own 2000 ms is measured as a
    // difference.
    const uint64_t asked = AskedMs();
    ASSERT_EQ(procedure.SetupForMICProcedure(1500, true), StatusRunning);
    EXPECT_GE(AskedMs() - asked, 2000u);
    sim::SimFixtureOutputs outputs = Board().Outputs();
    EXPECT_EQ(outputs.control, 0xD8);
    EXPECT_EQ(outputs.dmmMux, 0x9B);
    EXPECT_EQ(outputs.pbConfig, 0u);
    // The 1500 passed to the set-up is millivolts at the DAC, not at the paddle board, hence
    // 1500000 uV here without the factor of 20.
    EXPECT_EQ(outputs.dac[0], CProcedure::MicroVoltsToKalderDAC(1500000));

    // Each call replaces the whole routing word instead of adding to it, which is why the complete
    // word is compared every time.
    EXPECT_TRUE(procedure.SelectChannel(2, 5, QX_21, 0));
    EXPECT_EQ(Board().Outputs().pbConfig, 0x300400u);
    EXPECT_TRUE(procedure.SelectChannel(4, 1, QX_41, 0));
    EXPECT_EQ(Board().Outputs().pbConfig, 0xD00001u);
    // Only the last argument differs from the call before, and only the top bit, 0x800000, changes
    // with it.
    EXPECT_TRUE(procedure.SelectChannel(4, 1, QX_41, 1));
    EXPECT_EQ(Board().Outputs().pbConfig, 0x500001u);
    // Channel 255 routes nothing: the word goes back to 0.
    EXPECT_TRUE(procedure.SelectChannel(0, 255, QX_21, 0));
    EXPECT_EQ(Board().Outputs().pbConfig, 0u);

    // No PIC on this board.
    EXPECT_EQ(procedure.SetupForPICProcedure(100, true), StatusError);
    EXPECT_EQ(run.Lines().back(), "\tError: PIC connector is missing");
    // With false the presence check is skipped, so the set-up succeeds without a PIC. It drives
    // DAC 1, where the MIC set-up drives DAC 0.
    ASSERT_EQ(procedure.SetupForPICProcedure(100, false), StatusRunning);
    outputs = Board().Outputs();
    EXPECT_EQ(outputs.control, 0x50);
    EXPECT_EQ(outputs.dac[1], CProcedure::MicroVoltsToKalderDAC(100000));
}

TEST_F(FrameworkBenchTest, APicOnTheBoardPassesItsCheck) {
    ASSERT_NO_FATAL_FAILURE(StartBench(Bench("pic = yes\n")));
    // The same call that fails on the default bench; the "pic = yes" key is the only difference.
    ProcedureRun run = MicRun();
    CProcedure procedure(run.page.get());
    EXPECT_EQ(procedure.SetupForPICProcedure(100, true), StatusRunning);
    EXPECT_TRUE(run.Lines().empty());
}

// The fixture's stored thresholds are read first, so the expected values follow from them. The
// QX_51 threshold is negated before the offset is added: the result is -dp + 20, not -(dp + 20).
TEST_F(FrameworkBenchTest, DeskewThresholdsComeFromTheFixtureByProbeFamily) {
    ASSERT_NO_FATAL_FAILURE(StartBench(Bench()));
    int gp = 0;
    int dp = 0;
    ASSERT_TRUE(m_fixture->GetGpDeskewThreshold(gp));
    ASSERT_TRUE(m_fixture->GetDpDeskewShThreshold(dp));
    struct Case {
        ProbeType probe;
        int expected;
    };
    for (const Case& c : {Case{QX_21, gp + 20}, Case{QX_51, -dp + 20}}) {
        ProcedureRun run = MicRun(c.probe);
        CProcedure procedure(run.page.get());
        int sent = 0;
        ASSERT_EQ(procedure.SetModuleDeskewThresholds(m_modules->GetAt(0), 20, &sent), StatusRunning);
        EXPECT_EQ(sent, c.expected);
        Sync(0);
        // The sign is formatted apart from the digits because integer division would lose it: -480
        // / 1000 is 0 and -480 % 1000 is -480. Using the magnitude gives "-0.480".
        const int magnitude = c.expected < 0 ? -c.expected : c.expected;
        CString command;
        command.Format("SYST:CONF:THR \"ALL\",%s%d.%03d", c.expected < 0 ? "-" : "", magnitude / 1000,
                       magnitude % 1000);
        // back() picks the latest command, since the second probe's threshold joins the first
        // one's in the same list.
        EXPECT_EQ(SentTo("VXI0::3::INSTR", "SYST:CONF:THR").back(), command.GetString());
    }
    // LNK2X belongs to neither threshold family, so the call fails before there is a level to
    // send.
    ProcedureRun link = MicRun(LNK2X);
    CProcedure procedure(link.page.get());
    EXPECT_EQ(procedure.SetModuleDeskewThresholds(m_modules->GetAt(0), 0), StatusError);
    EXPECT_EQ(link.Lines().back(), "\tError: Failed reading threshold level from NVRAM");
}

// LocateTestFixture returns the section holding the fixture, or -1 with exactly one line giving
// the reason.
TEST_F(FrameworkBenchTest, DeskewTestFixturesAreFoundByKindAndCompanion) {
    ASSERT_NO_FATAL_FAILURE(StartBench(Bench()));
    CAcqModule* withFixtures = m_modules->GetAt(0);
    CAcqModule* bare = m_modules->GetAt(1);
    struct Case {
        const char* name;
        ProbeType probe;
        int section;
        CAcqModule* fixtureModule;
        CAcqModule* dataModule;
        int found;
        const char* line;
    };
    // A null fixtureModule means the wizard's module. For a manufacturing fixture it also limits
    // the search to the wizard's section, so section 0 fails though section 2 holds one. With the
    // module named, the highest fixture counts: section 3's customer fixture is met first and
    // reported as the wrong kind. A customer fixture must match a probe, taken from the wizard's
    // section or from dataModule when that is given.
    const Case cases[] = {
        {"manufacturing fixture in the wizard's section", MFG_DESKEW_FIXT, 2, nullptr, nullptr, 2, nullptr},
        {"nothing in the wizard's section", MFG_DESKEW_FIXT, 0, nullptr, nullptr, -1,
         "Failure to detect the deskew fixture (FAIL)"},
        {"the highest fixture is a customer one", MFG_DESKEW_FIXT, 0, withFixtures, nullptr, -1,
         "A QX4X CUST_DESKEW_FIXT was detected when a MFG_DESKEW_FIXT was expected (FAIL)"},
        {"customer fixture for the probe", CUST_DESKEW_FIXT, 1, nullptr, nullptr, 3, nullptr},
        {"customer fixture, probe on another module", CUST_DESKEW_FIXT, 0, nullptr, withFixtures, 3, nullptr},
        {"no probe", CUST_DESKEW_FIXT, 0, nullptr, bare, -1, "No probe detected (FAIL)"},
        {"no fixture for the probe", CUST_DESKEW_FIXT, 1, bare, nullptr, -1,
         "Missing CUST_DESKEW_FIXT compatable with QX-41 probe (FAIL)"},
        {"not a deskew fixture type", QX_41, 2, nullptr, nullptr, -1, "No probe detected (FAIL)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcedureRun run = MakeRun(0, ModeAdjustment, c.probe, SetupModuleProbeTiming, c.section, Deskew);
        CProcedure procedure(run.page.get());
        EXPECT_EQ(procedure.LocateTestFixture(c.fixtureModule, c.dataModule), c.found);
        if (c.line) {
            ASSERT_EQ(run.Lines().size(), 1u);
            EXPECT_EQ(run.Lines()[0], c.line);
        } else {
            EXPECT_TRUE(run.Lines().empty());
        }
    }
}

TEST_F(FrameworkBenchTest, MicConnectorsAndStuckChannelsByProbeType) {
    ASSERT_NO_FATAL_FAILURE(StartBench(Bench()));
    ProcedureRun run = MicRun();
    CProcedure procedure(run.page.get());
    // Only section 0 has a MIC cable, so index 0 is found. The failed query below adds the FAIL
    // line itself; the caller doesn't have to report it.
    EXPECT_TRUE(procedure.IsMicConnected(0));
    EXPECT_FALSE(procedure.IsMicConnected(0 + 4));
    EXPECT_EQ(run.Lines().back(), "Input Resistance: MIC 4 connector is missing (FAIL)");

    // Nothing toggles without a stimulus: every tested channel is stuck.
    struct Case {
        ProbeType probe;
        int section;
        size_t stuck;
    };
    // Each stuck channel gives one line, so the line count is the number of channels tested: 34
    // for QX_21, half of that for QX_42, and for QX_43 it depends on the section, 9 in one and 8
    // in the other.
    for (const Case& c : {Case{QX_43, 1, 9}, Case{QX_43, 2, 8}, Case{QX_42, 0, 17}, Case{QX_21, 0, 34}}) {
        SCOPED_TRACE(testing::Message() << c.probe << " section " << c.section);
        ProcedureRun stuck = MicRun(c.probe, c.section);
        CProcedure checking(stuck.page.get());
        EXPECT_TRUE(checking.StuckChannels(m_modules->GetAt(0), c.section));
        EXPECT_EQ(stuck.Lines().size(), c.stuck);
    }
    ProcedureRun first = MicRun(QX_21, 0);
    CProcedure checking(first.page.get());
    checking.StuckChannels(m_modules->GetAt(0), 0);
    // Channels are reported from the section's first one on, and without a stimulus the level they
    // are stuck at is low.
    EXPECT_EQ(first.Lines().front(), "Input Resistance C0/C1/C2/C3: C0(0) stuck low (FAIL)");

    // The fixture's reference clock makes the probe's channels toggle (no channel routed: the
    // board's identification left a routing word behind).
    Board().WriteRegister(0xA002, 0x00);
    Board().WriteRegister(0x8000, 0x90);
    // Section 1 is where the bench plugs in the QX-41 probe, so probe type and cabling agree and
    // no channel may be reported.
    ProcedureRun clocked = MicRun(QX_41, 1);
    CProcedure clean(clocked.page.get());
    EXPECT_FALSE(clean.StuckChannels(m_modules->GetAt(0), 1));
    EXPECT_TRUE(clocked.Lines().empty()) << testing::PrintToString(clocked.Lines());
}

// The dispatch: a procedure of a later version is an error line; the manufacturing user gets the
// times; the first module-bearing run suggests the result file's name.
TEST_F(FrameworkBenchTest, DispatchReportsUnavailableProceduresTimesAndTheSuggestedName) {
    ASSERT_NO_FATAL_FAILURE(StartBench(Bench()));
    ProcedureRun run =
        MakeRun(0, ModeVerification, QX_21, SetupModuleProbeTiming, 0, AnalogMux, UserManufacturing);
    // Even a procedure that can't run goes through the full dispatch: a heading with the status,
    // the error line and, for this user, the times.
    EXPECT_EQ(run.Launch(), StatusError);
    const std::vector<std::string> lines = run.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Analog Output to Oscilloscope C0/C1/C2/C3\tError");
    EXPECT_EQ(lines[1],
              "\tError: Analog Output to Oscilloscope is not available in this version of OSTRACAL");
    EXPECT_TRUE(
        std::regex_match(lines[2], std::regex("Total \\d+\\.\\d{3}, Kalder \\d+\\.\\d{3}, Mod \\d+\\.\\d{3}, "
                                              "Dmm \\d+\\.\\d{3}, Scope 0\\.000")))
        << lines[2];
    // The failed dispatch suggests no file name; the Timebase run below does, although it ends as
    // Not Run.
    EXPECT_TRUE(run.data->SuggestedSaveFileName().IsEmpty());

    ProcedureRun timebase = MakeRun(0, ModeVerification, QX_21, SetupModuleProbeTiming, 1, Timebase);
    EXPECT_EQ(timebase.Launch(), StatusNotRun);
    // A single line: this run is not made for the manufacturing user, so no times follow.
    EXPECT_EQ(timebase.Lines(), std::vector<std::string>{"Timebase D0/D1/A0/A1\tNot Run"});
    EXPECT_EQ(timebase.data->SuggestedSaveFileName(), "pv_OstraM230_B030117.txt");
    // A name that is already set wins: launching again must not replace it with the generated one.
    timebase.data->SuggestedSaveFileName("kept.txt");
    timebase.Launch();
    EXPECT_EQ(timebase.data->SuggestedSaveFileName(), "kept.txt");
}

TEST_F(FrameworkBenchTest, AnalogMuxChannelNamesByModuleKind) {
    ASSERT_NO_FATAL_FAILURE(StartBench(Bench()));
    ProcedureRun older = MicRun();
    // The older module answers with a plain channel number as text, while the Tarn module below
    // answers with the hardware channel name the module itself gives.
    EXPECT_EQ(CProcedure(older.page.get()).AnalogMuxChannelName(2, 5), "69");
    ProcedureRun tarn = MakeRun(1, ModeAdjustment, QX_21, SetupModuleMIC, -1, InputResistance);
    EXPECT_EQ(CProcedure(tarn.page.get()).AnalogMuxChannelName(1, 5),
              m_modules->GetAt(1)->GetHWChannelName(1, 5));
}

}  // namespace
