/*
 * Chooses which instruction texts a wizard step shows, as a list of string resource ids in order;
 * no text is loaded here. ChooseInstructionStrings picks a helper by set-up group, and the helper
 * decides from the instrument kind, probe, section, user and concise flag in the choice it is
 * given. The functions keep no state, so equal choices give equal lists. The order of tests
 * matters in several helpers, because an early return for one instrument or probe shields it from
 * the general rules below.
 */
#include "wizard/InstructionTextChoice.h"

#include "resources/ResourceIds.h"

namespace {

using Texts = std::vector<UINT>;

// Module kinds by mask: the M2xx and Tarn modules have analog outputs (K9); the B5x analyzers
// (K2); the Tarn modules (K8).
bool HasAnalogOutputs(InstrumentType kind) {
    // The kind is tested as a bit mask, so one matching bit is enough; the same holds for the two
    // tests below.
    return (kind & (InstOstraM2xx | InstTarn)) != 0;
}
bool IsB5x(InstrumentType kind) {
    return (kind & InstOstraB5x) != 0;
}
bool IsTarn(InstrumentType kind) {
    return (kind & InstTarn) != 0;
}

Texts ProbePic(const InstructionChoice& c) {
    const int s = c.section;
    switch (c.probe) {
    case QX_32:
        return {s == 0 ? IDS_INSTRUCTIONS_PIC_QX32_FIRST : IDS_INSTRUCTIONS_PIC_QX32_NEXT};
    case QX_42:
        return {s == 0 ? IDS_INSTRUCTIONS_PIC_QX42_FIRST : IDS_INSTRUCTIONS_PIC_QX42_NEXT};
    case QX_41DBL:
    case QX_42DBL:
        return {IDS_INSTRUCTIONS_PIC_DUAL};
    case QX_41HCD:
    case QX_42HCD:
        return {IDS_INSTRUCTIONS_PIC_HCD};
    case QX_43: {
        static constexpr UINT kSteps[] = {IDS_INSTRUCTIONS_PIC_QX43_1, IDS_INSTRUCTIONS_PIC_QX43_2,
                                          IDS_INSTRUCTIONS_PIC_QX43_3};
        // Sections 0, 1 and 2 take texts 1, 2 and 3. Anything else, including a section of -1,
        // takes the fourth, so the table is not read outside its bounds.
        return {s >= 0 && s < 3 ? kSteps[s] : IDS_INSTRUCTIONS_PIC_QX43_4};
    }
    case LNK2X:
        return {s == 0 ? IDS_INSTRUCTIONS_PIC_LNK2X_MASTER : IDS_INSTRUCTIONS_PIC_LNK2X_SLAVE};
    case LNK3X:
        return {IDS_INSTRUCTIONS_PIC_LNK3X};
    case LNK4X:
        if (s == 0)
            return {IDS_INSTRUCTIONS_PIC_LNK4X_MASTER};
        // Sections from 2 upwards share the second slave's text.
        return {s == 1 ? IDS_INSTRUCTIONS_PIC_LNK4X_SLAVE1 : IDS_INSTRUCTIONS_PIC_LNK4X_SLAVE2};
    default:
        return {IDS_INSTRUCTIONS_PIC};
    }
}

Texts ModuleMic(const InstructionChoice& c) {
    // Tested before the concise flag: a module without analog outputs has one text for both
    // styles.
    if (!HasAnalogOutputs(c.kind))
        return {IDS_INSTRUCTIONS_MIC_NO_ANALOG};
    return {c.concise ? IDS_INSTRUCTIONS_MIC_CONCISE : IDS_INSTRUCTIONS_MIC};
}

Texts Certification(const InstructionChoice& c) {
    if (IsB5x(c.kind))
        return {IDS_INSTRUCTIONS_GAIN_OFFSET_B5X};
    // The concise form leaves out the analog output text even on modules that have such outputs.
    if (c.concise)
        return {IDS_INSTRUCTIONS_GAIN_OFFSET_CONCISE, IDS_INSTRUCTIONS_CLICK_NEXT};
    Texts texts = {IDS_INSTRUCTIONS_CERTIFY};
    if (HasAnalogOutputs(c.kind))
        texts.push_back(IDS_INSTRUCTIONS_ANALOG_OUTPUTS);
    texts.push_back(IDS_INSTRUCTIONS_CLICK_NEXT);
    return texts;
}

// A probe whose two module-end connectors cover two sections each: the pair text on the first
// section of each pair, the single text on a last section without a partner.
UINT PairedSections(int section, int n, UINT pair, UINT single, UINT other) {
    // With four sections, 0 and 2 get the pair text and 1 and 3 the other. With three, section 2
    // has no partner and gets the single text. With two, section 0 gets the pair text and section
    // 1 the other.
    if (section == 0 || (section == 2 && n == 4))
        return pair;
    return section == 2 ? single : other;
}

UINT GainOffsetText(const InstructionChoice& c) {
    const int s = c.section;
    switch (c.probe) {
    case QX_32:
        // Section 1 gets the clock text too, but only with more than two probes: with two, section
        // 0 is the clock step and section 1 is not.
        return (s == 0 || (s == 1 && c.numProbes > 2)) ? IDS_INSTRUCTIONS_GAIN_OFFSET_QX32_CLOCK
                                                       : IDS_INSTRUCTIONS_GAIN_OFFSET_QX32_OTHER;
    case QX_42:
        if (s == 0)
            return IDS_INSTRUCTIONS_GAIN_OFFSET_QX42_FIRST;
        // Sections 1 and 3 need no new connection after 0 and 2, so they ask to leave the cables
        // as they are.
        return s == 2 ? IDS_INSTRUCTIONS_GAIN_OFFSET_QX42_NEXT : IDS_INSTRUCTIONS_LEAVE_CABLES;
    case QX_41DBL:
    case QX_41HCD:
        return PairedSections(s, c.numProbes, IDS_INSTRUCTIONS_GAIN_OFFSET_QX41DBL_PAIR,
                              IDS_INSTRUCTIONS_GAIN_OFFSET_QX41DBL_B, IDS_INSTRUCTIONS_LEAVE_CABLES);
    case QX_42DBL:
    case QX_42HCD:
        return s == 0 ? IDS_INSTRUCTIONS_GAIN_OFFSET_QX42DBL : IDS_INSTRUCTIONS_LEAVE_CABLES;
    case QX_43:
        return s == 0 ? IDS_INSTRUCTIONS_GAIN_OFFSET_QX43 : IDS_INSTRUCTIONS_LEAVE_CABLES;
    default:
        return c.concise ? IDS_INSTRUCTIONS_GAIN_OFFSET_CONCISE : IDS_INSTRUCTIONS_GAIN_OFFSET;
    }
}

Texts GainOffset(const InstructionChoice& c) {
    if (IsB5x(c.kind))
        return {IDS_INSTRUCTIONS_GAIN_OFFSET_B5X};
    Texts texts = {GainOffsetText(c)};
    // Added on the first section alone, so a run over several sections gives the analog output
    // text once.
    if (!c.concise && c.section == 0 && HasAnalogOutputs(c.kind))
        texts.push_back(IDS_INSTRUCTIONS_ANALOG_OUTPUTS);
    texts.push_back(IDS_INSTRUCTIONS_CLICK_NEXT);
    return texts;
}

// The Tarn modules' deskew fixture on one probe input.
UINT TarnFixtureText(const InstructionChoice& c) {
    // The full text is the same for all sections; just the concise form tells the first from the
    // later ones.
    if (!c.concise)
        return IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE;
    return c.section == 0 ? IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE_CONCISE
                          : IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE_CONCISE2;
}

// Deskew: one step per probe section, then (section n) the step that saves the values.
Texts TimingAdjustment(const InstructionChoice& c) {
    const int s = c.section;
    const int n = c.numProbes;
    const bool manufacturing = c.user == UserManufacturing;
    if (IsTarn(c.kind)) {
        // Sections count from 0, so with four probes steps 0 to 3 adjust and step 4 saves.
        if (s >= n)
            return {IDS_INSTRUCTIONS_TIMING_ADJ_SAVE};
        const UINT fixture =
            c.probe == MFG_DESKEW_FIXT ? TarnFixtureText(c) : IDS_INSTRUCTIONS_TIMING_TARN_CUST_FIXTURE;
        return {fixture, IDS_INSTRUCTIONS_CLICK_NEXT};
    }
    if (c.probe == QX_32) {
        if (s == 0) {
            static constexpr UINT kByWidth[] = {
                IDS_INSTRUCTIONS_TIMING_ADJ_QX32_1, IDS_INSTRUCTIONS_TIMING_ADJ_QX32_2,
                IDS_INSTRUCTIONS_TIMING_ADJ_QX32_3, IDS_INSTRUCTIONS_TIMING_ADJ_QX32_4};
            // The first step's text depends on the number of probes: three probes take entry 2,
            // the third text. A count outside 1 to 4 yields an empty list, not a read past the
            // table.
            if (n >= 1 && n <= 4)
                return {kByWidth[n - 1]};
            return {};
        }
        return {s >= n ? IDS_INSTRUCTIONS_TIMING_ADJ_SAVE : IDS_INSTRUCTIONS_TIMING_ADJ_QX32_NEXT};
    }
    // The QX-43 takes the same texts on every step, the extra one included.
    if (c.probe == QX_43)
        return {s == 0 ? IDS_INSTRUCTIONS_TIMING_QX43 : IDS_INSTRUCTIONS_LEAVE_CABLES,
                IDS_INSTRUCTIONS_CLICK_NEXT};
    if (s == 0) {
        // On the first step the manufacturing user is tested before the instrument, so a B5x gets
        // the same manufacturing text as the others; on later steps the two differ.
        if (manufacturing)
            return {IDS_INSTRUCTIONS_TIMING_ADJ_MFG_FIRST};
        return {IsB5x(c.kind) ? IDS_INSTRUCTIONS_TIMING_ADJ_B5X_FIRST : IDS_INSTRUCTIONS_TIMING_ADJ_FIRST};
    }
    if (s >= n)
        return {IDS_INSTRUCTIONS_TIMING_ADJ_SAVE};
    if (manufacturing)
        return {IsB5x(c.kind) ? IDS_INSTRUCTIONS_TIMING_ADJ_MFG_B5X_NEXT
                              : IDS_INSTRUCTIONS_TIMING_ADJ_MFG_NEXT};
    return {IsB5x(c.kind) ? IDS_INSTRUCTIONS_TIMING_ADJ_B5X_NEXT : IDS_INSTRUCTIONS_TIMING_ADJ_NEXT};
}

UINT TimingText(const InstructionChoice& c) {
    const int s = c.section;
    // Decided before the probe is looked at, so a Tarn gets a fixture text whatever the probe
    // type.
    if (IsTarn(c.kind))
        return TarnFixtureText(c);
    switch (c.probe) {
    case QX_32:
        // The same split as for gain and offset: section 1 joins the clock text with more than two
        // probes.
        return (s == 0 || (s == 1 && c.numProbes > 2)) ? IDS_INSTRUCTIONS_TIMING_QX32_CLOCK
                                                       : IDS_INSTRUCTIONS_TIMING_QX32_OTHER;
    case QX_43:
        return s == 0 ? IDS_INSTRUCTIONS_TIMING_QX43 : IDS_INSTRUCTIONS_LEAVE_CABLES;
    case QX_41DBL:
        return PairedSections(s, c.numProbes, IDS_INSTRUCTIONS_TIMING_QX41DBL_PAIR,
                              IDS_INSTRUCTIONS_TIMING_QX41DBL_B, IDS_INSTRUCTIONS_LEAVE_CABLES);
    case QX_42:
        return PairedSections(s, c.numProbes, IDS_INSTRUCTIONS_TIMING_QX42_PAIR,
                              IDS_INSTRUCTIONS_TIMING_QX42_SECOND, IDS_INSTRUCTIONS_LEAVE_CABLES);
    case QX_42DBL:
        return s == 0 ? IDS_INSTRUCTIONS_TIMING_QX42DBL : IDS_INSTRUCTIONS_LEAVE_CABLES;
    default:
        return IDS_INSTRUCTIONS_TIMING;
    }
}

// Pulse width, timebase and the analog outputs; the oscilloscope joins on the first step when the
// analog outputs are checked.
Texts TimingVerification(const InstructionChoice& c) {
    // A single text covers this instrument, without the oscilloscope or click-next additions.
    if (IsB5x(c.kind))
        return {IDS_INSTRUCTIONS_TIMING_B5X};
    Texts texts = {TimingText(c)};
    // The oscilloscope text goes between the connection text and the closing click-next text, and
    // just for section 0.
    if (c.analogMuxSelected && c.section == 0)
        texts.push_back(c.concise ? IDS_INSTRUCTIONS_SCOPE_CONCISE : IDS_INSTRUCTIONS_SCOPE);
    texts.push_back(IDS_INSTRUCTIONS_CLICK_NEXT);
    return texts;
}

Texts MergedDeskew(const InstructionChoice& c) {
    // Instruments other than the Tarn have one text for every section; on a Tarn the fixture and
    // the master or slave position select among four.
    if (!IsTarn(c.kind))
        return {IDS_INSTRUCTIONS_MERGED_DESKEW};
    const bool first = c.section == 0;
    UINT text = 0;
    if (c.probe == MFG_DESKEW_FIXT)
        text = first ? IDS_INSTRUCTIONS_MERGED_TARN_MFG_MASTER : IDS_INSTRUCTIONS_MERGED_TARN_MFG_SLAVE;
    else
        text = first ? IDS_INSTRUCTIONS_MERGED_TARN_CUST_MASTER : IDS_INSTRUCTIONS_MERGED_TARN_CUST_SLAVE;
    return {text, IDS_INSTRUCTIONS_CLICK_NEXT};
}

}  // namespace

std::vector<UINT> ChooseInstructionStrings(const InstructionChoice& choice) {
    switch (choice.setup) {
    case SetupProbePIC:
        return ProbePic(choice);
    case SetupModuleMIC:
        return ModuleMic(choice);
    case SetupCertification:
        return Certification(choice);
    case SetupModuleProbeGO:
        return GainOffset(choice);
    case SetupModuleProbeTiming:
        // Modes other than adjustment get the verification texts.
        return choice.mode == ModeAdjustment ? TimingAdjustment(choice) : TimingVerification(choice);
    case SetupMergedDeskew:
        return MergedDeskew(choice);
    case SetupRestoreDefaults:
        return {IDS_INSTRUCTIONS_RESTORE_DEFAULTS};
    default:
        // The setup and hold steps build their own text; other groups have none.
        return {};
    }
}
