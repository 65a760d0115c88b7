// The timebase check against the bench: the windows' limits hit to the tick (through the exact
// difference the bench can be told), a reference clock 300 ppm fast, an acquisition that never
// completes and one with a single sample, the Tarn deskew test fixture (found, missing, without
// its calibration) and its deskew clock, a probe the module does not see, sections without CK3,
// the wrong mode and Abort.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/CAcqModule.h"
#include "procedures/CProcTimebase.h"
#include "tests/procedures/ProcedureBench.h"

namespace {

using proctest::FixtureAndMeter;
using proctest::M2xx;
using proctest::ProcedureRun;
using proctest::Tarn;

// Cables a probe to section 0 alone. The block's number repeats the module's, so two modules never
// share a heading.
std::string Probe(int module) {
    return "[cabling." + std::to_string(module) + "]\nmodule = module." + std::to_string(module) +
           "\nsection.0 = probe QX-41\n";
}
// The extra lines carry no heading of their own and so fall into this same cabling block. They
// must end in a newline, because the next module's block is appended straight after them.
std::string DeskewFixture(int module, const std::string& extra = {}) {
    return "[cabling." + std::to_string(module) + "]\nmodule = module." + std::to_string(module) +
           "\nsection.0 = fixture\n" + extra;
}
// A single setting without a heading: it means something only inside the block of the module
// builder it is handed to.
std::string Delta(long long ticks) {
    return "timebase_delta = " + std::to_string(ticks) + "\n";
}
// The fault's number only makes its heading unique, so each fault in one bench needs its own; the
// module it hits is named separately. Fault 1, for instance, hits module 5 (OlderNeverCompletes).
std::string Fault(int n, int module, const char* result) {
    return "[fault." + std::to_string(n) + "]\ntarget = module\nmodule = module." + std::to_string(module) +
           "\nkind = timebase\nresult = " + result + "\n";
}

// The values serve both as module numbers in the bench text and as indexes into m_modules, so they
// start at 0 without gaps. The order matters too: IsTarn takes everything from TarnLow on as a
// Tarn module, so a new older module belongs before TarnLow.
enum TimebaseModule {
    OlderLow,
    OlderBelowLow,
    OlderHigh,
    OlderAboveHigh,
    OlderFastClock,
    OlderNeverCompletes,
    OlderOneSample,
    OlderWithoutProbe,
    TarnLow,
    TarnHigh,
    TarnAboveHigh,
    TarnWithoutFixture,
    TarnUncalibratedFixture,
};

// Older modules in odd slots from 3, Tarn modules after them; the fixture's clock runs 300 ppm
// fast, which only the module without an exact difference sees.
std::string TimebaseBench() {
    // Each limit has a module exactly on it, and three of the four have a neighbour one tick
    // outside. What a module lacks is also a case: OlderFastClock has no delta line,
    // OlderWithoutProbe and TarnWithoutFixture have no cabling block. The extra cal_status line
    // gives TarnUncalibratedFixture a fixture that is found but cannot be used.
    return M2xx(OlderLow, 3, Delta(159760310)) + Probe(OlderLow) + M2xx(OlderBelowLow, 5, Delta(159760309)) +
           Probe(OlderBelowLow) + M2xx(OlderHigh, 7, Delta(159824230)) + Probe(OlderHigh) +
           M2xx(OlderAboveHigh, 9, Delta(159824231)) + Probe(OlderAboveHigh) + M2xx(OlderFastClock, 11) +
           Probe(OlderFastClock) + M2xx(OlderNeverCompletes, 13) + Probe(OlderNeverCompletes) +
           Fault(1, OlderNeverCompletes, "never") + M2xx(OlderOneSample, 15) + Probe(OlderOneSample) +
           Fault(2, OlderOneSample, "one_sample") + M2xx(OlderWithoutProbe, 17) +
           Tarn(TarnLow, 19, Delta(152064000)) + DeskewFixture(TarnLow) +
           Tarn(TarnHigh, 21, Delta(155136000)) + DeskewFixture(TarnHigh) +
           Tarn(TarnAboveHigh, 23, Delta(155136001)) + DeskewFixture(TarnAboveHigh) +
           Tarn(TarnWithoutFixture, 25) + Tarn(TarnUncalibratedFixture, 27) +
           DeskewFixture(TarnUncalibratedFixture, "cal_status.0 = 1\n") +
           FixtureAndMeter("clock_ppm = 300\n");
}

// Each test starts its own bench with all thirteen modules and picks the one whose trouble it
// wants by its enum value. The helpers derive the expected texts and windows from that value, so a
// test rarely needs to say which generation it deals with.
class TimebaseBenchTest : public proctest::ProcedureBenchTest {
protected:
    void SetUp() override {
        ProcedureBenchTest::SetUp();
        // A fatal failure inside StartBench is carried on to SetUp, and gtest then skips the test
        // body. The tests can therefore index the modules without checking first that the bench
        // came up.
        ASSERT_NO_FATAL_FAILURE(StartBench(TimebaseBench()));
    }
    bool IsTarn(int module) const { return module >= TarnLow; }
    // The generation decides which probe the run is set up with: the deskew fixture for Tarn
    // modules, the QX-41 for older ones. Section 0 and verification are the defaults because the
    // check runs only there; the other values serve the tests of refusal.
    ProcedureRun TimebaseRun(int module, int section = 0, OperMode mode = ModeVerification) {
        return MakeRun(module, mode, IsTarn(module) ? MFG_DESKEW_FIXT : QX_41, SetupModuleProbeTiming,
                       section, Timebase);
    }
    // The probe's name is asked of the module itself, so the expected line follows what was
    // detected on the bench. A tab separates it from the status.
    std::string Summary(int module, const char* status) {
        return "Timebase " + std::string(m_modules->GetAt(module)->ProbeName(0).GetString()) + "\t" + status;
    }
    // The first timestamp is expected at 1000 and the second at 1000 plus the delta: a delta of
    // 152064000 gives Timestamp1 as 152065000. The verdict is passed with its brackets.
    static std::string Stamps(long long delta, const char* verdict) {
        return "Timestamp0: 1000, Timestamp1: " + std::to_string(1000 + delta) +
               ", delta: " + std::to_string(delta) + " " + verdict;
    }
    // The name under which SentTo looks up a module's commands. It is returned as a std::string,
    // so the text outlives the local CString.
    std::string Resource(int module) {
        CString name = m_modules->GetAt(module)->ResourceName();
        return name.GetString();
    }
    // The section's one record: the delta could not be measured, for this reason, with the
    // window of the module's generation.
    void ExpectNotMeasured(const ProcedureRun& run, int module, const std::string& reason) {
        // The reason is the message without its " (FAIL)" ending, as callers pass it.
        const std::vector<MeasurementRecord>& recorded = run.data->RunRecord().Measurements();
        // The size is asserted before recorded[0] is touched. A failed assertion leaves only this
        // helper; the calling test goes on.
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].quantity, "timebase delta");
        // The value must be absent, not zero: a zero would read as a measured delta.
        EXPECT_FALSE(recorded[0].value);
        EXPECT_EQ(recorded[0].verdict, MeasurementVerdict::NotMeasured);
        EXPECT_EQ(recorded[0].note, reason);
        const bool tarn = IsTarn(module);
        EXPECT_EQ(recorded[0].lower,
                  static_cast<double>(tarn ? CProcTimebase::kTarnLow : CProcTimebase::kOlderLow));
        EXPECT_EQ(recorded[0].upper,
                  static_cast<double>(tarn ? CProcTimebase::kTarnHigh : CProcTimebase::kOlderHigh));
    }
};

// Both windows include their limits. The seven modules run one after another on one bench, so the
// checks after the loop also see what the earlier runs left behind.
TEST_F(TimebaseBenchTest, TheWindowsLimitsToTheTick) {
    struct Case {
        int module;
        long long delta;
        bool passes;
    };
    // The older window is 159792270 give or take 31960 counts, about 200 ppm; the Tarn window is
    // 153600000 give or take 1536000, which is 1 %. One tick more, as from 155136000 to 155136001,
    // must turn a pass into a fail.
    const Case cases[] = {
        {OlderLow, 159760310, true},        {OlderBelowLow, 159760309, false}, {OlderHigh, 159824230, true},
        {OlderAboveHigh, 159824231, false}, {TarnLow, 152064000, true},        {TarnHigh, 155136000, true},
        {TarnAboveHigh, 155136001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        ProcedureRun run = TimebaseRun(c.module);
        EXPECT_EQ(run.Launch(), c.passes ? StatusPass : StatusFail);
        // Lines holds the summary line followed by the messages, while Messages, used in the other
        // tests, leaves the summary out.
        EXPECT_EQ(run.Lines(), (std::vector<std::string>{Summary(c.module, c.passes ? "Pass" : "Fail"),
                                                         Stamps(c.delta, c.passes ? "(PASS)" : "(FAIL)")}));
        // The run's record holds the delta with its window and verdict, found so by a verification.
        const std::vector<MeasurementRecord>& recorded = run.data->RunRecord().Measurements();
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].quantity, "timebase delta");
        EXPECT_EQ(recorded[0].unit, "counts");
        EXPECT_EQ(recorded[0].value, static_cast<double>(c.delta));
        EXPECT_EQ(recorded[0].verdict, c.passes ? MeasurementVerdict::Pass : MeasurementVerdict::Fail);
        EXPECT_EQ(recorded[0].phase, MeasurementPhase::AsFound);
        EXPECT_EQ(recorded[0].procedure, Timebase);
        EXPECT_TRUE(recorded[0].lower && recorded[0].upper && *recorded[0].lower < *recorded[0].upper);
        EXPECT_FALSE(recorded[0].serial.empty());
    }
    // The fixture board clocked the older modules; the Tarn modules' deskew clock goes off again.
    EXPECT_EQ(Board().Outputs().control, 0x98);
    // Sync goes before the module's commands are read back, here and in the other tests; keep that
    // order when adding a check.
    Sync(TarnHigh);
    // Comparing the whole list shows that the clock was switched on once and off once, in that
    // order, with no other command under this prefix.
    EXPECT_EQ(SentTo(Resource(TarnHigh), "SYST:CONF:DESK:CLOC"),
              (std::vector<std::string>{"SYST:CONF:DESK:CLOC ON", "SYST:CONF:DESK:CLOC OFF"}));
    EXPECT_EQ(SentTo(Resource(TarnHigh), "SYST:CONF:PROB:DESK"),
              std::vector<std::string>{"SYST:CONF:PROB:DESK 0, 1, 1, 120"});
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

// The centre of the older window, 159792270, grows by 47937.68 counts at 300 ppm, which rounds to
// 159840208. That is 15978 counts above the upper limit of 159824230, so the check must fail.
TEST_F(TimebaseBenchTest, AReferenceClock300PpmFastFails) {
    ProcedureRun run = TimebaseRun(OlderFastClock);
    EXPECT_EQ(run.Launch(), StatusFail);
    EXPECT_EQ(run.Messages(), std::vector<std::string>{Stamps(159840208, "(FAIL)")});
}

TEST_F(TimebaseBenchTest, AnAcquisitionThatNeverCompletesIsStoppedAfterTenPolls) {
    ProcedureRun run = TimebaseRun(OlderNeverCompletes);
    // Taken after the run is built and just before Launch, so that the difference counts only the
    // waits the check itself asks for: 7010 ms in all.
    const uint64_t asked = AskedMs();
    EXPECT_EQ(run.Launch(), StatusFail);
    EXPECT_EQ(run.Messages(), std::vector<std::string>{"Module failed to trigger; forcing stop..."});
    ExpectNotMeasured(run, OlderNeverCompletes, "Module failed to trigger; forcing stop...");
    // The fixture's 2 s, the activity reads' 10 ms, then ten polls 500 ms apart.
    EXPECT_EQ(AskedMs() - asked, 2000u + 10u + 10 * 500u);
    Sync(OlderNeverCompletes);
    // Ten queries and no eleventh: once the check has given up, it does not ask for the status
    // again.
    EXPECT_EQ(SentTo(Resource(OlderNeverCompletes), "STAT:ACQ?").size(), 10u);
    EXPECT_EQ(SentTo(Resource(OlderNeverCompletes), "CLE").size(), 1u);
}

// The failure is reported in two messages, but the record has one note: the first message without
// its " (FAIL)", a space, then the second.
TEST_F(TimebaseBenchTest, ASingleSampleIsReportedWithTheCounter) {
    ProcedureRun run = TimebaseRun(OlderOneSample);
    EXPECT_EQ(run.Launch(), StatusFail);
    EXPECT_EQ(run.Messages(),
              (std::vector<std::string>{
                  "Failed acquiring two samples. (FAIL)",
                  "acquired 1 samples; counter 1 final value is 0 after stopping the acquisition"}));
    ExpectNotMeasured(
        run, OlderOneSample,
        "Failed acquiring two samples. acquired 1 samples; counter 1 final value is 0 after stopping "
        "the acquisition");
}

// Each case stops before the acquisition is started, for a different reason. The Tarn cases differ
// in that one fixture is not found at all and the other is found but gives no calibration value.
TEST_F(TimebaseBenchTest, WhatTheModuleMustSeeBeforeItAcquires) {
    struct Case {
        int module;
        const char* line;
    };
    const Case cases[] = {
        {OlderWithoutProbe, "No probe detected by module (FAIL)"},
        {TarnWithoutFixture, "Failure to detect the deskew fixture (FAIL)"},
        {TarnUncalibratedFixture, "Cannot read test fixture pulse delay calibration value (FAIL)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ProcedureRun run = TimebaseRun(c.module);
        EXPECT_EQ(run.Launch(), StatusFail);
        const std::vector<std::string> messages = run.Messages();
        // back() on an empty vector is undefined, so an empty list has to end the test here. Only
        // the last message is compared; others may come before it.
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), c.line);
        // Recorded as not measured, with the reason as the line gives it.
        std::string reason = c.line;
        // Cuts the seven characters of " (FAIL)" off the end, which works because every line in
        // the table ends with them.
        ExpectNotMeasured(run, c.module, reason.substr(0, reason.size() - std::string(" (FAIL)").size()));
        Sync(c.module);
        EXPECT_TRUE(SentTo(Resource(c.module), "STAR:INT").empty());
    }
}

TEST_F(TimebaseBenchTest, SectionsWithoutCK3AreNotRunAndOnlyVerificationRuns) {
    // The count is compared again after all four refused runs, so neither a skipped section nor
    // the wrong mode may write a single line.
    const size_t written = Written().size();
    for (int section = 1; section < 4; ++section) {
        ProcedureRun run = TimebaseRun(OlderLow, section);
        EXPECT_EQ(run.Launch(), StatusNotRun);
        EXPECT_EQ(run.Messages(), std::vector<std::string>{});
        EXPECT_TRUE(run.data->RunRecord().Measurements().empty()) << "nothing judged";
    }
    // A wrong mode is an error, unlike a section without CK3, which simply counts as not run. The
    // missing *RST shows that the module was not even reset.
    ProcedureRun adjustment = TimebaseRun(OlderLow, 0, ModeAdjustment);
    EXPECT_EQ(adjustment.Launch(), StatusError);
    EXPECT_EQ(Written().size(), written);
    Sync(OlderLow);
    EXPECT_TRUE(SentTo(Resource(OlderLow), "*RST").empty());
}

TEST_F(TimebaseBenchTest, AbortEndsTheCheck) {
    // The press comes before the check begins, so the abort has to be noticed before STAR:INT is
    // sent.
    PressAbortBeforehand();
    ProcedureRun run = TimebaseRun(OlderLow);
    // Works on the run's page, so it is declared after the run and is destroyed before it.
    CProcTimebase timebase(run.page.get());
    EXPECT_EQ(timebase.CheckModuleTimebase(20, 100), StatusAborted);
    EXPECT_TRUE(run.data->RunRecord().Measurements().empty()) << "an abort judges nothing";
    Sync(OlderLow);
    EXPECT_TRUE(SentTo(Resource(OlderLow), "STAR:INT").empty());
}

}  // namespace
