/*
 * Holds the real tick count against the kernel's uptime, then swaps in a fake clock and checks
 * that ticks and sleeps follow it until it is destroyed.
 */
#include <gtest/gtest.h>

#include <sys/sysinfo.h>

#include "platform/os/Clock.h"
#include "tests/os/FakeClock.h"

namespace {

TEST(ClockTest, TickCountIsUptime) {
    struct sysinfo info {};
    ASSERT_EQ(0, sysinfo(&info));
    uint64_t uptimeMs = static_cast<uint64_t>(info.uptime) * 1000u;
    uint64_t ticks = plat::GetTickCount64();
    // sysinfo rounds to whole seconds.
    EXPECT_GE(ticks + 2000u, uptimeMs);
    EXPECT_LE(ticks, uptimeMs + 2000u);
}

TEST(ClockTest, SubstitutedClockDrivesTicksAndSleep) {
    {
        // Starts just past 2^32 ms, so the 64-bit count keeps the whole value while the 32-bit one
        // shows 5.
        FakeClock clock((uint64_t{1} << 32) + 5);
        EXPECT_EQ((uint64_t{1} << 32) + 5, plat::GetTickCount64());
        EXPECT_EQ(5u, plat::GetTickCount());  // 32-bit count wraps
        plat::Sleep(30u * 60u * 1000u);
        EXPECT_EQ((uint64_t{1} << 32) + 5 + 1800000u, plat::GetTickCount64());
        EXPECT_EQ(1800000u, clock.SleptMs());
    }
    // The fake's destructor ran at the brace above and put the system clock back.
    EXPECT_EQ(&plat::SystemClock(), &plat::CurrentClock());
}

}  // namespace
