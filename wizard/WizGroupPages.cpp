/*
 * Works out the steps of a run from the selected procedures and builds the wizard's pages from
 * them. BuildStandInPages walks the set-up groups in enum order, skips those GroupSelected turns
 * down, and makes a pair of pages for each section GroupSections returns. The section number is
 * what ties a page to its probe, module or cable end.
 */
#include "wizard/WizGroupPages.h"

#include <algorithm>
#include <initializer_list>

#include "module/CAcqModule.h"
#include "wizard/CSetupHoldSteps.h"
#include "wizard/CWizBasePage.h"
#include "wizard/CWizData.h"
#include "wizard/CWizInstructionPage.h"
#include "wizard/CWizResultPage.h"

namespace {

bool ProbeIsOneOf(ProbeType probe, std::initializer_list<ProbeType> types) {
    return std::find(types.begin(), types.end(), probe) != types.end();
}

// Counts from 0; a count of zero or less gives an empty list, which callers rely on for a group
// without steps.
std::vector<int> Sections(int count) {
    std::vector<int> sections;
    for (int section = 0; section < count; ++section)
        sections.push_back(section);
    return sections;
}

// One step per module end (or cable branch) of the probe on the probe interface card.
std::vector<int> ProbePicSections(ProbeType probe) {
    std::vector<int> sections = {0};
    if (ProbeIsOneOf(probe,
                     {QX_32, QX_41DBL, QX_41HCD, QX_42, QX_42DBL, QX_42HCD, QX_43, LNK2X, LNK4X, AUX2X}))
        sections.push_back(1);
    // Each list here is a subset of the one before, which keeps the sections free of gaps: LNK4X
    // gets 0, 1 and 2, QX_43 gets 0 to 3, and a probe in no list gets 0 alone.
    if (ProbeIsOneOf(probe, {QX_43, QX_42DBL, QX_42HCD, LNK4X}))
        sections.push_back(2);
    if (ProbeIsOneOf(probe, {QX_43, QX_42HCD, QX_42DBL}))
        sections.push_back(3);
    return sections;
}

}  // namespace

bool GroupSelected(const CWizData& data, int setup) {
    ProcType first = ProcNone;
    ProcType last = ProcNone;
    CWizBasePage::GetProcRange(setup, first, last);
    // A range left at ProcNone fails the second test at once, so such a group counts as not
    // selected.
    for (int proc = first; proc <= last && proc < kNumProcTypes; ++proc) {
        if (data.ProcedureShown(proc) && data.ProcedureSelected(proc))
            return true;
    }
    return false;
}

std::vector<int> GroupSections(CWizData& data, int setup) {
    CAcqModule* module = data.Module();
    // Without a module the probe count is 0, so certification and gain and offset have no steps,
    // while timing in Adjustment still has its one extra step.
    const int probes = module ? module->NumProbes() : 0;
    switch (setup) {
    case SetupCertification:
    case SetupModuleProbeGO:
        return Sections(probes);
    case SetupModuleProbeTiming:
        return Sections(data.Mode() == ModeAdjustment ? probes + 1 : probes);
    case SetupSetupHold:
        return Sections(CSetupHoldSteps::NumProbeSetups(data.ProbeFlavor(), module, data.User()));
    case SetupMergedDeskew: {
        const int merged = data.NumMergeableModules();
        // With three mergeable modules a Tarn set gets sections 0 to 2 and other kinds 0 and 1.
        // With none, the count of -1 gives no steps.
        return Sections(data.InstrumentType() == InstTarn ? merged : merged - 1);
    }
    case SetupProbePIC:
        return ProbePicSections(data.ProbeFlavor());
    case SetupModuleMIC:
    case SetupRestoreDefaults:
        // One entry, not an empty list: the group still gets its pair of pages, with -1 as the
        // section.
        return {-1};
    default:
        return {};
    }
}

std::vector<std::unique_ptr<CWizBasePage>> BuildStandInPages(CWizData& data) {
    std::vector<std::unique_ptr<CWizBasePage>> pages;
    for (int setup = SetupProbePIC; setup <= SetupRestoreDefaults; ++setup) {
        if (!GroupSelected(data, setup))
            continue;
        for (int section : GroupSections(data, setup)) {
            pages.push_back(
                std::make_unique<CWizInstructionPage>(&data, static_cast<SetupType>(setup), section));
            pages.push_back(std::make_unique<CWizResultPage>(&data, setup, section));
        }
    }
    // Also reached when groups are selected but none of them has a section, so the caller always
    // receives at least one page.
    if (pages.empty())
        pages.push_back(std::make_unique<CWizResultPage>(&data, -1, -1));
    return pages;
}
