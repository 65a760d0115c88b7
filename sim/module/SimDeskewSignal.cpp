/*
 * Works out where the deskew signal for a probe lies and who can use it. A model name is mapped to
 * a threshold family, the family picks one published threshold code, and that code becomes the
 * middle voltage against which the swing test compares a channel's threshold. Separate lookups
 * decide which probes a named fixture fits. Results depend on the arguments alone, and names must
 * match exactly, including case.
 */
#include "sim/module/SimDeskewSignal.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace sim {
namespace {

// The bytes of NVRAM entry 26 that hold the deskew thresholds of each family.
constexpr int kGpCode = 0;
constexpr int kHdCode = 1;
constexpr int kDpCode = 4;

bool IsOneOf(const std::string& model, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return model == name; });
}

}  // namespace

SimDeskewSignal::Family SimDeskewSignal::FamilyOf(const std::string& probeModel) {
    if (IsOneOf(probeModel, {"QX-21", "QX-12", "QX-13"}))
        return Family::GP;
    if (probeModel == "QX-33")
        return Family::DP;
    if (IsOneOf(probeModel, {"QX-51", "QX-52"}))
        return Family::DPInverted;
    return Family::HD;
}

double SimDeskewSignal::BoardMiddleVolts(const SimStimulus& stimulus, const std::string& probeModel) {
    // A code counts steps of 10 mV up from thresholdMinMv: with a minimum of -1000 mV, code 240
    // gives 1400 mV, returned as 1.4 V.
    const auto millivolts = [&](int code) {
        return double(stimulus.thresholdCodes[size_t(code)]) * 10.0 + double(stimulus.thresholdMinMv);
    };
    switch (FamilyOf(probeModel)) {
    case Family::GP:
        return millivolts(kGpCode) / 1000.0;
    case Family::DP:
        return millivolts(kDpCode) / 1000.0;
    case Family::DPInverted:
        // The sign flips after the minimum is added, so 1.4 V becomes -1.4 V; negating the code
        // alone would give another voltage.
        return -millivolts(kDpCode) / 1000.0;
    case Family::HD:
        break;
    }
    return millivolts(kHdCode) / 1000.0;
}

bool SimDeskewSignal::InSwing(double thresholdVolts, double middleVolts) {
    // The extra 1e-9 V keeps a threshold exactly on the edge inside despite rounding: 1.65 V
    // against a middle of 1.4 V still counts.
    return std::fabs(thresholdVolts - middleVolts) <= kHalfSwingVolts + 1e-9;
}

bool SimDeskewSignal::Serves(const std::string& companion, const std::string& probeModel) {
    if (companion == "QX3X")
        return IsOneOf(probeModel, {"QX-31", "QX-32", "QX-32+CQ"});
    if (companion == "QX4X")
        return IsOneOf(probeModel, {"QX-41", "QX-41DBL", "QX-41DA", "QX-41DB", "QX-42", "QX-42CA2",
                                    "QX-42EA0", "QX-42DBL", "QX-42DA1", "QX-42DA2", "QX-42DB1", "QX-42DB2"});
    if (IsAuxiliary(companion))
        return IsOneOf(probeModel, {"AUX1X", "AUX1XL", "AUX2X", "AUX2X_1", "AUX2X_2", "AUX2XL", "AUX2XL_1",
                                    "AUX2XL_2", "AUX-IDC"});
    return false;
}

bool SimDeskewSignal::IsAuxiliary(const std::string& companion) {
    return companion == "AX12XL" || companion == "AXSMT";
}

}  // namespace sim
