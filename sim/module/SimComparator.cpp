/*
 * Works out what each channel's comparator reads from its input, its gain and offset errors and
 * its raw setting. The constructor draws the errors from the scenario and then applies the fault
 * sections; the Read functions only collect faults and the Take functions put them in place, so
 * the two steps can run at different times. RawSetting picks the trial setting, the corrected
 * threshold or the plain threshold, in that order. Read compares every channel against it on
 * demand, so no reading is stored. The clock and input-resistance pointers may be null, which
 * means no clocked sections and a factor of 1.
 */
#include "sim/module/SimComparator.h"

#include <random>

#include <cmath>

#include "sim/core/BenchContext.h"
#include "sim/module/SimInputResistance.h"
#include "sim/module/SimModuleCabling.h"
#include "sim/module/SimReferenceClock.h"

namespace sim {

SimComparator::SimComparator(BenchContext& context, const std::string& moduleSection,
                             const SimChannelMap& channels, const SimModuleCabling& cabling)
    : m_context(context), m_moduleSection(moduleSection), m_map(channels), m_cabling(cabling) {
    const Scenario& scenario = context.scenario();
    m_defaultThreshold = scenario.Number(moduleSection, "threshold", 1.5);
    m_hysteresis = scenario.Number(moduleSection, "hysteresis_mv", 10.0, 0.0, 10000.0) / 1000.0;
    const double gain = scenario.Number(moduleSection, "gain_error", 0.0);
    const double offset = scenario.Number(moduleSection, "offset_mv", 0.0) / 1000.0;
    const double spread = scenario.Number(moduleSection, "offset_spread_mv", 0.0) / 1000.0;
    // A fixed seed repeats the same offsets from run to run. All 136 channels draw a number,
    // whatever the module's width or spread, so a channel's deviation does not depend on how many
    // probes there are.
    std::mt19937 random(static_cast<unsigned>(scenario.Integer(moduleSection, "seed", 1, 0, 0xFFFFFFFF)));
    std::uniform_real_distribution<double> deviation(-1.0, 1.0);
    for (Channel& channel : m_channels) {
        // The base values keep the module's own errors for TakeErrors to return to. An offset of 5
        // mV with a spread of 2 mV puts a channel between 3 and 7 mV.
        channel.baseGain = channel.gain = gain;
        channel.baseOffset = channel.offset = offset + spread * deviation(random);
        channel.threshold = m_defaultThreshold;
    }
    // The faults come after the loop because TakeErrors starts from the base values set there.
    TakeStuck(ReadStuck(scenario));
    TakeErrors(ReadErrors(scenario));
}

// Leaves the channels as they are. A section with a bad channel or level is recorded as a problem
// and skipped, while the others still count.
SimComparator::StuckChannels SimComparator::ReadStuck(const Scenario& scenario) const {
    StuckChannels stuckChannels;
    for (const std::string& section : scenario.SectionsWithPrefix("fault.")) {
        if (scenario.Text(section, "target") != "module" ||
            scenario.Text(section, "module") != m_moduleSection || scenario.Text(section, "kind") != "stuck")
            continue;
        std::vector<SimChannel> named;
        const std::string level = scenario.Text(section, "level", "low");
        // An unknown level becomes Toggle here for the moment; the test below rejects it before it
        // is used.
        Stuck stuck = level == "low" ? Stuck::Low : level == "high" ? Stuck::High : Stuck::Toggle;
        // ParseList also succeeds for groups the module does not carry, so an empty result needs
        // its own test.
        if (!m_map.ParseList(scenario.Text(section, "channel"), named) || named.empty() ||
            (level != "low" && level != "high" && level != "toggle")) {
            scenario.AddProblem("[" + section +
                                "] needs channel = <a channel of the module> and level = low, "
                                "high or toggle");
            continue;
        }
        for (SimChannel channel : named)
            stuckChannels.emplace_back(channel, stuck);
    }
    return stuckChannels;
}

void SimComparator::TakeStuck(const StuckChannels& stuck) {
    // Clearing first makes the list the complete state: a channel that is no longer in it
    // recovers. If a channel is listed twice, the later entry wins.
    for (Channel& channel : m_channels)
        channel.stuck = Stuck::No;
    for (const auto& [channel, level] : stuck)
        State(channel).stuck = level;
}

SimComparator::ErrorFaults SimComparator::ReadErrors(const Scenario& scenario) const {
    ErrorFaults errors;
    for (const std::string& section : scenario.SectionsWithPrefix("fault.")) {
        if (scenario.Text(section, "target") != "module" ||
            scenario.Text(section, "module") != m_moduleSection ||
            scenario.Text(section, "kind") != "comparator")
            continue;
        std::vector<SimChannel> named;
        if (!m_map.ParseList(scenario.Text(section, "channel"), named) || named.empty()) {
            scenario.AddProblem("[" + section + "] needs channel = <channels of the module>");
            continue;
        }
        ChannelErrors channelErrors;
        // A key set to 0 differs from an absent one: 0 cancels the module's gain error for these
        // channels, while an absent key keeps it.
        if (scenario.Has(section, "gain_error"))
            channelErrors.gain = scenario.Number(section, "gain_error", 0.0);
        if (scenario.Has(section, "offset_mv"))
            channelErrors.offset = scenario.Number(section, "offset_mv", 0.0) / 1000.0;
        for (SimChannel channel : named) {
            channelErrors.channel = channel;
            errors.push_back(channelErrors);
        }
    }
    return errors;
}

void SimComparator::TakeErrors(const ErrorFaults& errors) {
    // Starting from the base values lets a removed fault vanish and keeps repeated calls from
    // adding up.
    for (Channel& channel : m_channels) {
        channel.gain = channel.baseGain;
        channel.offset = channel.baseOffset;
    }
    for (const ChannelErrors& error : errors) {
        Channel& state = State(error.channel);
        // An absent value keeps what is there, so one section can set a channel's gain and another
        // its offset.
        state.gain = error.gain.value_or(state.gain);
        state.offset = error.offset.value_or(state.offset);
    }
}

void SimComparator::Reset() {
    for (Channel& channel : m_channels) {
        channel.threshold = m_defaultThreshold;
        channel.trial.reset();
    }
}

void SimComparator::SetThreshold(SimChannel channel, double volts) {
    State(channel).threshold = volts;
    // A trial left in place would hide the new threshold, since RawSetting prefers it.
    State(channel).trial.reset();
}

void SimComparator::SetTrial(SimChannel channel, double volts) {
    State(channel).trial = volts;
}

void SimComparator::StoreCorrection(SimChannel channel, double i1, double a1, double i2, double a2) {
    Channel& state = State(channel);
    // Equal trip points would make RawSetting divide by zero, so such a pair counts as no
    // correction and HasCorrection reports false.
    state.corrected = a1 != a2;
    state.i1 = i1;
    state.a1 = a1;
    state.i2 = i2;
    state.a2 = a2;
}

// The raw setting that makes the channel trip at its programmed threshold, as far as its stored
// correction knows it.
double SimComparator::RawSetting(const Channel& state) const {
    // A trial is already a raw setting, so the stored correction is not applied to it.
    if (state.trial)
        return *state.trial;
    if (!state.corrected)
        return state.threshold;
    // A straight line through the two stored points, which also extends beyond them. With settings
    // 1.0 and 2.0 tripping at 0.9 and 1.9, a threshold of 1.5 needs 1.0 + 0.6 * 1.0 / 1.0 = 1.6.
    return state.i1 + (state.threshold - state.a1) * (state.i2 - state.i1) / (state.a2 - state.a1);
}

// The inverse of RawFor; the gain must not be -1. With gain 0.01 and offset 0.02 V, a raw setting
// of 1.535 trips at 1.515 / 1.01 = 1.5 V.
double SimComparator::TripPoint(SimChannel channel, double raw) const {
    const Channel& state = State(channel);
    return (raw - state.offset) / (1.0 + state.gain);
}

double SimComparator::RawFor(SimChannel channel, double input) const {
    const Channel& state = State(channel);
    return input * (1.0 + state.gain) + state.offset;
}

bool SimComparator::Correctable(SimChannel channel) const {
    const Channel& state = State(channel);
    return std::fabs(state.gain) <= kMaxCorrectableGain && std::fabs(state.offset) <= kMaxCorrectableOffset;
}

double SimComparator::EffectiveThreshold(SimChannel channel) const {
    return TripPoint(channel, RawSetting(State(channel)));
}

// A probe without a MIC connector, or no stimulus at all, routes nothing. Otherwise both the
// connector and the channel number must match an entry of the routing word.
bool SimComparator::Routed(SimChannel channel, const std::optional<SimStimulus>& stimulus) const {
    const int mic = m_cabling.MicAt(channel.probe);
    if (mic < 0 || !stimulus)
        return false;
    for (const SimMicChannel& routed : SimWorld::MicChannels(stimulus->routing)) {
        if (routed.mic == mic && routed.channel == channel.channel)
            return true;
    }
    return false;
}

// The result does not include the channel's gain and offset errors; Read adds them, so an unrouted
// channel at 0 V still senses its offset.
double SimComparator::Input(SimChannel channel, const std::optional<SimStimulus>& stimulus) const {
    if (!Routed(channel, stimulus))
        return 0.0;
    const double factor = m_inputs ? m_inputs->Factor(channel) : 1.0;
    return SimWorld::DacVolts(stimulus->dac[0]) * factor;
}

SimComparator::Reading SimComparator::Read() const {
    // Fetched once, so all channels of a reading are compared against the same stimulus.
    const std::optional<SimStimulus> stimulus = m_context.world().Stimulus();
    std::array<bool, SimChannelMap::kMaxProbes> clocked{};
    // Asked once per probe instead of once per channel. Without a clock the loop does not run and
    // every entry stays false.
    for (int probe = 0; probe < m_map.Probes() && m_clock; ++probe)
        clocked[size_t(probe)] = m_clock->Reaches(probe);
    Reading reading;
    for (SimChannel channel : m_map.AllChannels()) {
        const Channel& state = State(channel);
        const double sensed = Input(channel, stimulus) * (1.0 + state.gain) + state.offset;
        const double raw = RawSetting(state);
        bool high = sensed >= raw;
        // The level and the activity are decided separately. With a raw setting of 1.5 V and a 10
        // mV band, a sensed 1.497 V reads low but toggles, because it lies above 1.495.
        bool toggling = clocked[size_t(channel.probe)] ||
                        (sensed > raw - m_hysteresis / 2 && sensed < raw + m_hysteresis / 2);
        // This must follow the normal decision, since a stuck channel overrides the clock as well:
        // stuck low in a clocked section reads low and shows no activity. A channel stuck toggling
        // reports a low level.
        if (state.stuck != Stuck::No) {
            high = state.stuck == Stuck::High;
            toggling = state.stuck == Stuck::Toggle;
        }
        m_map.Set(reading.levels, channel, high);
        m_map.Set(reading.toggling, channel, toggling);
    }
    return reading;
}

}  // namespace sim
