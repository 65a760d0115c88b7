#pragma once
// The input resistance of a bench module's probe inputs, as the fixture board's MIC path sees it.
// A channel loads the paddle-board stimulus, so the node it presents, to the multimeter when the
// fixture routes it and to the channel's own comparator, is
//
//     older generations   V_pb x (1 + rho + 0.01 x (code - 15))
//     Tarn                V_pb x (1 + rho + 0.03 x (code - 4))
//
// where rho is the channel's error and code its input-resistance code:
//   older generations  the input's entry in its receiver's current digital image (PROBE:DIG; the
//                      stored image after *RST, the default code 15 before any); the receiver and
//                      input that serve a probe channel follow the receiver table below
//   Tarn               the channel's trial code (CAL:EXT:INP:USE on the channel), else its saved
//                      code (CAL:EXT:INP:SAV), else 4; the group names (STAGE2, PROBEn) load no
//                      channel
// The node rises with the code (a free choice of the bench, the one the adjustment's search
// expects: it lowers the code when the reading lies above its target). The reference resistor
// (MIC channel 35) and the MIC channels that are no module channel load nothing: they read the
// paddle-board voltage itself.
//
// Scenario keys of the module's section (all optional):
//     ir_error = 0     rho of every channel (a fraction: 0.05 reads 5 % high at the middle code)
//     ir_spread = 0    each channel's rho deviates by up to this much, by `seed`
// Fault: [fault.N] target = module, module = <section>, kind = input_resistance,
// channel = <hardware names>, ir_error = <fraction>: those channels' rho instead, for one whose
// best node lies beyond the codes (below -0.16 or above 0.15 on the older generations, below
// -0.09 or above 0.12 on Tarn).
#include <array>
#include <string>
#include <utility>

#include "sim/module/SimChannelMap.h"

namespace sim {

class BenchContext;
class SimModuleCabling;
class SimModuleCalibration;

class Scenario;

class SimInputResistance {
public:
    static constexpr double kOlderStep = 0.01;
    static constexpr int kOlderMiddleCode = 15;
    static constexpr double kTarnStep = 0.03;
    static constexpr int kTarnMiddleCode = 4;

    SimInputResistance(BenchContext& context, const std::string& moduleSection, const SimChannelMap& channels,
                       const SimModuleCabling& cabling, bool tarn);
    // The store of the codes (constructed after this part).
    void SetCalibration(const SimModuleCalibration* calibration) { m_calibration = calibration; }

    // The factor on the paddle-board voltage of a channel's node now.
    double Factor(SimChannel channel) const;
    // Tells the world the loads of the MIC cables plugged into the module (and withdraws those of
    // cables it no longer holds).
    void Publish() const;

    // The receiver device (section x 2, or the next) and its input (0 to 16) that serve a probe
    // channel (0 to 33) of a section.
    static std::pair<int, int> Receiver(int section, int channel);

    // The channels whose optimum `scenario`'s faults move (kind = input_resistance, problems
    // recorded in it), and putting them in place while the bench runs (under the module's lock).
    using Faults = std::vector<std::pair<SimChannel, double>>;
    Faults ReadFaults(const Scenario& scenario) const;
    void TakeFaults(const Faults& faults);

private:
    int Code(SimChannel channel) const;

    BenchContext& m_context;
    const SimChannelMap& m_map;
    const SimModuleCabling& m_cabling;
    const SimModuleCalibration* m_calibration = nullptr;
    bool m_tarn;
    std::string m_moduleSection;
    std::array<double, SimChannelMap::kMaxProbes * SimChannelMap::kChannelsPerProbe> m_baseError{};
    std::array<double, SimChannelMap::kMaxProbes * SimChannelMap::kChannelsPerProbe> m_error{};
};

}  // namespace sim
