/*
 * Checks the rules for procedures and fixtures by calling them directly, without a dialog or a
 * bench. Each test goes through a local table of inputs and expected results and puts the inputs
 * into the failure trace. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "app/FixtureRules.h"
#include "app/ProcedureSelectionRules.h"
#include "resources/ResourceIds.h"

namespace {

TEST(ProcedureSelectionRules, DefaultSelectionByUserAndMode) {
    struct Case {
        UserType user;
        OperMode mode;
        ProcedureSet expected;
    };
    // The seven checks also form the base of the adjustment selection, which adds three procedures
    // to them.
    const ProcedureSet manufacturingCheck = MakeProcedureSet(
        {Deskew, Thresholds, AnalogDCLevels, PulseWidth, Timebase, SetupAndHold, CertifyThresholds});
    const ProcedureSet manufacturingAdjust =
        manufacturingCheck | MakeProcedureSet({InputResistance, DigitalGainAndOffset, AnalogGainAndOffset});
    const ProcedureSet customer = MakeProcedureSet({Deskew, SetupAndHold});
    const ProcedureSet vendor =
        MakeProcedureSet({ProbeGainAndOffset, Thresholds, AnalogMux, CertifyThresholds});
    const Case cases[] = {
        {UserCustomer, ModeVerification, customer},
        {UserCustomer, ModeAdjustment, customer},
        {UserCustomer, ModeCertification, customer},
        {UserManufacturing, ModeAdjustment, manufacturingAdjust},
        {UserManufacturing, ModeVerification, manufacturingCheck},
        {UserManufacturing, ModeCertification, manufacturingCheck},
        {UserProbeVendor, ModeAdjustment, vendor},
        {UserProbeVendor, ModeCertification, vendor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "user " << c.user << " mode " << c.mode);
        EXPECT_EQ(DefaultProcedureSelection(c.user, c.mode), c.expected);
    }
    // Counting the bits guards the expected set itself: 7 + 3 procedures give 10, and two
    // procedures sharing a bit would give fewer.
    EXPECT_EQ(__builtin_popcount(manufacturingAdjust), 10);
    EXPECT_FALSE(ProcedureSetHas(manufacturingAdjust, RestoreDefaults));
    EXPECT_FALSE(ProcedureSetHas(manufacturingAdjust, ProcNone));
}

TEST(FixtureRules, BoardRevisionWarning) {
    struct Case {
        KalderType board;
        BYTE version;
        bool warn;
    };
    // The same version can be fine on one board and not on another: 0x30 passes on KalderTypeCal2
    // and warns on KalderTypeCal3, while 0x40 does the opposite. Without a board there is no
    // warning.
    const Case cases[] = {
        {KalderTypeCal1, 0x00, false}, {KalderTypeCal1, 0x8F, false}, {KalderTypeCal1, 0x10, true},
        {KalderTypeCal2, 0x20, false}, {KalderTypeCal2, 0x30, false}, {KalderTypeCal2, 0x10, true},
        {KalderTypeCal2, 0x40, true},  {KalderTypeCal3, 0x40, false}, {KalderTypeCal3, 0x30, true},
        {KalderTypeNone, 0x70, false},
    };
    for (const Case& c : cases) {
        // The cast makes the version print as a number, since a BYTE would come out as a
        // character.
        SCOPED_TRACE(testing::Message() << "board " << c.board << " version " << int(c.version));
        EXPECT_EQ(BoardRevisionUnsupported(c.board, c.version), c.warn);
    }
}

TEST(FixtureRules, ModuleFixtureTable) {
    struct Case {
        unsigned module;
        unsigned suits;  // board models that pass
        UINT message;
    };
    // The suitable boards are combined into one mask and compared as a whole, so a board too many
    // fails as well as one too few. Tarn's row also has KalderTypeNone, so it accepts an
    // unidentified board.
    const Case cases[] = {
        {kNoModuleSelected, KalderTypeCal2 | KalderTypeCal3, IDS_OSTRACAL2_OR_OSTRACAL3_REQUIRED},
        {InstOstraM2xx, KalderTypeCal2 | KalderTypeCal3, IDS_OSTRACAL2_OR_OSTRACAL3_REQUIRED},
        {InstOstraM1x, KalderTypeCal2 | KalderTypeCal3, IDS_OSTRACAL2_OR_OSTRACAL3_REQUIRED},
        {InstTarn, KalderTypeCal2 | KalderTypeCal3 | KalderTypeNone, IDS_OSTRACAL2_OR_OSTRACAL3_REQUIRED},
        {InstOstraB5x, KalderTypeCal1, IDS_OSTRACAL1_REQUIRED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "module " << c.module);
        const FixtureRequirement* row = FindFixtureRequirement(c.module);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->boards, c.suits);
        EXPECT_EQ(row->messageId, c.message);
    }
    // A module value without a row gives null, so callers have to test the result before using it.
    EXPECT_EQ(FindFixtureRequirement(0x40), nullptr);
}

}  // namespace
