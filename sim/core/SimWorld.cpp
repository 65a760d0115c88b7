/*
 * Turns the fixture board's outputs into the voltages its instruments read. The board is asked
 * through a stored callback each time; what is kept here is who holds each MIC and how its
 * channels load the stimulus. A module-input reading joins the two: routing word to channel,
 * channel to load factor, factor times paddle voltage.
 */
#include "sim/core/SimWorld.h"

namespace sim {
namespace {

// The fixture's MIC routing by probe channel 0 to 39: which of a connector's five enable bits a
// channel uses, and its select code.
constexpr int kMicEnableBit[40] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 4, 4, 4, 4,
    4, 4, 4, 4, 3, 3, 3, 3, 3, 2, 3, 2, 2, 2, 3, 3, 1, 2, 2, 2,
};
// Taken with kMicEnableBit, all 40 pairs of enable bit and select code differ, so a pair names
// exactly one channel. An edit to either table must keep that.
constexpr int kMicSelect[40] = {
    0, 1, 4, 5, 2, 3, 6, 7, 0, 5, 4, 2, 6, 7, 3, 0, 7, 6, 3, 2,
    5, 4, 1, 0, 3, 2, 6, 5, 4, 7, 0, 3, 6, 4, 7, 1, 1, 1, 5, 2,
};

constexpr double kDacZeroVolts = -5.0;
constexpr double kDacStepVolts = 2442e-6;
constexpr double kPaddleDivider = 20.0;

}  // namespace

void SimWorld::SetStimulusSource(StimulusSource source) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_source = std::move(source);
}

std::optional<SimStimulus> SimWorld::Stimulus() const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_source)
        return std::nullopt;
    // The source runs with m_lock held, so it must not call a method here that takes the lock.
    return m_source();
}

double SimWorld::DacVolts(uint16_t code) {
    // Bits above the low twelve are dropped. Code 2048 gives -5 + 2048 x 0.002442 = 0.001216 V.
    return kDacZeroVolts + double(code & 0xFFF) * kDacStepVolts;
}

double SimWorld::PaddleVolts(const SimStimulus& stimulus) {
    return DacVolts(stimulus.dac[0]) / kPaddleDivider;
}

double SimWorld::MeterVolts() const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_source)
        return 0.0;
    const SimStimulus stimulus = m_source();
    switch (stimulus.dmmMux & 7u) {
    case kDmmMuxModuleInput:
        break;
    case kDmmMuxProbeInput:
        return DacVolts(stimulus.dac[1]);
    default:
        return 0.0;
    }
    if (stimulus.picVolts)
        return *stimulus.picVolts;
    const std::vector<SimMicChannel> routed = MicChannels(stimulus.routing);
    const double factor = routed.empty() ? 1.0 : LoadFactorLocked(routed[0].mic, routed[0].channel);
    return PaddleVolts(stimulus) * factor;
}

void SimWorld::PublishMicLoads(const void* owner, const std::map<int, SimMicLoad>& loads) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (int mic = 0; mic < kMicConnectors; ++mic) {
        MicHolder& holder = m_mics[size_t(mic)];
        // A MIC absent from `loads` is cleared only while this owner still holds it, so a module's
        // late update cannot wipe the module that took the cable over.
        auto found = loads.find(mic);
        if (found != loads.end())
            holder = {owner, found->second};
        else if (holder.owner == owner)
            holder = {};
    }
}

double SimWorld::LoadFactor(int mic, int channel) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return LoadFactorLocked(mic, channel);
}

double SimWorld::LoadFactorLocked(int mic, int channel) const {
    if (mic < 0 || mic >= kMicConnectors || channel < 0 || channel >= 40)
        return 1.0;
    const MicHolder& holder = m_mics[size_t(mic)];
    return holder.owner ? holder.load[size_t(channel)] : 1.0;
}

bool SimWorld::ReferenceClockRuns(const SimStimulus& stimulus) {
    return (stimulus.control & kControlClockEnable) && stimulus.routing == 0;
}

// Example: 0x400080 has bit 7 and select code 4, so MIC 7 / 5 = 1, enable 7 % 5 = 2, channel 33.
std::vector<SimMicChannel> SimWorld::MicChannels(uint32_t routing) {
    std::vector<SimMicChannel> selected;
    const int select = int((routing >> 20) & 7u);
    for (int bit = 0; bit < 20; ++bit) {
        if (!(routing & (1u << bit)))
            continue;
        const int mic = bit / 5;
        const int enable = bit % 5;
        for (int channel = 0; channel < 40; ++channel) {
            if (kMicEnableBit[channel] == enable && kMicSelect[channel] == select)
                selected.push_back({mic, channel});
        }
    }
    return selected;
}

}  // namespace sim
