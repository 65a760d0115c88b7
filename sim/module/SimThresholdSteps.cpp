/*
 * Checks a threshold calibration step against what the comparator sees and keeps each channel's
 * progress between calls. Step gathers two points, at types 1 and 3, and hands them to the
 * comparator at the seventh step; Trim only forms the reply.
 */
#include "sim/module/SimThresholdSteps.h"

#include <algorithm>
#include <cmath>

#include "sim/module/SimComparator.h"

namespace sim {
namespace {

constexpr double kThresholdScale = 20.0;
constexpr long kTrimMiddle = 0x80;

}  // namespace

void SimThresholdSteps::Reset() {
    m_progress = {};
}

long SimThresholdSteps::Trim(SimChannel channel, long type) const {
    // Both errors are scaled by 1000: a gain error of 0.005 gives 5 and the reply 0x85.
    const double error = GainStep(type) ? m_comparator.GainError(channel) * 1000.0
                                        : m_comparator.OffsetError(channel) * 1000.0;
    return std::clamp(kTrimMiddle + std::lround(error), 0L, 0xFFL);
}

bool SimThresholdSteps::Step(SimChannel channel, long microvolts, long type,
                             const std::optional<SimStimulus>& stimulus, long& reply) {
    const long* found = std::find(std::begin(kTypes), std::end(kTypes), type);
    if (found == std::end(kTypes))
        return false;
    const int index = int(found - std::begin(kTypes));
    Progress& progress = Of(channel);
    const bool inOrder = index == 0 || progress.next == index;
    if (index == 0)
        progress = {};

    // What the channel sees at the module input, and what the program says it is.
    const double seen = m_comparator.Input(channel, stimulus) / kThresholdScale;
    const double sent = double(microvolts) / 1e6;
    const bool matches = std::fabs(sent - seen) <= double(kToleranceMicrovolts) / 1e6;
    if (!inOrder || m_comparator.IsStuck(channel) || !matches ||
        (Measured(type) && !m_comparator.Routed(channel, stimulus))) {
        // With next at 0 only type 1 can pass, so one failure makes the channel start over.
        progress.next = 0;
        reply = kFailed;
        return true;
    }
    if (type == 1) {
        progress.raw1 = m_comparator.RawFor(channel, seen * kThresholdScale);
        progress.input1 = sent * kThresholdScale;
    } else if (type == 3) {
        progress.raw2 = m_comparator.RawFor(channel, seen * kThresholdScale);
        progress.input2 = sent * kThresholdScale;
    }
    progress.next = index + 1;
    if (index == kSteps - 1) {
        progress.next = 0;
        // Two equal inputs give one point only, which fixes no line.
        if (!m_comparator.Correctable(channel) || progress.input1 == progress.input2) {
            reply = kFailed;
            return true;
        }
        m_comparator.StoreCorrection(channel, progress.raw1, progress.input1, progress.raw2, progress.input2);
    }
    reply = Trim(channel, type);
    return true;
}

}  // namespace sim
