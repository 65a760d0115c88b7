#pragma once
// A bench module's acquisitions and what they read back: start (STAR:INT) and stop (CLE), the run
// state, trigger and trigger position, sample count, counters/timers, time stamps, the data and
// violation vectors of samples, and the live channel activity and levels.
//
// At the start the module samples what its comparators read (SimComparator) and acquires by the
// way it was set up (SimModuleSetup):
//   plain        every sample holds the levels; it triggers at once when word recognizer 1
//                matches them (with nothing enabled it always does) and is then complete; else
//                it runs until stopped
//   set-up/hold  the samples follow the stimulus, no recognizer sees a wrong one: it runs until
//                stopped, counter 1 counting clock edges
//   pulse width  the glitch on the one channel with violation detection triggers; its violation
//                bit is set in the trigger sample; counter 1 (missed pulses) ends at
//                `missed_pulses`
//   timebase     two samples, their time stamps the reference clock's count apart, then complete;
//                without the clock on CK3 it runs until stopped, with no sample (SimReferenceClock)
// Scenario keys of the module's section (all optional): samples = 4096 (memory depth when not
// configured), trigger_position = 512, clock_counts_per_ms = 1000, missed_pulses = 0,
// timestamp_base = 1000 (the first time stamp of a timebase acquisition).
//
// Replies: STAT:ACQ? "IDLE", "RUNNING", "COMPLETE" or "STOPPED" in quotes; counters and time
// stamps "high,low" (32-bit halves of the 64-bit pattern, so a negative time stamp comes with
// bits 50 and up set); vectors are 34 hexadecimal digits in quotes, sample vectors with a blank
// after each probe's eight.
#include <cstdint>
#include <string>

#include "sim/module/SimChannelMap.h"
#include "sim/module/SimModulePart.h"

namespace sim {

class BenchContext;
class SimComparator;
class SimModuleSetup;
class SimReferenceClock;

class SimModuleAcquisition : public SimModulePart {
public:
    SimModuleAcquisition(BenchContext& context, const std::string& moduleSection, const std::string& source,
                         const SimChannelMap& channels, const SimComparator& comparator,
                         const SimModuleSetup& setup, const SimReferenceClock& clock);

    std::optional<bool> Handle(const SimCommand& command, std::string& answer) override;
    void Reset() override;

    // CLE: ends a running acquisition.
    void Stop();

    enum class State { Idle, Running, Complete, Stopped };
    State GetState() const { return m_state; }

private:
    bool Start(const SimCall& call, std::string& answer);
    bool RunState(const SimCall& call, std::string& answer);
    bool MonitorTrigger(const SimCall& call, std::string& answer);
    bool FinalTrigger(const SimCall& call, std::string& answer);
    bool TriggerPosition(const SimCall& call, std::string& answer);
    bool SampleCount(const SimCall& call, std::string& answer);
    bool MonitorCounter(const SimCall& call, std::string& answer);
    bool FinalCounter(const SimCall& call, std::string& answer);
    bool Timestamp(const SimCall& call, std::string& answer);
    bool SampleData(const SimCall& call, std::string& answer);
    bool SampleViolations(const SimCall& call, std::string& answer);
    bool Activity(const SimCall& call, std::string& answer);
    bool Levels(const SimCall& call, std::string& answer);

    // The sample number of a SAMP query ("ALL", n or n); false when it is out of the memory.
    bool SampleArgument(const SimCall& call, bool withList, long& sample);
    int64_t RunningCounter(long counter) const;
    int64_t TimestampOf(long sample) const;
    static std::string Pair(int64_t value);
    static std::string Spaced(const SimWord& word);

    static const SimHandler<SimModuleAcquisition> kHandlers[];

    BenchContext& m_context;
    std::string m_source;
    const SimChannelMap& m_map;
    const SimComparator& m_comparator;
    const SimModuleSetup& m_setup;
    const SimReferenceClock& m_clock;
    long m_defaultSamples = 4096;
    long m_triggerPosition = 512;
    double m_countsPerMs = 1000;
    int64_t m_missedPulses = 0;
    int64_t m_timebaseDelta = 0;
    int64_t m_timestampBase = 1000;

    State m_state = State::Idle;
    bool m_setupHold = false;
    bool m_triggered = false;
    long m_position = 0;
    long m_samples = 0;
    SimWord m_levels;
    SimWord m_toggling;
    SimWord m_triggerViolations;
    std::array<int64_t, 4> m_final{};
    double m_startedSeconds = 0;  // bench time (sim/core/BenchTime.h)
    SimWord m_lastActivityLevels;
    bool m_activityRead = false;
};

}  // namespace sim
