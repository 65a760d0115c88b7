/*
 * Simulates a module's acquisitions without letting time pass sample by sample: starting one reads
 * the comparators once, decides at that moment whether the trigger occurs, and leaves a handful of
 * values from which later queries compute their replies. The set-up mode picks how trigger, depth
 * and counter 1 come about, and an acquisition that does not trigger keeps running until it is
 * stopped. Sample queries use the vectors kept at the start, while the activity and level queries
 * read the comparators afresh. Start therefore has to come before the sample, counter and trigger
 * queries for their replies to describe an acquisition.
 */
#include "sim/module/SimModuleAcquisition.h"

#include <algorithm>
#include <cmath>

#include "platform/os/Locale.h"
#include "sim/core/BenchContext.h"
#include "sim/core/BenchTime.h"
#include "sim/core/SimText.h"
#include "sim/module/SimComparator.h"
#include "sim/module/SimModuleSetup.h"
#include "sim/module/SimReferenceClock.h"

namespace sim {
namespace {

// XOR marks the bits that differ from the compare word and the enable mask drops those that don't
// matter. With levels 5 and compare 4, enable 4 matches but enable 1 does not; with nothing
// enabled any levels match.
bool Matches(const SimWord& levels, const SimModuleSetup::Recognizer& recognizer) {
    for (size_t p = 0; p < 4; ++p) {
        if ((levels.data[p] ^ recognizer.compare.data[p]) & recognizer.enable.data[p])
            return false;
    }
    return ((levels.cq ^ recognizer.compare.cq) & recognizer.enable.cq) == 0;
}

}  // namespace

const SimHandler<SimModuleAcquisition> SimModuleAcquisition::kHandlers[] = {
    {"STAR:INT", &SimModuleAcquisition::Start},
    {"STAT:ACQ?", &SimModuleAcquisition::RunState},
    {"STAT:MON:TRIG?", &SimModuleAcquisition::MonitorTrigger},
    {"STAT:FIN:TRIG?", &SimModuleAcquisition::FinalTrigger},
    {"STAT:FIN:TRIG:POS?", &SimModuleAcquisition::TriggerPosition},
    {"STAT:FIN:SAMP:NUMB?", &SimModuleAcquisition::SampleCount},
    {"STAT:MON:CTIM#?", &SimModuleAcquisition::MonitorCounter},
    {"STAT:FIN:CTIM#?", &SimModuleAcquisition::FinalCounter},
    {"SAMP:NUMB?", &SimModuleAcquisition::Timestamp},
    {"SAMP:DATA?", &SimModuleAcquisition::SampleData},
    {"SAMP:VIOL?", &SimModuleAcquisition::SampleViolations},
    {"STAT:MON:CACT:ACT?", &SimModuleAcquisition::Activity},
    {"STAT:MON:CACT:STAT?", &SimModuleAcquisition::Levels},
};

// The channel map, comparator, set-up and clock are kept as references, so they must outlive this
// object.
SimModuleAcquisition::SimModuleAcquisition(BenchContext& context, const std::string& moduleSection,
                                           const std::string& source, const SimChannelMap& channels,
                                           const SimComparator& comparator, const SimModuleSetup& setup,
                                           const SimReferenceClock& clock)
    : m_context(context), m_source(source), m_map(channels), m_comparator(comparator), m_setup(setup),
      m_clock(clock) {
    const Scenario& scenario = context.scenario();
    m_defaultSamples = long(scenario.Integer(moduleSection, "samples", 4096, 2, INT32_MAX));
    // Not limited to the sample count here, because the depth may be configured later; Start does
    // that for each acquisition.
    m_triggerPosition = long(scenario.Integer(moduleSection, "trigger_position", 512, 0, INT32_MAX));
    m_countsPerMs = scenario.Number(moduleSection, "clock_counts_per_ms", 1000.0, 0.0, 1e9);
    m_missedPulses = scenario.Integer(moduleSection, "missed_pulses", 0);
    m_timestampBase = scenario.Integer(moduleSection, "timestamp_base", 1000);
}

std::optional<bool> SimModuleAcquisition::Handle(const SimCommand& command, std::string& answer) {
    return SimDispatch(*this, kHandlers, command, answer);
}

// Forgetting the activity read makes the next one report only what toggles then, with no
// comparison against levels from before the reset.
void SimModuleAcquisition::Reset() {
    m_state = State::Idle;
    m_triggered = false;
    m_samples = 0;
    m_final = {};
    m_activityRead = false;
}

// Arguments are refused before anything changes, so a malformed start leaves the previous
// acquisition intact.
bool SimModuleAcquisition::Start(const SimCall& call, std::string&) {
    if (!call.command.args.empty())
        return false;
    const SimComparator::Reading reading = m_comparator.Read();
    m_levels = reading.levels;
    m_toggling = reading.toggling;
    m_triggerViolations = {};
    // Cleared before the mode is handled, since some modes put their result for counter 1 here at
    // once.
    m_final = {};
    m_startedSeconds = BenchSeconds();
    m_samples = m_setup.MemoryDepth() > 0 ? m_setup.MemoryDepth() : m_defaultSamples;
    // Keeps the trigger inside the memory: with 100 samples, a configured position of 512 becomes
    // 99.
    m_position = std::min(m_triggerPosition, m_samples - 1);
    m_setupHold = false;
    m_triggered = false;
    m_state = State::Running;
    switch (m_setup.GetMode()) {
    case SimModuleSetup::Mode::Plain:
        m_triggered = Matches(m_levels, m_setup.WordRecognizer(1));
        break;
    case SimModuleSetup::Mode::SetupHold:
        // Leaves the acquisition untriggered, and makes counter 1 follow the elapsed bench time
        // until Stop.
        m_setupHold = true;
        break;
    case SimModuleSetup::Mode::PulseWidth:
        m_triggered = true;
        if (m_setup.PulseChannel())
            m_map.Set(m_triggerViolations, *m_setup.PulseChannel(), true);
        m_final[1] = m_missedPulses;
        break;
    case SimModuleSetup::Mode::Timebase: {
        // Complete once the reference clock has been counted, else running until stopped.
        const SimReferenceClock::Timebase timebase = m_clock.Acquire();
        // The clock's result replaces the depth and position set above; with two samples the
        // trigger sits at sample 1, the one whose time stamp carries the delta.
        m_samples = timebase.samples;
        m_position = timebase.samples > 1 ? 1 : 0;
        m_triggered = timebase.completes;
        m_timebaseDelta = timebase.delta;
        m_final[1] = timebase.counter;
        break;
    }
    }
    if (m_triggered)
        m_state = State::Complete;
    m_context.transcript().Event(m_source,
                                 std::string("acquisition started, ") +
                                     (m_triggered ? "triggered at sample " + std::to_string(m_position)
                                                  : std::string("waiting for a trigger")));
    return true;
}

// Does nothing unless running, so a completed acquisition stays complete and a repeated stop keeps
// the first final count.
void SimModuleAcquisition::Stop() {
    if (m_state != State::Running)
        return;
    // Must come before the state changes: RunningCounter computes from elapsed time only while
    // running, and would otherwise return the zero still stored.
    if (m_setupHold)
        m_final[1] = RunningCounter(1);
    m_state = State::Stopped;
}

bool SimModuleAcquisition::RunState(const SimCall&, std::string& answer) {
    // Indexed by State, so the order must match the enumeration.
    static const char* const kNames[] = {"IDLE", "RUNNING", "COMPLETE", "STOPPED"};
    answer += std::string("\"") + kNames[int(m_state)] + "\"";
    return true;
}

bool SimModuleAcquisition::MonitorTrigger(const SimCall&, std::string& answer) {
    answer += m_triggered ? "1" : "0";
    return true;
}

bool SimModuleAcquisition::FinalTrigger(const SimCall&, std::string& answer) {
    answer += m_triggered && m_state != State::Idle ? "1" : "0";
    return true;
}

bool SimModuleAcquisition::TriggerPosition(const SimCall&, std::string& answer) {
    answer += std::to_string(m_triggered ? m_position : 0);
    return true;
}

bool SimModuleAcquisition::SampleCount(const SimCall&, std::string& answer) {
    answer += std::to_string(m_state == State::Idle ? 0 : m_samples);
    return true;
}

// Elapsed time is turned into counts and truncated: 2.5 ms at 1000 counts per ms gives 2500. Other
// counters, and other modes, return their stored value.
int64_t SimModuleAcquisition::RunningCounter(long counter) const {
    if (m_state != State::Running || !m_setupHold || counter != 1)
        return m_final[size_t(counter)];
    const double elapsedMs = (BenchSeconds() - m_startedSeconds) * 1000.0;
    return int64_t(elapsedMs * m_countsPerMs);
}

bool SimModuleAcquisition::MonitorCounter(const SimCall& call, std::string& answer) {
    const long counter = call.numbers[0];
    // The range check also guards the index into m_final, whose element 0 belongs to no counter.
    if (counter < 1 || counter > 3)
        return false;
    answer += Pair(RunningCounter(counter));
    return true;
}

bool SimModuleAcquisition::FinalCounter(const SimCall& call, std::string& answer) {
    const long counter = call.numbers[0];
    if (counter < 1 || counter > 3)
        return false;
    answer += Pair(m_final[size_t(counter)]);
    return true;
}

// Outside timebase mode time is relative to the trigger, so samples before it are negative: sample
// 0 with the trigger at 512 and a 2 ns period gives -1024.
int64_t SimModuleAcquisition::TimestampOf(long sample) const {
    if (m_setup.GetMode() == SimModuleSetup::Mode::Timebase)
        return m_timestampBase + (sample == 1 ? m_timebaseDelta : 0);
    return std::llround(double(sample - m_position) * m_setup.SamplePeriodNs());
}

std::string SimModuleAcquisition::Pair(int64_t value) {
    // The unsigned conversion keeps the two's complement pattern: -1024 becomes
    // "4294967295,4294966272", and 2^32 + 5 becomes "1,5".
    const uint64_t bits = uint64_t(value);
    return plat::FormatC("%u,%u", unsigned(bits >> 32), unsigned(bits & 0xFFFFFFFFu));
}

// A sample vector as the module shows it: the probes' data words and the clock/qualifier byte,
// blank-separated.
std::string SimModuleAcquisition::Spaced(const SimWord& word) {
    // Highest data word first, so data[0] stands just before the clock/qualifier byte.
    return plat::FormatC("\"%08X %08X %08X %08X %02X\"", word.data[3], word.data[2], word.data[1],
                         word.data[0], word.cq);
}

// False means malformed arguments. A well-formed number outside the acquisition is recorded as a
// transcript error, and the query still gets its answer.
bool SimModuleAcquisition::SampleArgument(const SimCall& call, bool withList, long& sample) {
    std::vector<std::string> args = call.Arguments();
    if (args.size() != (withList ? 2u : 1u))
        return false;
    if (withList && SimUnquote(args[0]) != "ALL")
        return false;
    std::optional<long long> number = SimParseInteger(args.back());
    if (!number)
        return false;
    sample = long(*number);
    if (m_state == State::Idle || sample < 0 || sample >= m_samples)
        m_context.transcript().Error(m_source,
                                     "sample " + std::to_string(sample) + " is not in the acquisition");
    return true;
}

bool SimModuleAcquisition::Timestamp(const SimCall& call, std::string& answer) {
    long sample = 0;
    if (!SampleArgument(call, false, sample))
        return false;
    answer += Pair(TimestampOf(sample));
    return true;
}

bool SimModuleAcquisition::SampleData(const SimCall& call, std::string& answer) {
    long sample = 0;
    if (!SampleArgument(call, true, sample))
        return false;
    // The same for each sample, as the levels were read once at the start.
    answer += Spaced(m_levels);
    return true;
}

bool SimModuleAcquisition::SampleViolations(const SimCall& call, std::string& answer) {
    long sample = 0;
    if (!SampleArgument(call, true, sample))
        return false;
    // In pulse width mode only the trigger sample shows a violation; in the other modes every
    // sample shows the channels that were toggling at the start.
    if (m_setup.GetMode() == SimModuleSetup::Mode::PulseWidth)
        answer += Spaced(sample == m_position ? m_triggerViolations : SimWord{});
    else
        answer += Spaced(m_toggling);
    return true;
}

// Activity is what toggles now and what changed level since the last activity read.
bool SimModuleAcquisition::Activity(const SimCall& call, std::string& answer) {
    if (ToUpper(TrimSpace(call.command.args)) != "DEF")
        return false;
    const SimComparator::Reading reading = m_comparator.Read();
    SimWord activity = reading.toggling;
    if (m_activityRead) {
        // XOR finds channels that changed level between two reads even if they are steady now: 1
        // before and 3 now adds bit 2.
        for (size_t p = 0; p < 4; ++p)
            activity.data[p] |= reading.levels.data[p] ^ m_lastActivityLevels.data[p];
        activity.cq = uint8_t(activity.cq | (reading.levels.cq ^ m_lastActivityLevels.cq));
    }
    // Stored after the comparison, so each read reports changes since the one before it.
    m_lastActivityLevels = reading.levels;
    m_activityRead = true;
    answer += "\"" + activity.Hex() + "\"";
    return true;
}

// Leaves the remembered activity levels alone, so reading levels does not hide a change from the
// next activity read.
bool SimModuleAcquisition::Levels(const SimCall& call, std::string& answer) {
    if (ToUpper(TrimSpace(call.command.args)) != "DEF")
        return false;
    answer += "\"" + m_comparator.Read().levels.Hex() + "\"";
    return true;
}

}  // namespace sim
