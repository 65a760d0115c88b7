// The procedure selection page's tables without windows: the probe types offered for a fixture
// board, module kind, user and mode, which procedures a probe leaves out, and which procedures
// are offered at all.
#include "wizard/ProcsPageRules.h"

#include <gtest/gtest.h>

#include <string>

#include "wizard/CWizData.h"

namespace {

// Joins the names in list order with a space after each, the last included, so one string
// comparison checks content, order and duplicates together. The expected strings below therefore
// end in a space, and an empty list gives an empty string.
std::string Names(const std::vector<ProbeType>& probes) {
    std::string names;
    for (ProbeType probe : probes)
        names += std::string(CWizData::ProbeTypeToProbeName(probe).GetString()) + " ";
    return names;
}

// A probe type added in the middle of the offered list has to be added at the same place in these
// strings; appending it at the end fails.
TEST(ProcsPageRulesTest, TheProbeListFollowsTheRulesInOrder) {
    EXPECT_EQ(Names(OfferedProbeTypes(KalderTypeCal2, InstOstraM2xx, UserManufacturing, ModeVerification)),
              "QX-21 QX-31 QX-32 QX-33 QX-41HCD QX-42HCD LNK2X LNK3X LNK4X ");
    // The fifteen probes here are the widest list of the test, and the cases for ModeCertification
    // and KalderTypeNone each change just one argument of it.
    EXPECT_EQ(Names(OfferedProbeTypes(KalderTypeCal3, InstTarn, UserManufacturing, ModeAdjustment)),
              "QX-21 QX-41 QX-41DBL QX-41HCD QX-42 QX-42DBL QX-42HCD QX-43 QX-51 QX-52 LNK2X LNK3X LNK4X "
              "MFG_DESKEW_FIXT CUST_DESKEW_FIXT ");
    // The cable and head rules leave out Certification; a customer has the few customer probes.
    EXPECT_EQ(Names(OfferedProbeTypes(KalderTypeCal3, InstTarn, UserManufacturing, ModeCertification)),
              "QX-21 QX-41 QX-41DBL QX-42 QX-42DBL QX-43 QX-51 QX-52 ");
    // Only the user differs from the first case, and nine probes shrink to two.
    EXPECT_EQ(Names(OfferedProbeTypes(KalderTypeCal2, InstOstraM2xx, UserCustomer, ModeVerification)),
              "QX-31 QX-32 ");
    // Of the fifteen probes offered with KalderTypeCal3, only the two deskew fixtures remain, so
    // these two do not depend on that board while the other thirteen do.
    EXPECT_EQ(Names(OfferedProbeTypes(KalderTypeNone, InstTarn, UserManufacturing, ModeAdjustment)),
              "MFG_DESKEW_FIXT CUST_DESKEW_FIXT ");
    EXPECT_EQ(Names(OfferedProbeTypes(KalderTypeCal1, InstOstraB5x, UserProbeVendor, ModeVerification)),
              "QX-12 QX-13 ");
}

// Allowed is the default answer, so true does not mean that the probe is offered. A Customer's
// QX_21 on KalderTypeCal2 with InstOstraM2xx in Verification is allowed SetupAndHold here, yet
// OfferedProbeTypes gives that same combination only QX-31 and QX-32.
TEST(ProcsPageRulesTest, AnApplyingRuleLeavesOutWhatItDoesNotAllow) {
    // The rows are filled by position, so the fields must keep this order. Neighbouring rows often
    // differ in one field: the second and third only in kind, which turns Timebase from allowed to
    // refused.
    const struct {
        ProbeType probe;
        int proc;
        KalderType fixture;
        InstrumentType kind;
        UserType user;
        OperMode mode;
        bool allowed;
    } cases[] = {
        {QX_21, SetupAndHold, KalderTypeCal2, InstOstraM2xx, UserManufacturing, ModeVerification, false},
        {QX_21, Timebase, KalderTypeCal2, InstOstraM2xx, UserManufacturing, ModeVerification, true},
        {QX_21, Timebase, KalderTypeCal2, InstTarn, UserManufacturing, ModeVerification, false},
        {QX_43, Deskew, KalderTypeCal3, InstOstraM2xx, UserManufacturing, ModeAdjustment, false},
        {QX_41, Deskew, KalderTypeCal3, InstOstraM2xx, UserManufacturing, ModeAdjustment, true},
        {MFG_DESKEW_FIXT, Timebase, KalderTypeNone, InstTarn, UserManufacturing, ModeVerification, true},
        {MFG_DESKEW_FIXT, InputResistance, KalderTypeNone, InstTarn, UserManufacturing, ModeAdjustment,
         false},
        {MFG_DESKEW_FIXT, InputResistance, KalderTypeCal2, InstTarn, UserManufacturing, ModeAdjustment, true},
        // No rule applies: a Customer's QX-21, a probe of no rule, a QX-41 on the wrong board.
        {QX_21, SetupAndHold, KalderTypeCal2, InstOstraM2xx, UserCustomer, ModeVerification, true},
        {AUX1X, SetupAndHold, KalderTypeCal2, InstOstraM2xx, UserManufacturing, ModeVerification, true},
        {QX_41, MergeDeskew, KalderTypeCal2, InstOstraM2xx, UserManufacturing, ModeAdjustment, true},
        {QX_41, MergeDeskew, KalderTypeCal3, InstOstraM2xx, UserManufacturing, ModeAdjustment, false},
    };
    // EXPECT_EQ lets the remaining rows run after a failure, and the message helps to find the
    // failing row.
    for (const auto& c : cases)
        EXPECT_EQ(ProbeAllowsProcedure(c.probe, c.proc, c.fixture, c.kind, c.user, c.mode), c.allowed)
            << CWizData::ProbeTypeToProbeName(c.probe).GetString() << " procedure " << c.proc << " kind "
            << c.kind << " fixture " << c.fixture;
}

// ProcedureOffered takes neither probe nor fixture; what those leave out is tested through
// ProbeAllowsProcedure above.
TEST(ProcsPageRulesTest, ProceduresAreOfferedByModeKindUserAndModule) {
    const struct {
        int proc;
        // Without a module, ProbeGainAndOffset is still offered to manufacturing in Adjustment,
        // while InputResistance is not.
        bool hasModule;
        UserType user;
        OperMode mode;
        // Matters for ThreshCharacterization: in Verification 0 hides it and 1 offers it, but in
        // Adjustment even 1 does not. Thresholds stays offered beside it when this is 1.
        int characterize;
        // Can decide alone: AnalogGainAndOffset is refused for InstOstraM1x and offered for
        // InstTarn with all other fields equal.
        InstrumentType kind;
        bool offered;
    } cases[] = {
        {ProbeGainAndOffset, false, UserManufacturing, ModeAdjustment, 0, InstOstraM2xx, true},
        {InputResistance, false, UserManufacturing, ModeAdjustment, 0, InstOstraM2xx, false},
        {Deskew, true, UserCustomer, ModeAdjustment, 0, InstTarn, true},
        {InputResistance, true, UserCustomer, ModeAdjustment, 0, InstTarn, false},
        {SetupAndHold, true, UserCustomer, ModeVerification, 0, InstOstraM2xx, true},
        {ThreshCharacterization, true, UserManufacturing, ModeVerification, 0, InstOstraM2xx, false},
        {ThreshCharacterization, true, UserManufacturing, ModeVerification, 1, InstOstraM2xx, true},
        {Thresholds, true, UserManufacturing, ModeVerification, 1, InstOstraM2xx, true},
        {ThreshCharacterization, true, UserManufacturing, ModeAdjustment, 1, InstOstraM2xx, false},
        {AnalogGainAndOffset, true, UserManufacturing, ModeAdjustment, 0, InstOstraM1x, false},
        {AnalogGainAndOffset, true, UserManufacturing, ModeAdjustment, 0, InstTarn, true},
        {InputResistance, true, UserManufacturing, ModeAdjustment, 0, InstOstraB5x, false},
        {RestoreDefaults, true, UserManufacturing, ModeAdjustment, 0, InstOstraM2xx, false},
        {CertifyThresholds, true, UserProbeVendor, ModeCertification, 0, InstOstraB5x, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcedureOffered(c.proc, c.hasModule, c.user, c.mode, c.characterize, c.kind), c.offered)
            << "procedure " << c.proc << " user " << c.user << " mode " << c.mode << " kind " << c.kind;
}

}  // namespace
