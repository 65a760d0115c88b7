#pragma once
// The tick count, Sleep and the calendar time. They go through one clock so that tests can put a
// clock of their own in place of the machine's (warm-up rules, polling loops, time-outs counted
// in ticks, time stamps stored in instruments). Waits on
// events, semaphores and threads always use the real monotonic clock: they synchronise real
// threads.
#include <cstdint>

#include "platform/os/WinTypes.h"

namespace plat {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the machine booted, suspend time included.
    virtual uint64_t MillisecondsSinceBoot() = 0;
    virtual void Sleep(DWORD ms) = 0;
    // Seconds since 1970 (the C time), in 64 bits; the machine's unless a clock says otherwise.
    virtual int64_t SecondsSince1970();
};

// The machine's clock (CLOCK_BOOTTIME, nanosleep).
Clock& SystemClock();

// Puts `clock` in place of the machine's clock for every thread; nullptr restores the machine's.
// The caller keeps ownership and must restore before destroying it.
void SetClock(Clock* clock);
Clock& CurrentClock();

// Milliseconds since boot in 32 bits: wraps after 49.7 days, as the system's code expects.
DWORD GetTickCount();
// Milliseconds since boot, never wraps.
uint64_t GetTickCount64();
void Sleep(DWORD ms);
// Seconds since 1970 of the current clock.
int64_t Time();

}  // namespace plat
