#pragma once
// The threshold comparators of a bench module's channels: a first model of the channel physics.
// Each channel compares its input on the threshold scale, u = 20 x the module input, against its
// threshold T: u(1 + g) + b above T + w/2 reads high, below T - w/2 low, and in between the
// channel toggles (it shows activity). g and b are the channel's gain and offset errors, w the
// hysteresis band. T is the raw setting: the programmed threshold through the channel's stored
// two-point correction, or a trial setting that bypasses it.
//
// Inputs: a probe section cabled to one of the fixture board's MIC connectors sees, on the one
// channel the routing word selects, the node that channel presents to the paddle-board voltage
// (DAC0 A / 20 times its input-resistance factor, SimInputResistance); every other channel sees
// 0 V. The channels of a section the timebase reference clock reaches toggle (SimReferenceClock).
//
// Corrections: the Tarn two-point commands (SimModuleCalibration) store the raw settings with the
// inputs at which they trip; the older generations' seven calibration steps store the same from
// the module's own search (SimThresholdSteps). Such a correction only reaches a channel whose
// errors lie within the correction range: |g| <= 10 % and |b| <= 150 mV (a free choice of the
// bench); beyond it the older generations' seventh step fails (bit 15).
//
// Scenario keys of the module's section (all optional):
//     threshold = 1.5        volts, the threshold after *RST
//     gain_error = 0         g of every channel (0.01 = 1 %)
//     offset_mv = 0          b of every channel, mV on the threshold scale
//     offset_spread_mv = 0   each channel's b deviates by up to this much, by `seed`
//     seed = 1
//     hysteresis_mv = 10     w
// Faults, [fault.N] target = module, module = <section>:
//     kind = stuck, channel = <hardware names such as A3[5] or CK0>, level = low | high | toggle:
//         the channels' comparators ignore their input
//     kind = comparator, channel = <hardware names>, gain_error = <fraction>, offset_mv = <mV>:
//         those channels' g and b instead (each key optional), for one beyond the correction range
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
class SimInputResistance;
class SimModuleCabling;
class SimReferenceClock;

class SimComparator {
    enum class Stuck { No, Low, High, Toggle };

public:
    // The correction range.
    static constexpr double kMaxCorrectableGain = 0.10;
    static constexpr double kMaxCorrectableOffset = 0.150;

    SimComparator(BenchContext& context, const std::string& moduleSection, const SimChannelMap& channels,
                  const SimModuleCabling& cabling);

    // *RST: programmed thresholds back to the default, trial settings dropped. Stored
    // corrections stay.
    void Reset();
    // The reference clock whose sections toggle (constructed after this part).
    void SetReferenceClock(const SimReferenceClock* clock) { m_clock = clock; }
    // The input resistance that loads the routed channel (constructed after this part).
    void SetInputResistance(const SimInputResistance* inputs) { m_inputs = inputs; }

    // Thresholds in volts on the threshold scale.
    void SetThreshold(SimChannel channel, double volts);
    void SetTrial(SimChannel channel, double volts);
    // The two-point correction: raw settings i1, i2 tripped at a1, a2.
    void StoreCorrection(SimChannel channel, double i1, double a1, double i2, double a2);
    bool HasCorrection(SimChannel channel) const { return State(channel).corrected; }
    // The input u at which a raw setting trips this channel.
    double TripPoint(SimChannel channel, double raw) const;
    // The raw setting at which the channel trips with input u.
    double RawFor(SimChannel channel, double input) const;
    // Whether the correction can reach the channel's errors.
    bool Correctable(SimChannel channel) const;
    double GainError(SimChannel channel) const { return State(channel).gain; }
    double OffsetError(SimChannel channel) const { return State(channel).offset; }
    // The input u at which the channel trips as it is set now.
    double EffectiveThreshold(SimChannel channel) const;
    bool IsStuck(SimChannel channel) const { return State(channel).stuck != Stuck::No; }

    // The stuck channels `scenario`'s faults set (its problems are recorded in it), and putting
    // them in place while the bench runs (under the module's lock).
    using StuckChannels = std::vector<std::pair<SimChannel, Stuck>>;
    StuckChannels ReadStuck(const Scenario& scenario) const;
    void TakeStuck(const StuckChannels& stuck);
    // The same for the channels' own errors (kind = comparator): a gain error or offset in place
    // of the module's for each channel named.
    struct ChannelErrors {
        SimChannel channel;
        std::optional<double> gain;
        std::optional<double> offset;  // volts
    };
    using ErrorFaults = std::vector<ChannelErrors>;
    ErrorFaults ReadErrors(const Scenario& scenario) const;
    void TakeErrors(const ErrorFaults& errors);

    // What every channel reads now from the world's stimulus.
    struct Reading {
        SimWord levels;
        SimWord toggling;
    };
    Reading Read() const;
    // A channel's input on the threshold scale now.
    double Input(SimChannel channel, const std::optional<SimStimulus>& stimulus) const;
    // Whether the fixture routes the stimulus to the channel.
    bool Routed(SimChannel channel, const std::optional<SimStimulus>& stimulus) const;

private:
    struct Channel {
        double gain = 0.0;
        double offset = 0.0;
        double baseGain = 0.0;  // the module's errors, which a channel's fault stands in for
        double baseOffset = 0.0;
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
    const SimInputResistance* m_inputs = nullptr;
    double m_defaultThreshold = 1.5;
    double m_hysteresis = 0.010;
    std::array<Channel, 4 * 34> m_channels{};
};

}  // namespace sim
