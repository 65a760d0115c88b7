/*
 * Provides the machine's clock and the free functions that read time and sleep through the current
 * clock. CurrentClock loads the pointer stored by SetClock on each call and falls back to the
 * machine's clock when it is null, so a replacement takes effect at the next call.
 */
#include "platform/os/Clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace plat {
namespace {

class MachineClock final : public Clock {
public:
    uint64_t MillisecondsSinceBoot() override {
        timespec ts{};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    }

    uint64_t MicrosecondsSinceBoot() override {
        timespec ts{};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
    }

    void Sleep(DWORD ms) override { SleepRealNanoseconds(static_cast<uint64_t>(ms) * 1000000u); }
};

MachineClock g_machineClock;
std::atomic<Clock*> g_clock{nullptr};

}  // namespace

int64_t Clock::SecondsSince1970() {
    return static_cast<int64_t>(::time(nullptr));
}

Clock& SystemClock() {
    return g_machineClock;
}

void SetClock(Clock* clock) {
    g_clock.store(clock);
}

Clock& CurrentClock() {
    Clock* clock = g_clock.load();
    return clock ? *clock : g_machineClock;
}

DWORD GetTickCount() {
    // The cast keeps the low 32 bits, so differences between ticks must be taken as unsigned
    // DWORDs.
    return static_cast<DWORD>(CurrentClock().MillisecondsSinceBoot());
}

uint64_t GetTickCount64() {
    return CurrentClock().MillisecondsSinceBoot();
}

void Sleep(DWORD ms) {
    CurrentClock().Sleep(ms);
}

int64_t Time() {
    return CurrentClock().SecondsSince1970();
}

double TimeScale() {
    return CurrentClock().Scale();
}

void SleepRealNanoseconds(uint64_t ns) {
    // Split because tv_nsec must stay below one second: 1500000000 becomes 1 s and 500000000 ns.
    // An interrupted nanosleep writes the rest into `left`.
    timespec left{static_cast<time_t>(ns / 1000000000u), static_cast<long>(ns % 1000000000u)};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace plat
