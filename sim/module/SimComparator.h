#pragma once
// The threshold comparators of a bench module's channels: a first model of the channel physics.
// Each channel compares its input on the threshold scale, u = 20 x the module input, against its
// threshold T: u(1 + g) + b above T + w/2 reads high, below T - w/2 low, and in between the
// channel toggles (it shows activity). g and b are the channel's gain and offset errors, w the
// hysteresis band. T is the raw setting: the programmed threshold through the channel's stored
// two-point correction, or a trial setting that bypasses it.
//
// Inputs: a probe section cabled to one of the fixture board's MIC connectors sees the
// paddle-board voltage (DAC0 A / 20) on the one channel the routing word selects; every other
// channel sees 0 V. The channels of a section the timebase reference clock reaches toggle
// (SimReferenceClock).
//
// Scenario keys of the module's section (all optional):
//     threshold = 1.5        volts, the threshold after *RST
//     gain_error = 0         g of every channel (0.01 = 1 %)
//     offset_mv = 0          b of every channel, mV on the threshold scale
//     offset_spread_mv = 0   each channel's b deviates by up to this much, by `seed`
//     seed = 1
//     hysteresis_mv = 10     w
// Faults: [fault.N] target = module, module = <section>, kind = stuck, channel = <hardware name
// such as A3[5] or CK0>, level = low | high | toggle: the channel's comparator ignores its input.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/core/SimWorld.h"
#include "sim/module/SimChannelMap.h"

namespace sim {

class BenchContext;
class Scenario;
class SimModuleCabling;
class SimReferenceClock;

class SimComparator {
    enum class Stuck { No, Low, High, Toggle };

public:
    SimComparator(BenchContext& context, const std::string& moduleSection, const SimChannelMap& channels,
                  const SimModuleCabling& cabling);

    // *RST: programmed thresholds back to the default, trial settings dropped. Stored
    // corrections stay.
    void Reset();
    // The reference clock whose sections toggle (constructed after this part).
    void SetReferenceClock(const SimReferenceClock* clock) { m_clock = clock; }

    // Thresholds in volts on the threshold scale.
    void SetThreshold(SimChannel channel, double volts);
    void SetTrial(SimChannel channel, double volts);
    // The two-point correction: raw settings i1, i2 tripped at a1, a2.
    void StoreCorrection(SimChannel channel, double i1, double a1, double i2, double a2);
    bool HasCorrection(SimChannel channel) const { return State(channel).corrected; }
    // The input u at which a raw setting trips this channel.
    double TripPoint(SimChannel channel, double raw) const;
    // The input u at which the channel trips as it is set now.
    double EffectiveThreshold(SimChannel channel) const;
    bool IsStuck(SimChannel channel) const { return State(channel).stuck != Stuck::No; }

    // The stuck channels `scenario`'s faults set (its problems are recorded in it), and putting
    // them in place while the bench runs (under the module's lock).
    using StuckChannels = std::vector<std::pair<SimChannel, Stuck>>;
    StuckChannels ReadStuck(const Scenario& scenario) const;
    void TakeStuck(const StuckChannels& stuck);

    // What every channel reads now from the world's stimulus.
    struct Reading {
        SimWord levels;
        SimWord toggling;
    };
    Reading Read() const;
    // A channel's input on the threshold scale now.
    double Input(SimChannel channel, const std::optional<SimStimulus>& stimulus) const;

private:
    struct Channel {
        double gain = 0.0;
        double offset = 0.0;
        double threshold = 0.0;
        std::optional<double> trial;
        bool corrected = false;
        double i1 = 0, a1 = 0, i2 = 1, a2 = 1;
        Stuck stuck = Stuck::No;
    };

    Channel& State(SimChannel channel) { return m_channels[size_t(channel.probe * 34 + channel.channel)]; }
    const Channel& State(SimChannel channel) const {
        return m_channels[size_t(channel.probe * 34 + channel.channel)];
    }
    double RawSetting(const Channel& state) const;
    BenchContext& m_context;
    std::string m_moduleSection;
    const SimChannelMap& m_map;
    const SimModuleCabling& m_cabling;
    const SimReferenceClock* m_clock = nullptr;
    double m_defaultThreshold = 1.5;
    double m_hysteresis = 0.010;
    std::array<Channel, 4 * 34> m_channels{};
};

}  // namespace sim
