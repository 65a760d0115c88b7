/*
 * A table maps user and mode to a set of procedures, and the lookup returns the set of the first
 * row that matches both.
 */
#include "app/ProcedureSelectionRules.h"

namespace {

constexpr unsigned kAllModes = ModeVerification | ModeAdjustment | ModeCertification;

constexpr ProcedureSelectionRule kRules[] = {
    {UserCustomer, kAllModes, MakeProcedureSet({Deskew, SetupAndHold})},
    {UserManufacturing, ModeAdjustment,
     MakeProcedureSet({InputResistance, DigitalGainAndOffset, AnalogGainAndOffset, Deskew, Thresholds,
                       AnalogDCLevels, PulseWidth, Timebase, SetupAndHold, CertifyThresholds})},
    {UserManufacturing, ModeVerification | ModeCertification,
     MakeProcedureSet(
         {Deskew, Thresholds, AnalogDCLevels, PulseWidth, Timebase, SetupAndHold, CertifyThresholds})},
    {UserProbeVendor, kAllModes,
     MakeProcedureSet({ProbeGainAndOffset, Thresholds, AnalogMux, CertifyThresholds})},
};

}  // namespace

std::span<const ProcedureSelectionRule> ProcedureSelectionRules() {
    return kRules;
}

ProcedureSet DefaultProcedureSelection(UserType user, OperMode mode) {
    for (const ProcedureSelectionRule& rule : kRules) {
        // Both masks must match: a manufacturing user in ModeCertification passes over the
        // ModeAdjustment row and gets the next one, which lacks InputResistance and the gain and
        // offset procedures.
        if ((rule.users & user) != 0 && (rule.modes & mode) != 0)
            return rule.selected;
    }
    return 0;
}
