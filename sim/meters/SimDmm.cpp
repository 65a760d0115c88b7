/*
 * Plays a multimeter that answers text commands. Command splits a message into header and
 * arguments and answers the simple queries itself, while MeasureDc handles the voltage query. A
 * reading comes from the scripted list if there is one, otherwise from the input function plus
 * offset and noise, checked against the range and then rounded. Replies leave through Respond, and
 * a header that matches nothing here gets no reply.
 */
#include "sim/meters/SimDmm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/os/Locale.h"

namespace sim {
namespace {

// The meter's reply to a reading beyond its range.
constexpr const char* kOverload = "+9.90000000E+37\n";
// Readings may reach this far past the nominal range before the meter calls them overloads.
constexpr double kOverrange = 1.2;
constexpr double kDefaultRange = 10.0;

// The first number of an argument list such as "10.000, 0.00001"; `fallback` for MIN, DEF, ...
double NumberAt(const std::string& text, size_t& pos, double fallback) {
    // Since pos carries over between calls, successive calls read successive arguments: in
    // "10.000, 0.00001" the first call returns 10 and stops at the comma, the second skips ", "
    // and returns 0.00001.
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == ','))
        ++pos;
    const char* start = text.c_str() + pos;
    char* end = nullptr;
    const double value = plat::StrToDoubleC(start, &end);
    const size_t used = static_cast<size_t>(end - start);
    pos += used;
    while (pos < text.size() && text[pos] != ',')
        ++pos;
    // Nothing parsed means a word such as MIN or an empty rest; the loop above has already stepped
    // over the word, so the next argument is still found.
    return used ? value : fallback;
}

}  // namespace

SimDmm::SimDmm(const SimDmmConfig& config)
    : SimGpibDevice(config.primary, config.secondary), m_config(config), m_language(config.model),
      m_random(config.seed) {
    const double volts = config.inputVolts;
    // The lambda holds its own copy of the voltage, so it does not depend on the caller's config
    // outliving the constructor.
    m_input = [volts] { return volts; };
}

void SimDmm::SetInput(SimDmmInput input) {
    // An empty function is ignored because calling it in MeasureDc would throw.
    if (input)
        m_input = std::move(input);
}

void SimDmm::SetFaults(SimDmmConfig::Reading reading, bool rearTerminals) {
    m_config.reading = reading;
    m_config.rearTerminals = rearTerminals;
}

void SimDmm::Command(const std::string& command) {
    std::string header, arguments;
    SplitCommand(command, header, arguments);
    // Tested ahead of every header, so a silent meter leaves even *IDN? unanswered and does not
    // switch language.
    if (m_config.reading == SimDmmConfig::Reading::Silent)
        return;
    if (header == "*RST" || header == "*CLS")
        return;
    if (header == "*IDN?") {
        Respond(
            (m_config.identity.empty() ? "BENCH-METERS," + m_config.model + ",0,11-5-2" : m_config.identity) +
            "\n");
        return;
    }
    // Only the newer meter has a language to switch; the older one ignores the command.
    if (header == "SYST:LANG" && m_config.model != "34401A") {
        std::string language = arguments;
        // The length test keeps a lone quote, which is both front and back, from being cut as a
        // pair.
        if (language.size() >= 2 && language.front() == '"' && language.back() == '"')
            language = language.substr(1, language.size() - 2);
        m_language = language;
        return;
    }
    if (header == "ROUT:TERM?") {
        Respond(m_config.rearTerminals ? "REAR\n" : "FRON\n");
        return;
    }
    if (header == "MEAS:VOLT:DC?")
        MeasureDc(arguments);
}

void SimDmm::MeasureDc(const std::string& arguments) {
    size_t pos = 0;
    const double range = std::fabs(NumberAt(arguments, pos, kDefaultRange));
    const double resolution = std::fabs(NumberAt(arguments, pos, 0.0));
    if (!m_config.scriptedReadings.empty()) {
        const auto& readings = m_config.scriptedReadings;
        // The index stops at the last entry while the counter runs on: two readings are sent as 0,
        // 1, 1, 1. A script also takes precedence over the NotANumber and Overload faults below.
        Respond(readings[std::min(m_nextScripted++, readings.size() - 1)] + "\n");
        return;
    }
    if (m_config.reading == SimDmmConfig::Reading::NotANumber) {
        Respond("NOT A NUMBER\n");
        return;
    }
    double volts = m_input() + m_config.offsetVolts;
    if (m_config.noiseVolts > 0) {
        std::normal_distribution<double> noise(0.0, m_config.noiseVolts);
        volts += noise(m_random);
    }
    // With the 10 V range, 12 V still reads and anything beyond it in either direction is an
    // overload. Offset and noise count towards the limit.
    if (m_config.reading == SimDmmConfig::Reading::Overload || std::fabs(volts) > kOverrange * range) {
        Respond(kOverload);
        return;
    }
    // Rounds to whole steps: 1.23456 V at 0.001 is 1234.56 steps, so 1235, sent as
    // +1.23500000E+00. A missing resolution arrives as 0 and must skip the division.
    if (resolution > 0)
        volts = std::round(volts / resolution) * resolution;
    Respond(plat::FormatC("%+.8E\n", volts));
}

}  // namespace sim
