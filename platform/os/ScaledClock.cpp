/*
 * Speeds up a base clock by dividing the real time elapsed since construction by the scale, and
 * shortens sleeps by multiplying them by that same scale, so a wait and the ticks counted across
 * it agree. The scale comes from the environment as text and is parsed strictly. A value below 1
 * puts one heap-allocated clock in place through SetClock, unless the current clock already runs
 * at that scale.
 */
#include "platform/os/ScaledClock.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/os/Locale.h"

namespace plat {

ScaledClock::ScaledClock(double scale, Clock& base)
    : m_scale(scale), m_base(base), m_startUs(base.MicrosecondsSinceBoot()) {}

uint64_t ScaledClock::MicrosecondsSinceBoot() {
    const uint64_t realUs = m_base.MicrosecondsSinceBoot();
    // A base reading behind the start counts as no time passed; the unsigned difference would
    // otherwise wrap to a huge value.
    const uint64_t elapsed = realUs > m_startUs ? realUs - m_startUs : 0;
    // At scale 0.01, 10 ms of real time since the start adds 1000 ms here.
    return m_startUs + static_cast<uint64_t>(static_cast<double>(elapsed) / m_scale);
}

uint64_t ScaledClock::MillisecondsSinceBoot() {
    return MicrosecondsSinceBoot() / 1000u;
}

void ScaledClock::Sleep(DWORD ms) {
    m_askedMs.fetch_add(ms);
    SleepRealNanoseconds(static_cast<uint64_t>(std::llround(static_cast<double>(ms) * 1e6 * m_scale)));
}

std::optional<double> ParseTimeScale(const std::string& text, std::string& error) {
    // Digits and one point only: no sign, exponent, hexadecimal, "inf" or "nan".
    bool digits = false;
    bool point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // Drops the digits already seen, so "1.2.3" fails as a whole instead of being read as
            // 1.2.
            digits = false;
            break;
        }
    }
    const double value = digits ? StrToDoubleC(text.c_str()) : 0.0;
    if (!digits || !(value > 0.0) || value > 1.0) {
        error = "time scale '" + text + "' is not a number in (0, 1]";
        return std::nullopt;
    }
    return value;
}

std::string FormatTimeScale(double scale) {
    return FormatC("%g", scale);
}

std::string FormatTimeFactor(double scale) {
    const double factor = 1.0 / scale;
    // %.3g would print 1000 as 1e+03, so factors from 100 up are written as whole numbers.
    return factor >= 100.0 ? FormatC("%.0f", factor) : FormatC("%.3g", factor);
}

bool InstallTimeScaleFromEnvironment(std::string& error) {
    const char* text = std::getenv(kTimeScaleVariable);
    if (!text || !*text)
        return true;
    const std::optional<double> scale = ParseTimeScale(text, error);
    if (!scale)
        return false;
    if (*scale == 1.0 || CurrentClock().Scale() == *scale)
        return true;
    // Made once and kept to the end of the process: threads may still read the clock while it
    // exits.
    static std::mutex s_lock;
    static ScaledClock* s_clock = nullptr;
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_clock)
        s_clock = new ScaledClock(*scale);
    SetClock(s_clock);
    return true;
}

}  // namespace plat
