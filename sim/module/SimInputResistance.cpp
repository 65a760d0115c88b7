/*
 * Models how much each probe channel loads the stimulus and hands the resulting factors to the
 * simulated world. Construction gives each channel a base error from the scenario and the seed,
 * and faults then replace that error for named channels. Factor combines the error in force with
 * the channel's current code, which is looked up afresh in the calibration store, and Publish
 * collects the factors per MIC connector. Publish therefore has to run again after a code, a fault
 * or the cabling changes.
 */
#include "sim/module/SimInputResistance.h"

#include <map>
#include <random>

#include "sim/core/BenchContext.h"
#include "sim/module/SimModuleCabling.h"
#include "sim/module/SimModuleCalibration.h"

namespace sim {
namespace {

// The probe channel wired to each receiver position of a section: the 17 inputs of its first
// receiver, then the 17 of its second (the bench's own copy of the module's wiring).
constexpr int kReceiverChannels[34] = {
    2,  3,  6,  7,  10, 11, 14, 15, 29, 28, 25, 24, 21, 20, 17, 16, 32,
    18, 19, 22, 23, 26, 27, 30, 31, 13, 12, 9,  8,  5,  4,  1,  0,  33,
};
constexpr int kReceiverInputs = 17;
// The channels' errors take their own stream of the seed, so the comparators' offsets stay as
// they were.
constexpr unsigned kErrorStream = 0x1e5;

}  // namespace

SimInputResistance::SimInputResistance(BenchContext& context, const std::string& moduleSection,
                                       const SimChannelMap& channels, const SimModuleCabling& cabling,
                                       bool tarn)
    : m_context(context), m_map(channels), m_cabling(cabling), m_tarn(tarn), m_moduleSection(moduleSection) {
    const Scenario& scenario = context.scenario();
    const double error = scenario.Number(moduleSection, "ir_error", 0.0, -1.0, 1.0);
    const double spread = scenario.Number(moduleSection, "ir_spread", 0.0, 0.0, 1.0);
    std::seed_seq seeds{static_cast<unsigned>(scenario.Integer(moduleSection, "seed", 1, 0, 0xFFFFFFFF)),
                        kErrorStream};
    std::mt19937 random(seeds);
    std::uniform_real_distribution<double> deviation(-1.0, 1.0);
    // One deviation is drawn per array entry in index order, so a given seed repeats the same
    // errors; with the default spread of 0 they all equal ir_error.
    for (double& rho : m_baseError)
        rho = error + spread * deviation(random);
    // This must follow the loop, because TakeFaults copies m_baseError before it applies the
    // faults.
    TakeFaults(ReadFaults(scenario));
}

SimInputResistance::Faults SimInputResistance::ReadFaults(const Scenario& scenario) const {
    Faults faults;
    for (const std::string& section : scenario.SectionsWithPrefix("fault.")) {
        if (scenario.Text(section, "target") != "module" ||
            scenario.Text(section, "module") != m_moduleSection ||
            scenario.Text(section, "kind") != "input_resistance")
            continue;
        std::vector<SimChannel> named;
        // An incomplete fault is recorded as a problem and skipped, while the remaining sections
        // are still read.
        if (!m_map.ParseList(scenario.Text(section, "channel"), named) || named.empty() ||
            !scenario.Has(section, "ir_error")) {
            scenario.AddProblem("[" + section +
                                "] needs channel = <channels of the module> and ir_error = <fraction>");
            continue;
        }
        const double error = scenario.Number(section, "ir_error", 0.0, -1.0, 1.0);
        for (SimChannel channel : named)
            faults.emplace_back(channel, error);
    }
    return faults;
}

void SimInputResistance::TakeFaults(const Faults& faults) {
    // Starting from the base values restores channels whose fault has gone. If two faults name the
    // same channel, the later entry wins.
    m_error = m_baseError;
    for (const auto& [channel, error] : faults)
        m_error[size_t(channel.probe * SimChannelMap::kChannelsPerProbe + channel.channel)] = error;
}

std::pair<int, int> SimInputResistance::Receiver(int section, int channel) {
    // The position in the table gives both results: channel 18 stands at p = 17, so in section 1
    // it is device 1 x 2 + 1 = 3, input 0. A channel outside the table yields {-1, -1}.
    for (int p = 0; p < 2 * kReceiverInputs; ++p) {
        if (kReceiverChannels[p] == channel)
            return {section * 2 + p / kReceiverInputs, p % kReceiverInputs};
    }
    return {-1, -1};
}

int SimInputResistance::Code(SimChannel channel) const {
    // Until SetCalibration has been called the middle code applies, which makes the code term in
    // Factor zero.
    if (!m_calibration)
        return m_tarn ? kTarnMiddleCode : kOlderMiddleCode;
    if (m_tarn)
        return m_calibration->InputCode(channel).value_or(kTarnMiddleCode);
    const auto [device, input] = Receiver(channel.probe, channel.channel);
    return m_calibration->DigitalCode(device, input);
}

double SimInputResistance::Factor(SimChannel channel) const {
    const double rho = m_error[size_t(channel.probe * SimChannelMap::kChannelsPerProbe + channel.channel)];
    const double step = m_tarn ? kTarnStep : kOlderStep;
    const int middle = m_tarn ? kTarnMiddleCode : kOlderMiddleCode;
    // With rho = 0.05, code 20 on an older module gives 1 + 0.05 + 0.01 x 5 = 1.10, and code 2 on
    // Tarn gives 1 + 0.05 - 0.03 x 2 = 0.99.
    return 1.0 + rho + step * (Code(channel) - middle);
}

void SimInputResistance::Publish() const {
    std::map<int, SimMicLoad> loads;
    for (int probe = 0; probe < m_map.Probes(); ++probe) {
        const int mic = m_cabling.MicAt(probe);
        if (mic < 0 || mic >= SimWorld::kMicConnectors)
            continue;
        SimMicLoad load;
        // Entries that the loop below doesn't reach keep the neutral factor 1.
        load.fill(1.0);
        for (int channel = 0; channel < SimChannelMap::kChannelsPerProbe; ++channel)
            load[size_t(channel)] = Factor({probe, channel});
        loads[mic] = load;
    }
    // The map is passed even when it is empty, since that is how loads of unplugged cables are
    // withdrawn.
    m_context.world().PublishMicLoads(this, loads);
}

}  // namespace sim
