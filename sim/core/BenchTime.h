#pragma once
// The bench's time: the program's clock (plat::CurrentClock), so that at a time scale s the
// bench's rates run 1/s times as fast as the machine's, like the program's waits. Everything the
// program measures against its own waits counts on it (a module's counters, the oscilloscope's
// counts); the bench's bounds (the frame server's time-outs, fault delays) and the transcript's
// stamps stay on the machine's real clock.
#include <cstdint>

#include "platform/os/Clock.h"

namespace sim {

// Seconds of bench time since the machine booted, to the microsecond.
inline double BenchSeconds() {
    return static_cast<double>(plat::CurrentClock().MicrosecondsSinceBoot()) / 1e6;
}

}  // namespace sim
