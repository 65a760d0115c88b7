/*
 * Checks the clock that lets program time run faster than real time: parsing and printing the
 * scale, then ticks and sleeps. The tick test drives a ScaledClock from a FakeClock, so its
 * numbers are exact, while the sleep test installs one with SetClock and measures real time. The
 * installed clock is shared by the process, so a test that sets one must clear it again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/os/ScaledClock.h"
#include "tests/os/FakeClock.h"

namespace {

TEST(TimeScale, OnlyPlainNumbersInTheHalfOpenUnitIntervalAreScales) {
    struct Case {
        const char* text;
        double scale;  // 0: refused
    };
    const Case cases[] = {{"1", 1.0}, {"0.5", 0.5}, {"0.01", 0.01}, {".25", 0.25}, {"1.0", 1.0},
                          {"0", 0},   {"0.0", 0},   {"-0.5", 0},    {"1.5", 0},    {"2", 0},
                          {"abc", 0}, {"", 0},      {"0.5x", 0},    {"1e-2", 0},   {"nan", 0},
                          {"inf", 0}, {".", 0},     {" 0.5", 0},    {"0x0.8", 0},  {"1.0.0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const std::optional<double> scale = plat::ParseTimeScale(c.text, error);
        // A refusal shows in the empty result, and the error quotes the text as given, even when
        // it is empty.
        if (c.scale == 0) {
            EXPECT_FALSE(scale);
            EXPECT_EQ(error, std::string("time scale '") + c.text + "' is not a number in (0, 1]");
        } else {
            ASSERT_TRUE(scale);
            EXPECT_DOUBLE_EQ(*scale, c.scale);
        }
    }
}

TEST(TimeScale, NoticeNamesTheScaleAndTheFactor) {
    EXPECT_EQ(plat::FormatTimeScale(0.01), "0.01");
    // The factor is 1 / scale, cut to a short text: 1 / 0.01 gives 100 and 1 / 0.3 gives 3.33.
    EXPECT_EQ(plat::FormatTimeFactor(0.01), "100");
    EXPECT_EQ(plat::FormatTimeFactor(0.5), "2");
    EXPECT_EQ(plat::FormatTimeFactor(0.001), "1000");
    EXPECT_EQ(plat::FormatTimeFactor(0.3), "3.33");
}

TEST(ScaledClock, TicksStartAtTheRealUptimeAndThenRunFaster) {
    FakeClock base(30u * 60u * 1000u);  // half an hour up at start
    plat::SetClock(nullptr);
    plat::ScaledClock clock(0.01, base);
    EXPECT_EQ(clock.MillisecondsSinceBoot(), 30u * 60u * 1000u);
    base.Advance(10);
    // Ten real milliseconds at scale 0.01 count as 10 / 0.01 = 1000; the uptime from before the
    // start is not scaled.
    EXPECT_EQ(clock.MillisecondsSinceBoot(), 30u * 60u * 1000u + 1000u);
    EXPECT_EQ(clock.Scale(), 0.01);
    // The calendar is the machine's.
    EXPECT_EQ(clock.SecondsSince1970(), base.SecondsSince1970());
}

TEST(ScaledClock, SleepWaitsTheScaledTimeAndCountsWhatWasAsked) {
    plat::ScaledClock clock(0.001);
    plat::SetClock(&clock);
    const uint64_t before = plat::GetTickCount64();
    const auto start = std::chrono::steady_clock::now();
    // At scale 0.001 this really waits 60000 * 0.001 = 60 ms.
    plat::Sleep(60000);  // a minute of the program's time
    const auto real = std::chrono::steady_clock::now() - start;
    const uint64_t after = plat::GetTickCount64();
    // The clock is a local object, so it is uninstalled before the checks and before it goes out
    // of scope.
    plat::SetClock(nullptr);
    EXPECT_EQ(clock.AskedMs(), 60000u);
    EXPECT_GE(after - before, 60000u);
    EXPECT_GE(real, std::chrono::milliseconds(60));
    // The upper bound is loose for slow machines, yet still well below the unscaled minute.
    EXPECT_LT(real, std::chrono::seconds(30));
}

}  // namespace
