#pragma once
// A clock for tests: time stands still until the test advances it, and Sleep advances it at once
// instead of waiting. Installs itself for its lifetime.
#include <atomic>
#include <cstdint>

#include "platform/os/Clock.h"

class FakeClock final : public plat::Clock {
public:
    explicit FakeClock(uint64_t startMs = 0) : m_now(startMs) { plat::SetClock(this); }
    ~FakeClock() override { plat::SetClock(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    uint64_t MillisecondsSinceBoot() override { return m_now.load(); }
    void Sleep(DWORD ms) override {
        m_now.fetch_add(ms);
        m_sleptMs.fetch_add(ms);
    }

    void Advance(uint64_t ms) { m_now.fetch_add(ms); }
    void Set(uint64_t ms) { m_now.store(ms); }
    uint64_t SleptMs() const { return m_sleptMs.load(); }

private:
    std::atomic<uint64_t> m_now;
    std::atomic<uint64_t> m_sleptMs{0};
};
