/*
 * Decides which probe types and procedures the wizard offers, from two constant tables searched
 * with bit masks. ProcedureOffered judges a procedure by module, user, mode and kind, while
 * OfferedProbeTypes and ProbeAllowsProcedure judge by the probe rules; neither side calls the
 * other, so a caller that needs both answers has to ask both. Procedure numbers serve as table
 * indexes and as bit positions, so the order of the property table, the check box ids and the sets
 * must agree.
 */
#include "wizard/ProcsPageRules.h"

#include <cstddef>
#include <initializer_list>

#include "resources/dialogs/WizardProcsPage.h"

namespace {

// Packs procedure numbers into a mask, one bit each: Procs({0, 2}) gives 1 | 4 = 5. Numbers must
// lie between 0 and 31 to fit the 32-bit shift.
constexpr uint32_t Procs(std::initializer_list<int> procs) {
    uint32_t bits = 0;
    for (int proc : procs)
        bits |= uint32_t{1} << proc;
    return bits;
}

// modes, kinds, multimeter, oscilloscope (the check boxes are in the page's template)
constexpr ProcedureProperty kProcedureProperties[kNumProcTypes] = {
    {3, 13, true, false},   // InputResistance
    {8, 13, true, false},   // DigitalGainAndOffsetCharacterization
    {8, 9, true, false},    // AnalogGainAndOffsetCharacterization
    {3, 13, true, false},   // DigitalGainAndOffset
    {3, 9, true, false},    // AnalogGainAndOffset
    {4, 15, true, false},   // CertifyThresholds
    {3, 13, true, false},   // ProbeGainAndOffset
    {1, 15, true, false},   // Thresholds
    {1, 9, true, false},    // AnalogDCLevels
    {8, 15, true, false},   // ThreshCharacterization
    {8, 9, true, false},    // AnalogCharacterization
    {2, 15, false, false},  // Deskew
    {1, 15, false, false},  // PulseWidth
    {1, 15, false, false},  // Timebase
    {1, 9, false, true},    // AnalogMux
    {1, 15, false, false},  // SetupAndHold
    {2, 8, false, false},   // MergeDeskew
    {2, 8, false, false},   // RestoreDefaults
};

// The procedure sets the rules share.
constexpr uint32_t kProbeGo = Procs({5, 6, 7, 9, 10, 11, 12, 13});
// Leaves out 11 to 16, that is, from Deskew to MergeDeskew in the table above.
constexpr uint32_t kTarnProbe = Procs({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17});
// Besides SetupAndHold (15) this also leaves out RestoreDefaults (17).
constexpr uint32_t kAllButSetupHold = Procs({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16});
constexpr uint32_t kAllButRestore = Procs({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
// Besides MergeDeskew (16) this also leaves out RestoreDefaults (17).
constexpr uint32_t kAllButMergedDeskew = Procs({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
// Leaves out 11, 15, 16 and 17, so setup and hold and the restore are missing along with both
// deskews.
constexpr uint32_t kNoDeskew = Procs({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14});
constexpr uint32_t kMicAndPic = Procs({0, 1, 2, 3, 4, 6, 17});

// probe, fixtures, kinds, users, modes, allowed
const std::vector<ProbeRule> kProbeRules = {
    {QX_12, 1, 2, 7, 7, kProbeGo},
    {QX_13, 1, 2, 7, 7, kProbeGo},
    {QX_14, 2, 2, 7, 7, kProbeGo | Procs({15})},
    {QX_21, 6, 5, 6, 7, kAllButSetupHold},
    {QX_21, 6, 8, 6, 7, kTarnProbe},
    {QX_31, 2, 5, 7, 7, kAllButRestore},
    {QX_31, 2, 8, 7, 7, kTarnProbe},
    {QX_32, 2, 5, 7, 7, kAllButRestore},
    {QX_32, 2, 8, 7, 7, kTarnProbe},
    {QX_33, 2, 5, 6, 7, kAllButSetupHold},
    {QX_33, 2, 8, 6, 7, kTarnProbe},
    {QX_41, 4, 5, 6, 7, kAllButMergedDeskew},
    {QX_41, 4, 8, 6, 7, kTarnProbe},
    {QX_41DBL, 4, 5, 6, 7, kNoDeskew},
    {QX_41DBL, 4, 8, 6, 7, kTarnProbe},
    {QX_41HCD, 6, 13, 6, 3, kMicAndPic},
    {QX_42, 4, 5, 6, 7, kNoDeskew},
    {QX_42, 4, 8, 6, 7, kTarnProbe},
    {QX_42DBL, 4, 5, 6, 7, kNoDeskew},
    {QX_42DBL, 4, 8, 6, 7, kTarnProbe},
    {QX_42HCD, 6, 13, 6, 3, kMicAndPic},
    {QX_43, 4, 5, 6, 7, kNoDeskew},
    {QX_43, 4, 8, 6, 7, kTarnProbe},
    {QX_51, 4, 5, 6, 7, kNoDeskew},
    {QX_51, 4, 8, 6, 7, kTarnProbe},
    {QX_52, 4, 5, 6, 7, kNoDeskew},
    {QX_52, 4, 8, 6, 7, kTarnProbe},
    {LNK2X, 6, 13, 6, 3, kMicAndPic},
    {LNK3X, 6, 13, 6, 3, kMicAndPic},
    {LNK4X, 6, 13, 6, 3, kMicAndPic},
    {MFG_DESKEW_FIXT, 6, 8, 6, 3, Procs({0, 1, 2, 3, 4, 11, 12, 13, 14, 15, 16, 17})},
    {MFG_DESKEW_FIXT, 8, 8, 6, 3, Procs({11, 12, 13, 14, 15, 16, 17})},
    {CUST_DESKEW_FIXT, 6, 8, 7, 3, Procs({0, 1, 2, 3, 4, 11, 15, 16, 17})},
    {CUST_DESKEW_FIXT, 8, 8, 7, 3, Procs({11, 15, 16, 17})},
};

// Upper limit on the list OfferedProbeTypes returns; matches beyond it are dropped in table order.
constexpr size_t kMaxOfferedProbes = 25;

bool IsCustomerProcedure(int proc) {
    return proc == Deskew || proc == SetupAndHold || proc == MergeDeskew || proc == RestoreDefaults;
}

}  // namespace

// The index isn't checked: proc must be from 0 to kNumProcTypes - 1.
const ProcedureProperty& ProcedurePropertyOf(int proc) {
    return kProcedureProperties[proc];
}

int GroupHeadingId(int setup) {
    return ostra::kGroupHeadingIds[setup];
}

int ProcedureCheckBoxId(int proc) {
    return ostra::kProcedureCheckBoxIds[proc];
}

const std::vector<ProbeRule>& ProbeRules() {
    return kProbeRules;
}

// The characterize flag counts in verification mode only, where it adds a bit to the mask; other
// modes pass through unchanged. ProcedureOffered uses this wider mask, whereas the probe rules are
// tested against the plain mode.
unsigned ModeBits(OperMode mode, int characterize) {
    if (mode == ModeVerification && characterize)
        return ModeVerification | kModeCharacterization;
    return mode;
}

// Each rule field is a mask that must share a bit with its argument: fixtures 6 is 2 | 4 and so
// matches fixture 2 or 4, but not 1 or 8.
bool ProbeRuleApplies(const ProbeRule& rule, KalderType fixture, InstrumentType kind, UserType user,
                      OperMode mode) {
    return (rule.fixtures & fixture) && (rule.kinds & kind) && (rule.users & user) && (rule.modes & mode);
}

// The result follows table order. Rows for the same probe differ in kinds (5 and 8) or fixtures (6
// and 8) without sharing a bit, so a single fixture and a single kind don't list a probe twice. A
// new row should keep to this.
std::vector<ProbeType> OfferedProbeTypes(KalderType fixture, InstrumentType kind, UserType user,
                                         OperMode mode) {
    std::vector<ProbeType> offered;
    for (const ProbeRule& rule : kProbeRules) {
        if (offered.size() < kMaxOfferedProbes && ProbeRuleApplies(rule, fixture, kind, user, mode))
            offered.push_back(rule.probe);
    }
    return offered;
}

// Rules can only forbid: a procedure is refused when a matching rule lacks its bit, and a probe
// with no matching rule allows everything. For QX_42 with fixture 4, kind 1, user 2 and mode 1,
// procedure 11 is refused because kNoDeskew lacks bit 11.
bool ProbeAllowsProcedure(ProbeType probe, int proc, KalderType fixture, InstrumentType kind, UserType user,
                          OperMode mode) {
    for (const ProbeRule& rule : kProbeRules) {
        if (rule.probe == probe && ProbeRuleApplies(rule, fixture, kind, user, mode) &&
            !(rule.allowed & (uint32_t{1} << proc)))
            return false;
    }
    return true;
}

bool ProcedureOffered(int proc, bool hasModule, UserType user, OperMode mode, int characterize,
                      InstrumentType kind) {
    // Without a module ProbeGainAndOffset alone gets past this test. It isn't a customer
    // procedure, so a customer without a module is offered nothing.
    if (!hasModule && proc != ProbeGainAndOffset)
        return false;
    if (user == UserCustomer && !IsCustomerProcedure(proc))
        return false;
    const ProcedureProperty& property = kProcedureProperties[proc];
    return (property.modes & ModeBits(mode, characterize)) && (property.kinds & kind);
}
