// The oscilloscope against the bench: set-up commands, acquisitions, the counting loop and the
// statistics.
#include "gpib/CScope.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/gpib/GpibBench.h"
#include "tests/os/FakeClock.h"

namespace {

// Compares the whole command string, so a longer command that merely begins the same way does not
// count, and the order of sending is not checked.
bool Has(const std::vector<std::string>& commands, const std::string& command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// The whole list is compared, so a missing, extra or reordered command fails the test. The first
// two arguments are millivolts and the third is nanoseconds, but the instrument is sent volts and
// seconds: 500 becomes 5.000000E-01, -100 becomes -1.000000E-01 and 5 becomes 5.000000E-09.
TEST(CScope, SetsUpTheBaselineWithoutHeaders) {
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[scope]\naddress = 1\n"));
    CScope scope(1, 0, nullptr);
    ASSERT_EQ(scope.SetupBaseline(500, -100, 5), 1) << scope.GetErrorMessage();
    const std::vector<std::string> expected = {"HEAD OFF",
                                               "*RST",
                                               "*CLS",
                                               "ACQ:STATE OFF",
                                               "HORIZ:SCAL 5.000000E-09",
                                               "CH1:SCAL 5.000000E-01",
                                               "CH1:OFFS -1.000000E-01",
                                               "CH2:SCAL 5.000000E-01",
                                               "CH2:OFFS -1.000000E-01",
                                               "CH3:SCAL 5.000000E-01",
                                               "CH3:OFFS -1.000000E-01",
                                               "CH4:SCAL 5.000000E-01",
                                               "CH4:OFFS -1.000000E-01"};
    EXPECT_EQ(bench.Received(1), expected);
}

// The channel argument counts from zero, so 2 addresses CH3 and the other three are switched off.
// The level of 400 mV goes out as 4.000000E-01 and lies below the 0.8 V amplitude, which lets the
// bench trigger. The last argument is the number of measurements: with 2, MEAS1 and MEAS2 get a
// source and are switched on, while MEAS3 and MEAS4 are only switched off.
TEST(CScope, StartsAcquisitionsOnOneChannelWithTheRequestedMeasurements) {
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[scope]\naddress = 1\namplitude = 0.8\n"));
    CScope scope(1, 0, nullptr);
    ASSERT_EQ(scope.StartChannelAcquisitions(2, 400, 2), 1) << scope.GetErrorMessage();
    const std::vector<std::string> sent = bench.Received(1);
    for (const char* command :
         {"TRIG:MAI:EDGE:SOU CH3", "TRIG:MAI:LEV 4.000000E-01", "SEL:CH1 OFF", "SEL:CH2 OFF", "SEL:CH3 ON",
          "SEL:CH4 OFF", "CH3:IMP FIF", "HOR:POS 50", "ACQ:STATE ON", "MEASU:MEAS1:SOURCE CH3",
          "MEASU:MEAS2:SOURCE CH3", "MEASU:METH HIS", "MEASU:REFL:PERC:HIGH 80", "MEASU:MEAS1:STATE ON",
          "MEASU:MEAS2:STATE ON", "MEASU:MEAS3:STATE OFF", "MEASU:MEAS4:STATE OFF", "MEASU:STATI:MODE MINM"})
        EXPECT_TRUE(Has(sent, command)) << command;
    EXPECT_FALSE(Has(sent, "MEASU:MEAS3:SOURCE CH3"));
    EXPECT_FALSE(Has(sent, "MEASU:MEAS4:SOURCE CH3"));
}

TEST(CScope, ChannelWithoutTriggerGivesUpAfterFivePolls) {
    FakeClock clock;
    GpibBench bench;
    // The trigger level lies above the signal: nothing is ever acquired.
    ASSERT_TRUE(bench.Start("[scope]\naddress = 1\namplitude = 0.3\n"));
    CScope scope(1, 0, nullptr);
    // A level of 1500 mV against an amplitude of 0.3 V. The result is 0, yet the error text stays
    // empty and the scope stays connected, which is how a caller tells a missing trigger from a
    // bus failure.
    EXPECT_EQ(scope.StartChannelAcquisitions(0, 1500, 3), 0);
    EXPECT_EQ(CountOf(bench.Received(1), "ACQ:NUMAC?"), 5);
    // Each of the five polls costs 500 ms, 2500 ms in all, counted by the fake clock.
    EXPECT_EQ(clock.SleptMs(), 5u * 500u);
    EXPECT_TRUE(scope.GetErrorMessage().IsEmpty());
    EXPECT_EQ(scope.Connected(), 1);
}

struct CountCase {
    const char* counts;
    double result;
    int queries;
    int resets;  // the one before the loop included
};

// Each case scripts the counts the scope reports. The loop asks at most 15 times: 5 runs out and
// yields 0, while 20 also runs out but is still returned. The cases that finish early all show a
// second statistics reset inside the loop, as in 12,16, where the reset is followed by 16 and the
// loop ends after two queries.
TEST(CScope, CountingLoopWaitsForSettledMeasurements) {
    const CountCase cases[] = {
        {"3,3,8,12,0,0,6,16", 16.0, 8, 2},     {"5", 0.0, 15, 1}, {"20", 20.0, 15, 1}, {"12,16", 16.0, 2, 2},
        {"2,4,6,8,9,10,11,14,15", 15.0, 9, 2},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.counts);
        FakeClock clock;
        GpibBench bench;
        ASSERT_TRUE(bench.Start(std::string("[scope]\naddress = 1\ncounts = ") + c.counts + "\n"));
        CScope scope(1, 0, nullptr);
        EXPECT_EQ(scope.GetThreeMeasurements(nullptr, nullptr), c.result) << scope.GetErrorMessage();
        const std::vector<std::string> sent = bench.Received(1);
        EXPECT_EQ(CountOf(sent, "MEASU:MEAS1:COUN?"), c.queries);
        EXPECT_EQ(CountOf(sent, "MEASU:STATI:COUN RESET"), c.resets);
        // Acquisition must be stopped as the last command, whether the loop settled or ran out of
        // queries.
        EXPECT_EQ(sent.back(), "ACQ:STATE OFF");
        EXPECT_TRUE(Has(sent, "ACQ:NUMAV 10"));
        // One wait of 250 ms for each query and one more: 750 ms for the case with 2 queries, 4000
        // ms for those with 15.
        EXPECT_EQ(clock.SleptMs(), 250u * (c.queries + 1u));
    }
}

// Index 0 is amplitude on MEAS1, 1 is rise time on MEAS2 and 2 is fall time on MEAS3. A null entry
// means that the statistic is not queried, though the measurement type is still set.
TEST(CScope, ReadsOnlyTheStatisticsAskedFor) {
    FakeClock clock;
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[scope]\naddress = 1\ncounts = 16\namplitude = 0.8\nrise = 2e-9\nfall = 3e-9\n"
                            "spread = 0.01\n"));
    CScope scope(1, 0, nullptr);
    double ampMin = 0, riseMin = 0, riseMax = 0, fallMax = 0;
    double* minimums[3] = {&ampMin, &riseMin, nullptr};
    double* maximums[3] = {nullptr, &riseMax, &fallMax};
    EXPECT_EQ(scope.GetThreeMeasurements(minimums, maximums), 16.0);
    // The spread of 0.01 puts the extremes one percent either side of the nominal value: 0.8 gives
    // a minimum of 0.792, and 2e-9 gives 1.98e-9 and 2.02e-9.
    EXPECT_DOUBLE_EQ(ampMin, 0.792);
    EXPECT_DOUBLE_EQ(riseMin, 1.98e-9);
    EXPECT_DOUBLE_EQ(riseMax, 2.02e-9);
    EXPECT_DOUBLE_EQ(fallMax, 3.03e-9);
    const std::vector<std::string> sent = bench.Received(1);
    EXPECT_TRUE(Has(sent, "MEASU:MEAS1:TYP AMP"));
    EXPECT_TRUE(Has(sent, "MEASU:MEAS3:TYP FALL"));
    EXPECT_FALSE(Has(sent, "MEASU:MEAS1:MAX?"));
    EXPECT_FALSE(Has(sent, "MEASU:MEAS3:MINI?"));
    EXPECT_EQ(CountOf(sent, "MEASU:MEAS2:MINI?") + CountOf(sent, "MEASU:MEAS2:MAX?"), 2);
}

// No fake clock here, so the waits really elapse while the bench counts 16 measurements a second.
// The count reached depends on timing, hence a lower bound of 15 instead of an exact value.
TEST(CScope, MeasuresARunningSignalInRealTime) {
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[scope]\naddress = 1\namplitude = 0.6\ncounts_per_second = 16\n"));
    CScope scope(1, 0, nullptr);
    ASSERT_EQ(scope.SetupBaseline(200, 0, 5), 1);
    ASSERT_EQ(scope.StartChannelAcquisitions(1, 300, 3), 1);
    double amp = 0, ampMax = 0;
    double* minimums[3] = {&amp, nullptr, nullptr};
    double* maximums[3] = {&ampMax, nullptr, nullptr};
    const double count = scope.GetThreeMeasurements(minimums, maximums);
    EXPECT_GE(count, 15.0) << scope.GetErrorMessage();
    EXPECT_NEAR(amp, 0.6, 0.01);
    EXPECT_GT(ampMax, amp);
}

TEST(CScope, SilentOscilloscopeFailsWithTheBusStatus) {
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[gpib]\ntimeout_ms = 200\n[scope]\naddress = 1\n"
                            "[fault.1]\ntarget = scope\nkind = silent\n"));
    CScope scope(1, 0, nullptr);
    // 0.0 is also the result when the counts never settle, so the error text is what identifies a
    // bus failure. In the status, 0xc100 combines ERR (0x8000), TIMO (0x4000) and CMPL (0x0100).
    EXPECT_EQ(scope.GetThreeMeasurements(nullptr, nullptr), 0.0);
    EXPECT_EQ(scope.GetErrorMessage(), "GPIB read failure: ibsta = 0xc100, iberr = 6 (EABO), ibcntl = 0");
    EXPECT_EQ(scope.SetupBaseline(100, 0, 5), 0);
}

}  // namespace
