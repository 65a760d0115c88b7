#pragma once
// The tick count, Sleep and the calendar time. They go through one clock so that tests can put a
// clock of their own in place of the machine's (warm-up rules, polling loops, time-outs counted
// in ticks, time stamps stored in instruments), and so that a simulated run can make its time
// pass faster (ScaledClock.h). Waits on events, semaphores and threads, and every bound against
// a peer that does not answer, always use the real monotonic clock: they synchronise real
// threads and must not turn a slow machine into a failure.
#include <cstdint>

#include "platform/os/WinTypes.h"

namespace plat {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the machine booted, suspend time included.
    virtual uint64_t MillisecondsSinceBoot() = 0;
    // The same count in microseconds, for rates measured against it (the bench's counters).
    virtual uint64_t MicrosecondsSinceBoot() { return MillisecondsSinceBoot() * 1000u; }
    virtual void Sleep(DWORD ms) = 0;
    // Seconds since 1970 (the C time), in 64 bits; the machine's unless a clock says otherwise.
    virtual int64_t SecondsSince1970();
    // Real seconds per second of this clock: 1 on the machine's clock, s on a clock that runs
    // 1/s times as fast. Timers of the window framework take their real periods from it.
    virtual double Scale() const { return 1.0; }
    // A wait of the program that did not go through Sleep (a timer of its program thread that
    // fired), for clocks that count the program's waits.
    virtual void NoteWait(DWORD /*ms*/) {}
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
// The current clock's scale (see Clock::Scale).
double TimeScale();

// Sleeps for `ns` nanoseconds of real time, resuming after signals.
void SleepRealNanoseconds(uint64_t ns);

}  // namespace plat
