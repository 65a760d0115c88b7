#pragma once
// A clock whose time runs 1/s times as fast as the machine's, for runs on the virtual bench: its
// Sleep sleeps ms × s, its tick count counts from the machine's uptime when it was made (so a
// warm-up rule still sees the real uptime at start) and then runs 1/s times as fast; the calendar
// stays the machine's, because stamps are stored in instruments. The bench and the program use
// the same scale, so the bench's rates and the program's waits agree.
//
// Only the bench sets the scale: it hands it to the program as OSTRA_TIME_SCALE, a number in
// (0, 1]; unset or 1 leaves the machine's clock in place.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/Clock.h"

namespace plat {

inline constexpr const char* kTimeScaleVariable = "OSTRA_TIME_SCALE";

class ScaledClock final : public Clock {
public:
    // `scale` in (0, 1]; `base` is the clock whose real time it scales.
    explicit ScaledClock(double scale, Clock& base = SystemClock());

    uint64_t MillisecondsSinceBoot() override;
    uint64_t MicrosecondsSinceBoot() override;
    void Sleep(DWORD ms) override;
    int64_t SecondsSince1970() override { return m_base.SecondsSince1970(); }
    double Scale() const override { return m_scale; }
    void NoteWait(DWORD ms) override { m_askedMs.fetch_add(ms); }

    // Milliseconds of this clock's time that the program waited on purpose, in all: what Sleep
    // was asked for and the periods of the program thread's timers that fired. At scale 1 the
    // clock is the machine's and only counts.
    uint64_t AskedMs() const { return m_askedMs.load(); }

private:
    const double m_scale;
    Clock& m_base;
    const uint64_t m_startUs;
    std::atomic<uint64_t> m_askedMs{0};
};

// Reads a time scale: a plain decimal number in (0, 1]. nullopt and `error` when it is not one.
std::optional<double> ParseTimeScale(const std::string& text, std::string& error);

// The scale written the way every notice and file shows it ("0.01", "0.5").
std::string FormatTimeScale(double scale);
// How many times shorter every wait is ("100", "2", "3.3").
std::string FormatTimeFactor(double scale);

// Reads OSTRA_TIME_SCALE once and, unless it is unset or 1, puts a ScaledClock in place of the
// machine's for the rest of the process; a clock already running at that scale (the bench's, in
// the same process) is kept. False, with `error`, when the value is not a scale.
[[nodiscard]] bool InstallTimeScaleFromEnvironment(std::string& error);

}  // namespace plat
