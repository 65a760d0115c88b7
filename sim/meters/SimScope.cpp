/*
 * Answers oscilloscope commands with values worked out from bench time and a description of the
 * signal, not from stored samples. Command splits a message and changes settings, replies, or
 * passes it to Measurement for the numbered slots. Running counts are not kept up by a timer: each
 * query multiplies the time since a start mark by countsPerSecond, provided the trigger level lies
 * within the source signal's swing. MeasurementCount adds a base that SetRunning freezes at each
 * stop, and Statistic uses that count to choose between a value and the no-data reply.
 */
#include "sim/meters/SimScope.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/os/Locale.h"
#include "sim/core/BenchTime.h"
#include "sim/core/SimText.h"

namespace sim {
namespace {

// What the oscilloscope answers for a statistic it has no data for.
constexpr const char* kNoData = "9.91E+37";

bool IsOn(const std::string& value) {
    return value == "ON" || value == "1" || value == "RUN";
}

// "CH3" -> 3; 0 when it is not a channel.
int Channel(const std::string& text) {
    // The length test comes first, so text[2] exists when it is read. "CH12" fails on length and
    // "CH5" on its digit.
    if (text.size() != 3 || text.compare(0, 2, "CH") != 0 || text[2] < '1' || text[2] > '4')
        return 0;
    return text[2] - '0';
}

// "MEASU:MEAS2:..." -> 2, with the rest of the header after the slot in `rest`.
int SlotOf(const std::string& header, std::string& rest) {
    const std::string prefix = "MEASU:MEAS";
    // The extra 2 stands for the slot digit and its colon, so both reads below stay inside the
    // string. "MEASU:MEAS2:COUN?" gives slot 2 and leaves "COUN?" in rest.
    if (header.compare(0, prefix.size(), prefix) != 0 || header.size() < prefix.size() + 2)
        return 0;
    const char digit = header[prefix.size()];
    if (digit < '1' || digit > '4' || header[prefix.size() + 1] != ':')
        return 0;
    rest = header.substr(prefix.size() + 2);
    return digit - '0';
}

}  // namespace

SimScope::SimScope(const SimScopeConfig& config)
    : SimGpibDevice(config.primary, config.secondary), m_config(config) {
    // The lambda holds its own copy of the signal, so it does not depend on the caller's config
    // staying alive.
    const SimScopeSignal signal = config.signal;
    m_input = [signal](int) { return signal; };
    Reset();
}

// An empty function is ignored and the former input stays, because Triggered and Statistic call
// m_input without checking it.
void SimScope::SetInput(SimScopeInput input) {
    if (input)
        m_input = std::move(input);
}

// The header setting and the position in the scripted counts survive a reset. The two time marks
// need no clearing, since SetRunning sets both at the next start.
void SimScope::Reset() {
    m_running = false;
    m_countBase = 0;
    m_triggerSource = 1;
    m_triggerLevel = 0.0;
    for (Slot& slot : m_slots)
        slot = Slot();
}

double SimScope::Elapsed(TimePoint since) const {
    return BenchSeconds() - since;
}

// The amplitude may be negative, so the swing is ordered with min and max. Both ends count: a
// signal from 0 to 0.8 V triggers at level 0.0 but not at 0.9.
bool SimScope::Triggered() const {
    const SimScopeSignal signal = m_input(m_triggerSource);
    const double high = signal.low + signal.amplitude;
    return signal.present && m_triggerLevel >= std::min(signal.low, high) &&
           m_triggerLevel <= std::max(signal.low, high);
}

void SimScope::SetRunning(bool on) {
    // A repeated start must not move the time marks, or the counts of the current run would be
    // lost.
    if (on == m_running)
        return;
    if (on) {
        m_runStart = BenchSeconds();
        m_countFrom = m_runStart;
    } else {
        // This has to run before m_running is cleared, because a stopped scope reports the base
        // alone. With base 10 and 16 counts per second, a triggered stop after 2.5 s stores 50.
        m_countBase = MeasurementCount();
    }
    m_running = on;
}

int SimScope::MeasurementCount() {
    if (!m_running || !Triggered())
        return static_cast<int>(m_countBase);
    return static_cast<int>(m_countBase + std::floor(Elapsed(m_countFrom) * m_config.countsPerSecond));
}

// Counts from m_runStart, so resetting the measurement statistics does not touch it. Unlike
// MeasurementCount it carries nothing over from an earlier run and is 0 when stopped.
int SimScope::AcquisitionCount() const {
    if (!m_running || !Triggered())
        return 0;
    return static_cast<int>(std::floor(Elapsed(m_runStart) * m_config.countsPerSecond));
}

// The value brings its own line feed, and the header loses its last character, the question mark:
// "ACQ:NUMAC?" with "3\n" becomes ":ACQ:NUMAC 3\n".
void SimScope::Answer(const std::string& header, const std::string& value) {
    // With headers on, a reply names what it answers.
    if (m_headers)
        Respond(":" + header.substr(0, header.size() - 1) + " " + value);
    else
        Respond(value);
}

void SimScope::Command(const std::string& command) {
    // Returning before the split means a silent scope also leaves its settings unchanged.
    if (m_config.silent)
        return;
    std::string header, arguments;
    SplitCommand(command, header, arguments);
    arguments = ToUpper(arguments);
    if (header == "*IDN?") {
        // Sent through Respond directly, so the identity never carries a header.
        Respond((m_config.identity.empty() ? "BENCH-SCOPES," + m_config.model + ",B010000,FV:1.0"
                                           : m_config.identity) +
                "\n");
    } else if (header == "*RST") {
        Reset();
    } else if (header == "*OPC?") {
        Answer(header, "1\n");
    } else if (header == "HEAD" || header == "HEADER") {
        m_headers = IsOn(arguments);
    } else if (header == "ACQ:STATE") {
        SetRunning(IsOn(arguments));
    } else if (header == "ACQ:NUMAC?") {
        Answer(header, std::to_string(AcquisitionCount()) + "\n");
    } else if (header == "TRIG:MAI:EDGE:SOU") {
        // An invalid channel gives 0, which keeps the former trigger source.
        if (const int channel = Channel(arguments))
            m_triggerSource = channel;
    } else if (header == "TRIG:MAI:LEV") {
        m_triggerLevel = plat::StrToDoubleC(arguments.c_str());
    } else if (header == "MEASU:STATI:COUN" && arguments == "RESET") {
        // The time mark must move along with the base, or the counts of the current run would
        // remain.
        m_countBase = 0;
        m_countFrom = BenchSeconds();
    } else {
        Measurement(header, arguments);
    }
    // Everything else (scales, offsets, impedance, selection, averaging, reference levels) is
    // accepted and only recorded.
}

bool SimScope::Measurement(const std::string& header, const std::string& arguments) {
    std::string rest;
    const int index = SlotOf(header, rest);
    if (!index)
        return false;
    Slot& slot = m_slots[index - 1];
    if (rest == "SOURCE" || rest == "SOU") {
        if (const int channel = Channel(arguments))
            slot.source = channel;
    } else if (rest == "TYP" || rest == "TYPE") {
        slot.type = arguments;
    } else if (rest == "STATE") {
        slot.on = IsOn(arguments);
    } else if (rest == "COUN?") {
        int count = MeasurementCount();
        if (!m_config.scriptedCounts.empty()) {
            // The test above keeps size() - 1 from wrapping on an empty list. The position is
            // shared by the slots, so a query on any of them moves it on.
            count = m_config.scriptedCounts[std::min(m_nextScripted, m_config.scriptedCounts.size() - 1)];
            ++m_nextScripted;
        }
        Answer(header, std::to_string(count) + "\n");
    } else if (rest == "MINI?" || rest == "MAX?") {
        Answer(header, Statistic(slot, rest == "MAX?") + "\n");
    } else {
        return false;
    }
    return true;
}

std::string SimScope::Statistic(const Slot& slot, bool maximum) {
    // With scripted counts the statistics are available at once, even where the script answers 0.
    if (m_config.scriptedCounts.empty() && MeasurementCount() == 0)
        return kNoData;
    const SimScopeSignal signal = m_input(slot.source);
    // Any type other than RIS and FALL reports the amplitude.
    double value = signal.amplitude;
    if (slot.type == "RIS")
        value = signal.rise;
    else if (slot.type == "FALL")
        value = signal.fall;
    // An amplitude of 0.8 with a spread of 0.005 gives 0.796 as minimum and 0.804 as maximum.
    const double factor = maximum ? 1.0 + m_config.spread : 1.0 - m_config.spread;
    return plat::FormatC("%E", value * factor);
}

}  // namespace sim
