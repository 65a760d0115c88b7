#pragma once
// The deskew signals a bench module's channels can see, and what they say about a probe. The
// fixture board drives its deskew section for each probe family around the threshold stored for
// it in NVRAM entry 26 (the signal's middle); a channel sees the signal's edges only when its
// threshold lies inside the signal's swing, kHalfSwingVolts either side of the middle. A deskew
// test fixture on a Tarn module's connector drives around its own threshold (its header's).
//
// The families follow the probe models as the probes' headers name them:
//   GP          QX-21, QX-12, QX-13                    NVRAM GP deskew threshold
//   HD          QX-31, QX-32, QX-41..., QX-42..., QX-43..., QX-14 (and any other model)
//   DP          QX-33                                  NVRAM DP deskew threshold
//   DP inverted QX-51, QX-52                           the DP threshold with its sign inverted
// and the companion a customer deskew test fixture names ("DK<companion>") serves:
//   QX3X   QX-31, QX-32, QX-32+CQ
//   QX4X   QX-41, QX-41DBL, QX-41DA, QX-41DB, QX-42, QX-42CA2, QX-42EA0, QX-42DBL, QX-42DA1,
//          QX-42DA2, QX-42DB1, QX-42DB2
//   AX12XL, AXSMT   AUX1X, AUX1XL, AUX2X, AUX2X_1, AUX2X_2, AUX2XL, AUX2XL_1, AUX2XL_2, AUX-IDC
// An auxiliary fixture (AX12XL, AXSMT) drives its probe from the deskew clock alone; the others
// only once their outputs are switched on (SYST:CONF:PROB:DESK s, 1, ...).
#include <optional>
#include <string>

#include "sim/core/SimWorld.h"

namespace sim {

class SimDeskewSignal {
public:
    static constexpr double kHalfSwingVolts = 0.25;

    enum class Family { GP, HD, DP, DPInverted };
    static Family FamilyOf(const std::string& probeModel);

    // The middle of the board's deskew signal for a probe of `probeModel`, in volts on the
    // threshold scale, from the NVRAM the board publishes.
    static double BoardMiddleVolts(const SimStimulus& stimulus, const std::string& probeModel);
    // Whether a threshold lies inside the swing of a signal with this middle.
    static bool InSwing(double thresholdVolts, double middleVolts);

    // Whether a customer deskew test fixture naming `companion` serves a probe of `probeModel`.
    static bool Serves(const std::string& companion, const std::string& probeModel);
    // An auxiliary fixture: it needs no outputs switched on.
    static bool IsAuxiliary(const std::string& companion);
};

}  // namespace sim
