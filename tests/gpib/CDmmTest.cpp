// The multimeter against the bench: command formats, rounding, the language switch, terminals
// and the meter's faults.
#include "gpib/CDmm.h"

#include <gtest/gtest.h>

#include <clocale>

#include "tests/gpib/GpibBench.h"

namespace {

// Drives CDmm against a bench meter at address 22 that returns scripted readings or a driven
// voltage, and checks both the integers and the command text received. The bench must be started
// before the CDmm is built, because the constructor already talks to the meter. A failed reading
// returns 0 and zeroes the output. An overload leaves the meter on line, while an unusable or
// missing reply ends the connection, after which calls return without bus traffic.
struct ReadingCase {
    const char* reply;
    int divisor;
    int expected;
    const char* command;
};

TEST(CDmm, ScalesAndRoundsReadingsHalfAwayFromZero) {
    // The result is volts times 1000 times the divisor: 0.123456789 V gives 123 at 1, 1234.56789
    // rounded to 1235 at 10, and 12345.6789 rounded to 12346 at 100. A divisor of 25 behaves as 10
    // does, in command and in scale. Readings of 2.5 mV and -2.5 mV go to 3 and -3, where rounding
    // half to even would give 2 and -2. The comma in "1,000E-3" is skipped, leaving 1 V or 1000
    // mV.
    const ReadingCase cases[] = {
        {"+1.23456789E-01", 1, 123, "MEAS:VOLT:DC? 10.000, 0.00001"},
        {"+1.23456789E-01", 10, 1235, "MEAS:VOLT:DC? 1.0000, 0.000001"},
        {"+1.23456789E-01", 100, 12346, "MEAS:VOLT:DC? 0.10000, 0.0000001"},
        {"+1.23456789E-01", 25, 1235, "MEAS:VOLT:DC? 1.0000, 0.000001"},
        {"-2.5E-03", 1, -3, "MEAS:VOLT:DC? 10.000, 0.00001"},
        {"+2.5E-03", 1, 3, "MEAS:VOLT:DC? 10.000, 0.00001"},
        {"1,000E-3", 1, 1000, "MEAS:VOLT:DC? 10.000, 0.00001"},
        {"  -9.87654321E+00", 1, -9877, "MEAS:VOLT:DC? 10.000, 0.00001"},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.reply);
        GpibBench bench;
        ASSERT_TRUE(bench.Start(std::string("[dmm]\naddress = 22\nreadings = ") + c.reply + "\n"));
        CDmm dmm(22, 0);
        int measured = 12345678;
        ASSERT_EQ(dmm.GetDCmV(10000, 1, measured, c.divisor), 1) << dmm.GetErrorMessage();
        EXPECT_EQ(measured, c.expected);
        // The list begins with what the constructor sent, so the measurement is its last entry.
        EXPECT_EQ(bench.Received(22).back(), c.command);
    }
}

TEST(CDmm, MicrovoltsTruncateTheRoundedTenths) {
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[dmm]\naddress = 22\nreadings = +1.2345678E-03 | -1.2345678E-03\n"));
    CDmm dmm(22, 0);
    int uv = 0;
    ASSERT_EQ(dmm.GetDCuV(uv), 1) << dmm.GetErrorMessage();
    // 1.2345678 mV is 12345.678 tenths of a microvolt, rounded to 12346; dropping the last digit
    // gives 1234, where rounding to whole microvolts would give 1235. The negative reading is cut
    // toward zero in the same way, to -1234.
    EXPECT_EQ(uv, 1234);
    EXPECT_EQ(bench.Received(22).back(), "MEAS:VOLT:DC? 1.0000, 0.000001");
    ASSERT_EQ(dmm.GetDCuV(uv), 1);
    EXPECT_EQ(uv, -1234);
}

TEST(CDmm, ReadsTheVoltageTheBenchDrivesIntoItsInput) {
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[dmm]\naddress = 22\nvolts = 0.5\n"));
    CDmm dmm(22, 0);
    int mv = 0;
    ASSERT_EQ(dmm.GetDCmV(10000, 1, mv, 1), 1);
    EXPECT_EQ(mv, 500);
    // This source takes over from volts = 0.5: -0.5432 V is -5432 in tenths of a millivolt.
    bench.Meters().SetDmmInput([] { return -0.5432; });
    ASSERT_EQ(dmm.GetDCmV(10000, 1, mv, 10), 1);
    EXPECT_EQ(mv, -5432);
}

TEST(CDmm, NumbersDoNotDependOnTheLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied, because a later setlocale call may overwrite the text behind the pointer.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    GpibBench bench;
    // Within the 1 V range the command selects (1.5 V would come back as an overload), with
    // fraction digits that a decimal comma on either side would garble.
    ASSERT_TRUE(bench.Start("[dmm]\naddress = 22\nvolts = 0.7531\n"));
    CDmm dmm(22, 0);
    int measured = 0;
    const int ok = dmm.GetDCmV(10000, 1, measured, 10);
    // The locale belongs to the whole process, so it is put back before the checks.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(ok, 1) << dmm.GetErrorMessage();
    EXPECT_EQ(measured, 7531);
    EXPECT_EQ(bench.Received(22).back(), "MEAS:VOLT:DC? 1.0000, 0.000001");
}

TEST(CDmm, SwitchesOnlyTheNewerMeterToTheOlderLanguage) {
    struct Case {
        const char* model;
        std::vector<std::string> commands;
    } cases[] = {
        {"34401A", {"*RST", "*CLS", "*IDN?"}},
        {"34410A", {"*RST", "*CLS", "*IDN?", "SYST:LANG \"34401A\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        GpibBench bench;
        ASSERT_TRUE(bench.Start(std::string("[dmm]\naddress = 22\nmodel = ") + c.model + "\n"));
        CDmm dmm(22, 0);
        EXPECT_EQ(dmm.Connected(), 1);
        EXPECT_EQ(bench.Received(22), c.commands);
        // Both models end up in the 34401A language, so one set of commands serves them.
        EXPECT_EQ(bench.Meters().Dmm()->Language(), "34401A");
    }
}

TEST(CDmm, TellsWhichTerminalsAreSelected) {
    struct Case {
        const char* scenario;
        int front;
    } cases[] = {
        {"[dmm]\naddress = 22\n", 1},
        {"[dmm]\naddress = 22\nterminals = rear\n", 0},
        {"[dmm]\naddress = 22\n[fault.1]\ntarget = dmm\nkind = rear\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        GpibBench bench;
        ASSERT_TRUE(bench.Start(c.scenario));
        CDmm dmm(22, 0);
        // Rear terminals and an off-line meter both give 0, so a caller needs Connected to tell
        // them apart.
        EXPECT_EQ(dmm.FrontTerminalsSelected(), c.front);
        EXPECT_EQ(dmm.Connected(), 1);
    }
}

// An input beyond the range is a failed measurement, not a broken meter.
TEST(CDmm, AnOverloadFailsTheReadingAndKeepsTheMeterOnLine) {
    // An overload arises in three ways: by a fault, by 12.5 V on the 10 V range the command
    // selects, and by a scripted negative reply, whose sign is kept in the message.
    struct Case {
        const char* scenario;
        const char* error;
    } cases[] = {
        {"[dmm]\naddress = 22\n[fault.1]\ntarget = dmm\nkind = overload\n",
         "Reading DMM DC voltage measurement: overload (+9.90000000E+37)"},
        {"[dmm]\naddress = 22\nvolts = 12.5\n",
         "Reading DMM DC voltage measurement: overload (+9.90000000E+37)"},
        {"[dmm]\naddress = 22\nreadings = -9.90000000E+37\n",
         "Reading DMM DC voltage measurement: overload (-9.90000000E+37)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        GpibBench bench;
        ASSERT_TRUE(bench.Start(c.scenario));
        CDmm dmm(22, 0);
        int mv = 99;
        EXPECT_EQ(dmm.GetDCmV(10000, 1, mv, 1), 0);
        EXPECT_EQ(mv, 0);
        EXPECT_EQ(dmm.GetErrorMessage(), c.error);
        EXPECT_EQ(dmm.Connected(), 1);
        int uv = 99;
        // The third scenario scripts one reading, yet the second measurement fails alike: the
        // bench repeats its last reading.
        EXPECT_EQ(dmm.GetDCuV(uv), 0);
        EXPECT_EQ(uv, 0);
        EXPECT_EQ(dmm.GetErrorMessage(), c.error);
        EXPECT_EQ(dmm.Connected(), 1);
        EXPECT_EQ(dmm.FrontTerminalsSelected(), 1);
    }
    // The next reading in range succeeds.
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[dmm]\naddress = 22\nreadings = +9.90000000E+37 | +1.25E-01\n"));
    CDmm dmm(22, 0);
    int mv = 0;
    EXPECT_EQ(dmm.GetDCmV(10000, 1, mv, 1), 0);
    ASSERT_EQ(dmm.GetDCmV(10000, 1, mv, 1), 1) << dmm.GetErrorMessage();
    EXPECT_EQ(mv, 125);
}

// A reply below the smallest float is a reading of about zero; one above the largest is an
// overload, as the meter's own overload value is.
TEST(CDmm, RepliesBeyondAFloatsRangeAreZeroBelowItAndAnOverloadAboveIt) {
    // What counts is the value, not the exponent: tiny is 1e-61 and huge just over 1e45 without
    // any exponent, "1000000e-60" is 1e-54, and "0.0001e45" is 1e41, above a float's limit of
    // about 3.4e38.
    const std::string tiny = "0." + std::string(60, '0') + "1";
    const std::string huge = "1" + std::string(45, '0') + ".5";
    struct Case {
        std::string reply;
        bool overload;  // else a reading of 0 mV
    } cases[] = {
        {"1e-50", false},    {"-1.0E-50", false},    {"+1E-400", false},        {"1e-40", false},
        {tiny, false},       {"1000000e-60", false}, {"1e400", true},           {"-1e400", true},
        {"0.0001e45", true}, {huge, true},           {"+9.90000000E+37", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        GpibBench bench;
        ASSERT_TRUE(bench.Start("[dmm]\naddress = 22\nreadings = " + c.reply + "\n"));
        CDmm dmm(22, 0);
        int mv = 99;
        EXPECT_EQ(dmm.GetDCmV(10000, 1, mv, 1), c.overload ? 0 : 1) << dmm.GetErrorMessage();
        // Zero is the output either way; the return value and the message tell an overload from a
        // tiny reading.
        EXPECT_EQ(mv, 0);
        const std::string error =
            c.overload ? "Reading DMM DC voltage measurement: overload (" + c.reply + ")" : "";
        EXPECT_EQ(dmm.GetErrorMessage(), error.c_str());
        EXPECT_EQ(dmm.Connected(), 1);
    }
}

TEST(CDmm, BadReadingsEndTheConnection) {
    // +2.2E+06 V would be 2200000000 mV, above the 2147483647 a 32-bit int can hold; it ends the
    // connection and is not reported as an overload. The silent case shortens the bus time-out to
    // 200 ms.
    struct Case {
        const char* scenario;
        const char* error;
    } cases[] = {
        {"[dmm]\naddress = 22\n[fault.1]\ntarget = dmm\nkind = nan\n",
         "Reading DMM DC voltage measurement: ibsta"},
        // A number, but one the integer reading cannot hold.
        {"[dmm]\naddress = 22\nreadings = +2.2E+06\n", "Reading DMM DC voltage measurement: ibsta"},
        {"[dmm]\naddress = 22\nreadings = NAN\n", "Reading DMM DC voltage measurement: "},
        {"[gpib]\ntimeout_ms = 200\n[dmm]\naddress = 22\nreadings = \n[fault.1]\ntarget = dmm\nkind = "
         "silent\n",
         "GPIB read failure: ibsta = 0xc100, iberr = 6 (EABO), ibcntl = 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        GpibBench bench;
        ASSERT_TRUE(bench.Start(c.scenario));
        CDmm dmm(22, 0);
        int mv = 99;
        EXPECT_EQ(dmm.GetDCmV(10000, 1, mv, 1), 0);
        EXPECT_EQ(mv, 0);
        EXPECT_EQ(dmm.GetErrorMessage().Left(static_cast<int>(strlen(c.error))), c.error)
            << dmm.GetErrorMessage();
        EXPECT_EQ(dmm.Connected(), 0);
        // Off line: the next calls return 0 at once, without a word on the bus.
        const size_t sent = bench.Received(22).size();
        EXPECT_EQ(dmm.GetDCuV(mv), 0);
        EXPECT_EQ(dmm.GetDCmV(10000, 1, mv, 1), 0);
        EXPECT_EQ(dmm.FrontTerminalsSelected(), 0);
        EXPECT_EQ(bench.Received(22).size(), sent);
    }
}

}  // namespace
