// Which instruction texts a step shows, through the whole table of set-up group, section, mode,
// module kind, probe type, user and the concise option.
#include "wizard/InstructionTextChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/ResourceIds.h"

namespace {

// One row of the table: the inputs of a step and the texts it must give. Rows are built with Step,
// and with With around it where the mode, user, concise option or multiplexer matters.
struct ChoiceCase {
    const char* name;
    InstructionChoice choice;
    // The ids in the order in which they are expected, since the comparison covers order and count
    // as well as content. An empty list is a real expectation: the step gets no text from the
    // table, as for the set-up and hold group, an unknown set-up number, or a QX_32 timing
    // adjustment with 0 probes.
    std::vector<UINT> texts;
};

// Builds a step for the common case, a QX_21 on an M2xx module with four probes, so that a row
// names just what differs. Sections count from 0; rows for groups without sections pass -1. Mode,
// user, concise option and multiplexer keep the defaults of InstructionChoice, so a row that
// depends on one of them should go through With. The probe count matters together with the
// section: with the default of 4, section 4 is the extra step after the last probe in timing
// adjustment.
InstructionChoice Step(int setup, int section, ProbeType probe = QX_21, InstrumentType kind = InstOstraM2xx,
                       int numProbes = 4) {
    InstructionChoice c;
    c.setup = setup;
    c.section = section;
    c.probe = probe;
    c.kind = kind;
    c.numProbes = numProbes;
    return c;
}

// Works on a copy of the step and returns it, leaving set-up, section, probe, module kind and
// probe count as Step made them. All four remaining fields are written on each call, so an
// argument left out means customer, not concise and no multiplexer, whatever the step held before.
// In a row such as With(Step(...), kAdj), the user is therefore the customer.
InstructionChoice With(InstructionChoice c, OperMode mode, UserType user = UserCustomer, bool concise = false,
                       bool mux = false) {
    c.mode = mode;
    c.user = user;
    c.concise = concise;
    c.analogMuxSelected = mux;
    return c;
}

// Short names for the two texts that many rows add behind their main one. Where both occur, the
// analog outputs come before the closing "next" text.
constexpr UINT kNext = IDS_INSTRUCTIONS_CLICK_NEXT;
constexpr UINT kAnalog = IDS_INSTRUCTIONS_ANALOG_OUTPUTS;
// The shortened modes and users keep the rows readable. Certification has no short name here and
// is written out in its rows.
constexpr OperMode kAdj = ModeAdjustment;
constexpr OperMode kVer = ModeVerification;
constexpr UserType kMfg = UserManufacturing;
constexpr UserType kCust = UserCustomer;
constexpr UserType kVendor = UserProbeVendor;

// Rows often come in pairs that differ in one input, which shows where the choice turns. For QX_32
// gain and offset at section 1, three probes give the CLOCK text and two give the OTHER text. For
// QX_41DBL at section 2, four probes give the PAIR text, while QX_41HCD with three gives the B
// text. Analog outputs need an M2xx step here that isn't concise: in certification they still
// appear at section 1, but in gain and offset they stop after section 0.
const std::vector<ChoiceCase>& Cases() {
    // Several rows fix which condition wins when more than one applies. In Module+MIC, an M1x
    // module gets the text without analog outputs even when concise is set. In timing adjustment,
    // a manufacturing user on a B5x gets the manufacturing text at section 0, but a text of their
    // own at section 1. The saving text belongs to the section equal to the probe count, 2 of 2 on
    // Tarn and 4 of 4 on QX_32, except that QX_43 gets the leave-cables text there. Outside
    // adjustment, a B5x ignores the multiplexer and shows one text.
    static const std::vector<ChoiceCase> cases = {
        // Probe+PIC: one text per module end of the probe.
        {"pic_qx32_0", Step(SetupProbePIC, 0, QX_32), {IDS_INSTRUCTIONS_PIC_QX32_FIRST}},
        {"pic_qx32_1", Step(SetupProbePIC, 1, QX_32), {IDS_INSTRUCTIONS_PIC_QX32_NEXT}},
        {"pic_qx42_0", Step(SetupProbePIC, 0, QX_42), {IDS_INSTRUCTIONS_PIC_QX42_FIRST}},
        {"pic_qx42_1", Step(SetupProbePIC, 1, QX_42), {IDS_INSTRUCTIONS_PIC_QX42_NEXT}},
        {"pic_qx41dbl", Step(SetupProbePIC, 1, QX_41DBL), {IDS_INSTRUCTIONS_PIC_DUAL}},
        {"pic_qx42dbl_3", Step(SetupProbePIC, 3, QX_42DBL), {IDS_INSTRUCTIONS_PIC_DUAL}},
        {"pic_qx42hcd", Step(SetupProbePIC, 2, QX_42HCD), {IDS_INSTRUCTIONS_PIC_HCD}},
        {"pic_qx43_0", Step(SetupProbePIC, 0, QX_43), {IDS_INSTRUCTIONS_PIC_QX43_1}},
        {"pic_qx43_2", Step(SetupProbePIC, 2, QX_43), {IDS_INSTRUCTIONS_PIC_QX43_3}},
        {"pic_qx43_3", Step(SetupProbePIC, 3, QX_43), {IDS_INSTRUCTIONS_PIC_QX43_4}},
        {"pic_lnk2x_1", Step(SetupProbePIC, 1, LNK2X), {IDS_INSTRUCTIONS_PIC_LNK2X_SLAVE}},
        {"pic_lnk3x", Step(SetupProbePIC, 0, LNK3X), {IDS_INSTRUCTIONS_PIC_LNK3X}},
        {"pic_lnk4x_1", Step(SetupProbePIC, 1, LNK4X), {IDS_INSTRUCTIONS_PIC_LNK4X_SLAVE1}},
        {"pic_lnk4x_2", Step(SetupProbePIC, 2, LNK4X), {IDS_INSTRUCTIONS_PIC_LNK4X_SLAVE2}},
        {"pic_other", Step(SetupProbePIC, 0, QX_31), {IDS_INSTRUCTIONS_PIC}},
        // Module+MIC: the analog outputs only on modules that have them.
        {"mic_m2xx", Step(SetupModuleMIC, -1), {IDS_INSTRUCTIONS_MIC}},
        {"mic_m2xx_concise",
         With(Step(SetupModuleMIC, -1), kAdj, kMfg, true),
         {IDS_INSTRUCTIONS_MIC_CONCISE}},
        {"mic_tarn", Step(SetupModuleMIC, -1, QX_21, InstTarn), {IDS_INSTRUCTIONS_MIC}},
        {"mic_m1x_concise",
         With(Step(SetupModuleMIC, -1, QX_21, InstOstraM1x), kAdj, kMfg, true),
         {IDS_INSTRUCTIONS_MIC_NO_ANALOG}},
        {"mic_b5x", Step(SetupModuleMIC, -1, QX_12, InstOstraB5x), {IDS_INSTRUCTIONS_MIC_NO_ANALOG}},
        // Certification.
        {"cert_b5x", Step(SetupCertification, 0, QX_12, InstOstraB5x), {IDS_INSTRUCTIONS_GAIN_OFFSET_B5X}},
        {"cert_concise",
         With(Step(SetupCertification, 1), ModeCertification, kMfg, true),
         {IDS_INSTRUCTIONS_GAIN_OFFSET_CONCISE, kNext}},
        {"cert_m2xx", Step(SetupCertification, 1), {IDS_INSTRUCTIONS_CERTIFY, kAnalog, kNext}},
        {"cert_m1x", Step(SetupCertification, 0, QX_21, InstOstraM1x), {IDS_INSTRUCTIONS_CERTIFY, kNext}},
        // Module+Probe Gain and Offset: the analog outputs join on the first section only.
        {"go_b5x", Step(SetupModuleProbeGO, 0, QX_14, InstOstraB5x), {IDS_INSTRUCTIONS_GAIN_OFFSET_B5X}},
        {"go_qx32_0",
         Step(SetupModuleProbeGO, 0, QX_32),
         {IDS_INSTRUCTIONS_GAIN_OFFSET_QX32_CLOCK, kAnalog, kNext}},
        {"go_qx32_1_wide",
         Step(SetupModuleProbeGO, 1, QX_32, InstOstraM2xx, 3),
         {IDS_INSTRUCTIONS_GAIN_OFFSET_QX32_CLOCK, kNext}},
        {"go_qx32_1_narrow",
         Step(SetupModuleProbeGO, 1, QX_32, InstOstraM2xx, 2),
         {IDS_INSTRUCTIONS_GAIN_OFFSET_QX32_OTHER, kNext}},
        {"go_qx42_0",
         Step(SetupModuleProbeGO, 0, QX_42),
         {IDS_INSTRUCTIONS_GAIN_OFFSET_QX42_FIRST, kAnalog, kNext}},
        {"go_qx42_2", Step(SetupModuleProbeGO, 2, QX_42), {IDS_INSTRUCTIONS_GAIN_OFFSET_QX42_NEXT, kNext}},
        {"go_qx42_1", Step(SetupModuleProbeGO, 1, QX_42), {IDS_INSTRUCTIONS_LEAVE_CABLES, kNext}},
        {"go_qx41dbl_2_of_4",
         Step(SetupModuleProbeGO, 2, QX_41DBL),
         {IDS_INSTRUCTIONS_GAIN_OFFSET_QX41DBL_PAIR, kNext}},
        {"go_qx41dbl_3_of_4", Step(SetupModuleProbeGO, 3, QX_41DBL), {IDS_INSTRUCTIONS_LEAVE_CABLES, kNext}},
        {"go_qx41hcd_2_of_3",
         Step(SetupModuleProbeGO, 2, QX_41HCD, InstOstraM2xx, 3),
         {IDS_INSTRUCTIONS_GAIN_OFFSET_QX41DBL_B, kNext}},
        {"go_qx42hcd_0",
         Step(SetupModuleProbeGO, 0, QX_42HCD),
         {IDS_INSTRUCTIONS_GAIN_OFFSET_QX42DBL, kAnalog, kNext}},
        {"go_qx43_0_m1x",
         Step(SetupModuleProbeGO, 0, QX_43, InstOstraM1x),
         {IDS_INSTRUCTIONS_GAIN_OFFSET_QX43, kNext}},
        {"go_other_concise",
         With(Step(SetupModuleProbeGO, 0), kVer, kMfg, true),
         {IDS_INSTRUCTIONS_GAIN_OFFSET_CONCISE, kNext}},
        {"go_other_0", Step(SetupModuleProbeGO, 0), {IDS_INSTRUCTIONS_GAIN_OFFSET, kAnalog, kNext}},
        {"go_other_1", Step(SetupModuleProbeGO, 1), {IDS_INSTRUCTIONS_GAIN_OFFSET, kNext}},
        // Module+Probe Timing in Adjustment (deskew), with its extra saving step at section n.
        {"adj_tarn_mfg_concise_0",
         With(Step(SetupModuleProbeTiming, 0, MFG_DESKEW_FIXT, InstTarn, 2), kAdj, kMfg, true),
         {IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE_CONCISE, kNext}},
        {"adj_tarn_mfg_concise_1",
         With(Step(SetupModuleProbeTiming, 1, MFG_DESKEW_FIXT, InstTarn, 2), kAdj, kMfg, true),
         {IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE_CONCISE2, kNext}},
        {"adj_tarn_mfg",
         With(Step(SetupModuleProbeTiming, 1, MFG_DESKEW_FIXT, InstTarn, 2), kAdj, kMfg),
         {IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE, kNext}},
        {"adj_tarn_cust",
         With(Step(SetupModuleProbeTiming, 0, CUST_DESKEW_FIXT, InstTarn, 2), kAdj),
         {IDS_INSTRUCTIONS_TIMING_TARN_CUST_FIXTURE, kNext}},
        {"adj_tarn_save",
         With(Step(SetupModuleProbeTiming, 2, CUST_DESKEW_FIXT, InstTarn, 2), kAdj),
         {IDS_INSTRUCTIONS_TIMING_ADJ_SAVE}},
        {"adj_qx32_0_n1",
         With(Step(SetupModuleProbeTiming, 0, QX_32, InstOstraM2xx, 1), kAdj),
         {IDS_INSTRUCTIONS_TIMING_ADJ_QX32_1}},
        {"adj_qx32_0_n4",
         With(Step(SetupModuleProbeTiming, 0, QX_32), kAdj),
         {IDS_INSTRUCTIONS_TIMING_ADJ_QX32_4}},
        {"adj_qx32_0_n0", With(Step(SetupModuleProbeTiming, 0, QX_32, InstOstraM2xx, 0), kAdj), {}},
        {"adj_qx32_1",
         With(Step(SetupModuleProbeTiming, 1, QX_32), kAdj),
         {IDS_INSTRUCTIONS_TIMING_ADJ_QX32_NEXT}},
        {"adj_qx32_save",
         With(Step(SetupModuleProbeTiming, 4, QX_32), kAdj),
         {IDS_INSTRUCTIONS_TIMING_ADJ_SAVE}},
        {"adj_qx43_0",
         With(Step(SetupModuleProbeTiming, 0, QX_43), kAdj),
         {IDS_INSTRUCTIONS_TIMING_QX43, kNext}},
        {"adj_qx43_extra",
         With(Step(SetupModuleProbeTiming, 4, QX_43), kAdj),
         {IDS_INSTRUCTIONS_LEAVE_CABLES, kNext}},
        {"adj_first_mfg",
         With(Step(SetupModuleProbeTiming, 0, QX_12, InstOstraB5x), kAdj, kMfg),
         {IDS_INSTRUCTIONS_TIMING_ADJ_MFG_FIRST}},
        {"adj_first_b5x",
         With(Step(SetupModuleProbeTiming, 0, QX_12, InstOstraB5x), kAdj, kVendor),
         {IDS_INSTRUCTIONS_TIMING_ADJ_B5X_FIRST}},
        {"adj_first", With(Step(SetupModuleProbeTiming, 0), kAdj), {IDS_INSTRUCTIONS_TIMING_ADJ_FIRST}},
        {"adj_save", With(Step(SetupModuleProbeTiming, 4), kAdj, kMfg), {IDS_INSTRUCTIONS_TIMING_ADJ_SAVE}},
        {"adj_next_mfg_b5x",
         With(Step(SetupModuleProbeTiming, 1, QX_12, InstOstraB5x), kAdj, kMfg),
         {IDS_INSTRUCTIONS_TIMING_ADJ_MFG_B5X_NEXT}},
        {"adj_next_mfg",
         With(Step(SetupModuleProbeTiming, 1), kAdj, kMfg),
         {IDS_INSTRUCTIONS_TIMING_ADJ_MFG_NEXT}},
        {"adj_next_b5x",
         With(Step(SetupModuleProbeTiming, 1, QX_12, InstOstraB5x), kAdj, kVendor),
         {IDS_INSTRUCTIONS_TIMING_ADJ_B5X_NEXT}},
        {"adj_next", With(Step(SetupModuleProbeTiming, 3), kAdj, kCust), {IDS_INSTRUCTIONS_TIMING_ADJ_NEXT}},
        // Module+Probe Timing in the other modes; the oscilloscope joins on the first section.
        {"ver_b5x",
         With(Step(SetupModuleProbeTiming, 0, QX_12, InstOstraB5x), kVer, kMfg, false, true),
         {IDS_INSTRUCTIONS_TIMING_B5X}},
        {"ver_tarn_concise_mux",
         With(Step(SetupModuleProbeTiming, 0, MFG_DESKEW_FIXT, InstTarn, 2), kVer, kMfg, true, true),
         {IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE_CONCISE, IDS_INSTRUCTIONS_SCOPE_CONCISE, kNext}},
        {"ver_tarn_1",
         With(Step(SetupModuleProbeTiming, 1, CUST_DESKEW_FIXT, InstTarn, 2), kVer),
         {IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE, kNext}},
        {"ver_qx32_0",
         With(Step(SetupModuleProbeTiming, 0, QX_32), kVer),
         {IDS_INSTRUCTIONS_TIMING_QX32_CLOCK, kNext}},
        {"ver_qx32_1_wide",
         With(Step(SetupModuleProbeTiming, 1, QX_32, InstOstraM2xx, 3), kVer),
         {IDS_INSTRUCTIONS_TIMING_QX32_CLOCK, kNext}},
        {"ver_qx32_1_narrow",
         With(Step(SetupModuleProbeTiming, 1, QX_32, InstOstraM2xx, 2), kVer),
         {IDS_INSTRUCTIONS_TIMING_QX32_OTHER, kNext}},
        {"ver_qx43_0_mux",
         With(Step(SetupModuleProbeTiming, 0, QX_43), kVer, kCust, false, true),
         {IDS_INSTRUCTIONS_TIMING_QX43, IDS_INSTRUCTIONS_SCOPE, kNext}},
        {"ver_qx41dbl_2_of_4",
         With(Step(SetupModuleProbeTiming, 2, QX_41DBL), kVer),
         {IDS_INSTRUCTIONS_TIMING_QX41DBL_PAIR, kNext}},
        {"ver_qx41dbl_2_of_3",
         With(Step(SetupModuleProbeTiming, 2, QX_41DBL, InstOstraM2xx, 3), kVer),
         {IDS_INSTRUCTIONS_TIMING_QX41DBL_B, kNext}},
        {"ver_qx42_0",
         With(Step(SetupModuleProbeTiming, 0, QX_42), kVer),
         {IDS_INSTRUCTIONS_TIMING_QX42_PAIR, kNext}},
        {"ver_qx42_2_of_3",
         With(Step(SetupModuleProbeTiming, 2, QX_42, InstOstraM2xx, 3), kVer),
         {IDS_INSTRUCTIONS_TIMING_QX42_SECOND, kNext}},
        {"ver_qx42_1",
         With(Step(SetupModuleProbeTiming, 1, QX_42), kVer),
         {IDS_INSTRUCTIONS_LEAVE_CABLES, kNext}},
        {"ver_qx42dbl_0",
         With(Step(SetupModuleProbeTiming, 0, QX_42DBL), kVer),
         {IDS_INSTRUCTIONS_TIMING_QX42DBL, kNext}},
        {"ver_other_0_mux",
         With(Step(SetupModuleProbeTiming, 0), ModeCertification, kCust, false, true),
         {IDS_INSTRUCTIONS_TIMING, IDS_INSTRUCTIONS_SCOPE, kNext}},
        {"ver_other_1_mux",
         With(Step(SetupModuleProbeTiming, 1), kVer, kCust, false, true),
         {IDS_INSTRUCTIONS_TIMING, kNext}},
        // Merged deskew.
        {"merged_tarn_mfg_0",
         Step(SetupMergedDeskew, 0, MFG_DESKEW_FIXT, InstTarn, 2),
         {IDS_INSTRUCTIONS_MERGED_TARN_MFG_MASTER, kNext}},
        {"merged_tarn_mfg_1",
         Step(SetupMergedDeskew, 1, MFG_DESKEW_FIXT, InstTarn, 2),
         {IDS_INSTRUCTIONS_MERGED_TARN_MFG_SLAVE, kNext}},
        {"merged_tarn_cust_0",
         Step(SetupMergedDeskew, 0, CUST_DESKEW_FIXT, InstTarn, 2),
         {IDS_INSTRUCTIONS_MERGED_TARN_CUST_MASTER, kNext}},
        {"merged_tarn_probe_1",
         Step(SetupMergedDeskew, 1, QX_41, InstTarn, 2),
         {IDS_INSTRUCTIONS_MERGED_TARN_CUST_SLAVE, kNext}},
        {"merged_m2xx", Step(SetupMergedDeskew, 0, QX_41), {IDS_INSTRUCTIONS_MERGED_DESKEW}},
        // The rest.
        {"restore",
         Step(SetupRestoreDefaults, -1, CUST_DESKEW_FIXT, InstTarn, 2),
         {IDS_INSTRUCTIONS_RESTORE_DEFAULTS}},
        {"setup_hold_builds_its_own", Step(SetupSetupHold, 0, QX_31), {}},
        {"unknown_setup", Step(8, 0), {}},
    };
    // The table is built on the first call and lives until the program ends, so the returned
    // reference and the names in it stay valid for the caller.
    return cases;
}

// The rows are chosen at the turning points and don't cover each combination: QX_43 in Probe+PIC
// has rows for sections 0, 2 and 3, for example, but not for 1. When a new probe type, module kind
// or section rule is added to the choice, it is tested here only once a row for it exists. A row
// needs a name of its own, because the name is what tells a failing case from its neighbours.
TEST(InstructionTextChoiceTest, TheTableOfSetUpsProbesAndSections) {
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports each
    // failing row by name. The choice depends on nothing but the row's own values, and rows can be
    // added or moved freely. A missing "next" text fails just like a wrong main text, because
    // whole lists are compared.
    for (const ChoiceCase& c : Cases())
        EXPECT_EQ(ChooseInstructionStrings(c.choice), c.texts) << c.name;
}

}  // namespace
