#pragma once
// The older generations' threshold calibration, which the module carries out itself, one step per
// "CAL:EXT:CHAN:THRESHOLD? m, c, uV, type" (section m, channel c, the module input the program
// measured in µV, the step's type). A channel takes seven steps, of the types 1, 5, 3, 7, 6, 4, 8
// in this order; type 1 always starts it over. On types 1, 5 and 3 the fixture routes the
// stimulus to the channel and the program sends the node it measured there; on the others it
// sends 0 with nothing routed.
//
// A step passes when it follows the channel's step before it and the µV sent is what the channel
// sees within ±0.5 mV (on types 1, 5 and 3 the channel must be the one routed); a stuck channel
// fails every step. At types 1 and 3 the module searches the raw setting at which the channel
// trips with what it sees, and keeps it with the input the program sent. After the seventh step
// it stores the two points as the channel's correction (SimComparator::StoreCorrection: the raw
// settings with the inputs at which they trip, so an error in the program's measurement becomes a
// threshold error); a channel beyond the correction range (SimComparator.h) fails the seventh
// step and keeps what it had. *RST drops the steps under way; a stored correction stays.
//
// The reply: 32768 (bit 15) for a failed step; otherwise the trim the step found, a free choice of
// the bench: 0x80 plus the gain error in 0.1 % on the gain steps (types 1, 5, 3, 7), 0x80 plus
// the offset in mV on the offset steps (6, 4, 8), held to 0..0xFF.
#include <array>
#include <optional>

#include "sim/core/SimWorld.h"
#include "sim/module/SimChannelMap.h"

namespace sim {

class SimComparator;

class SimThresholdSteps {
public:
    static constexpr long kFailed = 0x8000;
    static constexpr long kToleranceMicrovolts = 500;
    static constexpr int kSteps = 7;
    static constexpr long kTypes[kSteps] = {1, 5, 3, 7, 6, 4, 8};

    explicit SimThresholdSteps(SimComparator& comparator) : m_comparator(comparator) {}

    // One step on a channel with the stimulus as it is now: the reply. False for a type that is
    // none of the seven.
    bool Step(SimChannel channel, long microvolts, long type, const std::optional<SimStimulus>& stimulus,
              long& reply);
    // *RST.
    void Reset();

private:
    struct Progress {
        int next = 0;  // the index in kTypes the channel's next step must have
        double raw1 = 0, input1 = 0, raw2 = 0, input2 = 0;
    };
    static bool Measured(long type) { return type == 1 || type == 5 || type == 3; }
    static bool GainStep(long type) { return type == 1 || type == 5 || type == 3 || type == 7; }
    long Trim(SimChannel channel, long type) const;
    Progress& Of(SimChannel channel) {
        return m_progress[size_t(channel.probe * SimChannelMap::kChannelsPerProbe + channel.channel)];
    }

    SimComparator& m_comparator;
    std::array<Progress, SimChannelMap::kMaxProbes * SimChannelMap::kChannelsPerProbe> m_progress{};
};

}  // namespace sim
