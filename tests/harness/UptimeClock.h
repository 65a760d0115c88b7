#pragma once
// The machine's clock as if it had booted `uptimeMs` before the clock was made: time runs and
// sleeps last as they do on the machine. For the warm-up rule of a machine just booted, or up
// for hours. Installs itself for its lifetime.
#include <cstdint>

#include "platform/os/Clock.h"

namespace harness {

class UptimeClock final : public plat::Clock {
public:
    explicit UptimeClock(uint64_t uptimeMs)
        : m_offsetUs(static_cast<int64_t>(uptimeMs * 1000u) -
                     static_cast<int64_t>(plat::SystemClock().MicrosecondsSinceBoot())) {
        plat::SetClock(this);
    }
    ~UptimeClock() override { plat::SetClock(nullptr); }
    UptimeClock(const UptimeClock&) = delete;
    UptimeClock& operator=(const UptimeClock&) = delete;

    uint64_t MicrosecondsSinceBoot() override {
        return static_cast<uint64_t>(static_cast<int64_t>(plat::SystemClock().MicrosecondsSinceBoot()) +
                                     m_offsetUs);
    }
    uint64_t MillisecondsSinceBoot() override { return MicrosecondsSinceBoot() / 1000u; }
    void Sleep(DWORD ms) override { plat::SystemClock().Sleep(ms); }

private:
    const int64_t m_offsetUs;
};

}  // namespace harness
