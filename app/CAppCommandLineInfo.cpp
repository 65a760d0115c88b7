/*
 * Matches each command-line word against fixed tables and records it in a public field. ParseParam
 * tries ParseOption first, and a word found there does not reach the base class; the rest go on to
 * it unchanged. Words may come in any order, except that the last user type given wins. The name
 * lists are read from the same tables and constants the parser uses, so an option added to a table
 * is listed too.
 */
#include "app/CAppCommandLineInfo.h"

#include <strings.h>

#include <cstddef>
#include <iterator>

namespace {

// The fixed options in the order they are tried; each sets one field of the object.
struct FlagOption {
    const char* name;
    // A pointer to member lets one loop set whichever int the matching entry names.
    int CAppCommandLineInfo::*field;
};

constexpr FlagOption kFlagOptions[] = {
    {"Characterization", &CAppCommandLineInfo::characterization},
    {"ActivityMonitor", &CAppCommandLineInfo::activityMonitor},
    {"NoWarmupCheck", &CAppCommandLineInfo::noWarmupCheck},
    {"FastDGOAdjust", &CAppCommandLineInfo::fastDGOAdjust},
    {"AutoVerify", &CAppCommandLineInfo::autoVerify},
    {"AutoCalibrate", &CAppCommandLineInfo::autoCalibrate},
    {"AutoCertify", &CAppCommandLineInfo::autoCertify},
    {"NoWait", &CAppCommandLineInfo::noWait},
    {"NoDMMWarn", &CAppCommandLineInfo::noDMMWarn},
    {"Concise", &CAppCommandLineInfo::concise},
};

// Position = ProcType.
constexpr const char* kProcedureOptions[kNumProcTypes] = {
    "InputResistance",
    "DigitalGainAndOffsetCharacterization",
    "AnalogGainAndOffsetCharacterization",
    "DigitalGainAndOffset",
    "AnalogGainAndOffset",
    "CertifyThresholds",
    "ProbeGainAndOffset",
    "Thresholds",
    "AnalogDCLevels",
    "ThreshCharacterization",
    "AnalogCharacterization",
    "Deskew",
    "PulseWidth",
    "Timebase",
    "AnalogMux",
    "SetupAndHold",
    "MergeDeskew",
    "RestoreDefaults",
};

constexpr const char* kManufacturing = "Manufacturing";
constexpr const char* kProbeVendor = "ProbeVendor";

bool Same(const char* a, const char* b) {
    return ::strcasecmp(a, b) == 0;
}

}  // namespace

CAppCommandLineInfo::CAppCommandLineInfo()
    : userType(UserCustomer), characterization(0), activityMonitor(0), noWarmupCheck(0), fastDGOAdjust(0),
      autoVerify(0), autoCalibrate(0), autoCertify(0), noWait(0), noDMMWarn(0),
      concise(0), procedureChecks{} {}

void CAppCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL last) {
    // A null parameter goes straight to the base class, because strcasecmp must not be given one.
    if (param && ParseOption(param))
        return;
    CCommandLineInfo::ParseParam(param, flag, last);
}

bool CAppCommandLineInfo::ParseOption(const char* param) {
    if (Same(param, kManufacturing)) {
        userType = UserManufacturing;
        return true;
    }
    if (Same(param, kProbeVendor)) {
        userType = UserProbeVendor;
        return true;
    }
    for (const FlagOption& option : kFlagOptions) {
        if (Same(param, option.name)) {
            this->*option.field = 1;
            return true;
        }
    }
    // Whole words are compared, so Deskew does not also set MergeDeskew. The table position is the
    // index that gets set, 11 for Deskew, and the flags add up over several words.
    for (int proc = 0; proc < kNumProcTypes; ++proc) {
        if (Same(param, kProcedureOptions[proc])) {
            procedureChecks[proc] = 1;
            return true;
        }
    }
    return false;
}

std::vector<const char*> CAppCommandLineInfo::UserOptionNames() {
    return {kManufacturing, kProbeVendor};
}

std::vector<const char*> CAppCommandLineInfo::FlagOptionNames() {
    // The pointers lead to string literals, so they stay valid after the vector is gone.
    std::vector<const char*> names;
    for (const FlagOption& option : kFlagOptions)
        names.push_back(option.name);
    return names;
}

std::vector<const char*> CAppCommandLineInfo::ProcedureOptionNames() {
    return {std::begin(kProcedureOptions), std::end(kProcedureOptions)};
}
