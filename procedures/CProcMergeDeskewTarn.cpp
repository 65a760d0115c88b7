// The merged deskew of the Tarn generation: each step measures one module of the set (the
// master first) on a deskew test fixture, the last one stores every module's delay to the
// master.
#include <cstdlib>
#include <limits>
#include <vector>

#include "app/core/GblAppSwError.h"
#include "app/core/GblHelpers.h"
#include "module/CAcqModule.h"
#include "platform/os/Clock.h"
#include "procedures/CProcDeskew.h"
#include "procedures/CProcMergeDeskew.h"
#include "resources/ResourceIds.h"
#include "wizard/CWizData.h"
#include "wizard/CWizResultPage.h"

// Integer division truncates towards zero and the remainder takes the sum's sign, so twice its
// magnitude decides whether to move one further from zero. With count 10, a sum of -25 gives -2
// remainder -5 and becomes -3, while 24 stays 2. A count of zero or less returns 0 instead of
// dividing.
int64_t CProcMergeDeskew::RoundedMean(int64_t sum, int count) {
    if (count <= 0)
        return 0;
    int64_t mean = sum / count;
    const int64_t remainder = sum % count;
    if (2 * std::llabs(remainder) >= count)
        mean += sum < 0 ? -1 : 1;
    return mean;
}

// Runs one step of the pass: check the set, measure this step's module, store the delays on the
// last step, then take the group out of the measurement. The modules and their order must stay the
// same between steps, because the cache is indexed by merge position.
StatusType CProcMergeDeskew::LaunchTarnProcedure() {
    CWizData& data = WizData();
    if (data.Mode() != ModeAdjustment)
        return StatusError;
    const int step = SectionIdx();
    MergeDeskewCache& cache = Cache();
    // A pass starts clean, whatever fails before the fixture is found; and every step starts
    // without the pass of an earlier run of it (a looping results page repeats its step).
    if (step == 0) {
        InitCache();
        if (RefuseOversizedSet())
            return StatusFail;
    }
    // The bound keeps a step beyond the merge positions from writing past the array;
    // RunTarnMergeDeskew turns such a step down with StatusError.
    if (step >= 0 && step < MergeDeskewCache::kPositions)
        cache.passed[size_t(step)] = false;

    // Each module must hold the deskew the fixture in use goes with.
    const ProbeType probe = data.ProbeFlavor();
    bool deskewMissing = false;
    // The loop goes on after a mismatch, so one run names every module that does not suit the
    // fixture. Probe types other than the two fixtures pass without a message.
    for (int i = GroupSize() - 1; i >= 0; --i) {
        CAcqModule* module = Group(i);
        const bool customer = module->CustomerDeskewPresent() != 0;
        CString text;
        if (!customer && probe == CUST_DESKEW_FIXT)
            text.Format(GBL_LOAD_STRING(IDS_MD_NEEDS_CUST_DESKEW), Slots(module).GetString());
        else if (customer && probe == MFG_DESKEW_FIXT)
            text.Format(GBL_LOAD_STRING(IDS_MD_NEEDS_MFG_DESKEW), Slots(module).GetString());
        else
            continue;
        m_pResultsPage->AddScrollMessage(text);
        deskewMissing = true;
    }
    if (deskewMissing) {
        // The flag outlives this step: later steps stop at the check below until a new step 0
        // clears it.
        data.MergeDeskewDisabled(1);
        return StatusNotRun;
    }
    // The flag is cleared only here, after the size and deskew checks, so a refused set cannot
    // start a pass.
    if (step == 0) {
        data.MergeDeskewDisabled(0);
        ResetAllModules();
    }
    if (data.MergeDeskewDisabled())
        return StatusNotRun;

    StatusType result = RunTarnMergeDeskew();
    // A StatusFail leaves this flag false without disabling the pass. The remaining modules can
    // still be measured, but the last step then refuses to save.
    if (result == StatusPass)
        cache.passed[size_t(step)] = true;
    if (result != StatusPass && result != StatusFail)
        data.MergeDeskewDisabled(1);
    // On the last step the outcome of the save replaces that of the measurement. In a set of three
    // this happens on step 2; if that step's measurement failed, its flag is still false, so the
    // save fails too.
    if (!data.MergeDeskewDisabled() && step >= GroupSize() - 1)
        result = SaveAllTarnModuleDelays() ? StatusPass : StatusFail;

    // Every outcome of RunTarnMergeDeskew comes through here, so an early return in there needs no
    // clean-up of its own. Stopping and unpreparing reverse the order in which the step prepared
    // and started the modules.
    StartTarnModulesForMergeDeskew(false);
    PrepareTarnModulesForMergeDeskew(false);
    Group(0)->SetDeskewClock(FALSE);
    ResetAllModules();
    return result;
}

// Step k: module k's channels against the master's deskew clock, on probe section 0.
StatusType CProcMergeDeskew::RunTarnMergeDeskew() {
    CWizResultPage& page = *m_pResultsPage;
    CWizData& data = WizData();
    const int step = SectionIdx();
    CAcqModule* master = Group(0);
    CAcqModule* module = Group(step);
    if (!master || !module || step >= MergeDeskewCache::kPositions)
        return StatusError;
    MergeDeskewCache& cache = Cache();

    // The customer's fixture stays on the master; the probe moves from module to module.
    ProbeType probe = data.ProbeFlavor();
    CAcqModule* fixtureModule = module;
    CString headerName;
    if (probe == CUST_DESKEW_FIXT) {
        // Here the signal comes from the master, while the probe under test is on the module. The
        // module's own header therefore supplies the real probe type, which replaces the fixture
        // type before the channels are chosen.
        fixtureModule = master;
        AcqProbeHeader header;
        if (module->GetProbeHeader(0, header) != AcqPhdrOk) {
            CString text;
            text.Format(GBL_LOAD_STRING(IDS_PROC_NO_PROBE_ON_SECTION), module->ProbeName(0).GetString());
            PassFailMessage(text, false);
            return StatusFail;
        }
        probe = static_cast<ProbeType>(CWizData::ProbeNameToFlavor(header.probeModel));
        headerName = header.probeModel;
    }
    const int fixtureSection = LocateTestFixture(fixtureModule, module);
    if (fixtureSection < 0)
        return StatusFail;
    page.SetProgressDlgMessage(m_ProcName);
    page.SetProgressDlgPercent(0);

    // Group preparation is done once, on the master's step; later steps build on it. Clearing the
    // cache again loses nothing, since the caller sets this step's passed flag only after the
    // return.
    if (step == 0) {
        InitCache();
        ResetAllModules();
        if (!ConfigureTarnForWelding())
            return StatusError;
        ResetAllModules();
        ClearAllModuleDeskews();
        // Start value for the running maximum that ScanChannels takes over the master's channels.
        cache.masterViolationStart = MergeDeskewCache::kNoViolationStart;
        page.SetProgressDlgPercent(10);
    }

    if (SetAllTarnModuleDeskewThresholds(fixtureModule, module) != StatusRunning)
        return StatusFail;
    CString companion;
    fixtureModule->IsTestFixture(fixtureSection, companion);
    if (!CProcDeskew::ServesAuxiliaryProbes(companion))
        fixtureModule->SetTestFixture(fixtureSection, TRUE, TRUE, 0);
    // The clock comes from the master on every step, whichever module holds the fixture, so all
    // means refer to one source. It must be on before the stuck-channel check that follows.
    master->SetDeskewClock(TRUE);
    if (StuckTarnClocks(0))
        return StatusFail;
    PrepareTarnModulesForMergeDeskew(true);
    StartTarnModulesForMergeDeskew(true);
    page.SetProgressDlgPercent(20);
    // Abort is looked at once a step, before the module's merged alignment starts.
    if (page.AbortedProgressDlg())
        return StatusAborted;

    // The master is measured from 0. Each slave starts at the value that step 0 left in the cache,
    // so the steps depend on the master having been scanned first.
    const int startOffset = step == 0 ? 0 : cache.masterViolationStart;
    const CProcDeskew::TarnChannels channels = CProcDeskew::TarnChannelsFor(*module, 0, probe, headerName);
    if (!channels.supported) {
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_MD_PROBE_NOT_SUPPORTED), module->ProbeName(0).GetString());
        PassFailMessage(text, false);
        return StatusFail;
    }
    // An empty group list is handed over as a null pointer, not as an empty string. Any reply
    // other than 0 fails the step before a channel is read.
    const LONG reply = module->MergeDeskewDelay(
        0, startOffset, channels.groups.IsEmpty() ? nullptr : channels.groups.GetString());
    if (reply != 0)
        return StatusFail;

    page.SetProgressDlgPercent(90);
    int64_t minSum = 0;
    int64_t maxSum = 0;
    int64_t meanSum = 0;
    // ScanChannels adds to the three sums, so they must start at 0. After StatusFail they are
    // still complete, and the mean is reported with a failing verdict; after StatusError they are
    // partial and not used.
    const StatusType scan = ScanChannels(0, channels.first, channels.last, minSum, maxSum, meanSum);
    page.SetProgressDlgPercent(95);
    // A reading the module could not give leaves nothing to average.
    if (scan == StatusError)
        return StatusError;

    // Both channel bounds are inclusive, hence the + 1: channels 16 to 32 are 17 means.
    const int64_t mean = RoundedMean(meanSum, channels.last - channels.first + 1);
    CString text;
    text.Format(GBL_LOAD_STRING(IDS_MD_MEAN), static_cast<long long>(mean));
    const bool passed = scan == StatusRunning;
    PassFailMessage(text, passed);
    MeasurementRecord measurement;
    measurement.quantity = "merged deskew mean";
    measurement.unit = "counts";
    measurement.value = static_cast<double>(mean);
    measurement.verdict = passed ? MeasurementVerdict::Pass : MeasurementVerdict::Fail;
    RecordMeasurement(std::move(measurement), module);
    if (!passed)
        return StatusFail;
    cache.delay[size_t(step)] = mean;
    page.SetProgressDlgPercent(100);
    return StatusPass;
}

// Reads four values per channel: a flag, where 0 means passed, then minimum, maximum and mean. A
// failed flag marks the result but the scan continues, so all channels are shown and summed. Fewer
// than four values end it at once.
StatusType CProcMergeDeskew::ScanChannels(int dataInputPos, int lowChannel, int highChannel,
                                          int64_t& minDelay, int64_t& maxDelay, int64_t& meanDelay) {
    const int step = SectionIdx();
    CAcqModule* module = Group(step);
    MergeDeskewCache& cache = Cache();
    StatusType result = StatusRunning;
    for (int channel = lowChannel; channel <= highChannel; ++channel) {
        const CString name = module->GetUIChannelName(dataInputPos, channel);
        std::vector<LONG> values;
        module->GetChannelMergeDeskewData(dataInputPos, channel, values);
        if (values.size() < 4) {
            CString text;
            text.Format(GBL_LOAD_STRING(IDS_MD_READ_FAILED), name.GetString());
            PassFailMessage(text, false);
            return StatusError;
        }
        const bool passed = values[0] == 0;
        if (!passed)
            result = StatusFail;
        const LONG minimum = values[1];
        const LONG maximum = values[2];
        const LONG mean = values[3];
        minDelay += minimum;
        maxDelay += maximum;
        meanDelay += mean;
        CString text;
        // The line shows the midpoint of minimum and maximum beside the module's own mean. The sum
        // is widened to 64 bits so that two large readings cannot overflow: 10 and 15 give 12.
        text.Format(GBL_LOAD_STRING(IDS_MD_CHANNEL_VALUES), name.GetString(),
                    GblLoadStringsAndSelect(IDS_MD_CHANNEL_VERDICTS, ',', passed ? 0 : 1).GetString(),
                    static_cast<int>(minimum), static_cast<int>(maximum),
                    static_cast<int>((static_cast<int64_t>(minimum) + maximum) / 2), static_cast<int>(mean));
        m_pResultsPage->AddScrollMessage(text);
        MeasurementRecord measurement;
        measurement.channel = module->GetHWChannelName(dataInputPos, channel).GetString();
        measurement.quantity = "merged deskew channel flag";
        measurement.unit = "code";
        measurement.value = values[0];
        measurement.lower = 0;
        measurement.upper = 0;
        measurement.verdict = passed ? MeasurementVerdict::Pass : MeasurementVerdict::Fail;
        RecordMeasurement(std::move(measurement), module);
        // Keeps the largest of the master's channel minimums: 120, 135 and 128 leave 135.
        // RunTarnMergeDeskew hands it to the slaves as their start offset.
        if (step == 0 && minimum > cache.masterViolationStart)
            cache.masterViolationStart = minimum;
    }
    if (step == 0) {
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_MD_MASTER_VIOLATION), cache.masterViolationStart);
        m_pResultsPage->AddScrollMessage(text);
    }
    return result;
}

// Every module's delay is its distance to the master, signed means being compared as they are.
bool CProcMergeDeskew::SaveAllTarnModuleDelays() {
    MergeDeskewCache& cache = Cache();
    const int n = GroupSize();
    // All positions are checked before the first module is written, so a pass with a failed or
    // skipped step stores nothing.
    for (int i = 0; i < n; ++i) {
        if (cache.passed[size_t(i)])
            continue;
        m_pResultsPage->AddScrollMessage(GBL_LOAD_STRING(IDS_MD_RUN_DESKEW_FIRST));
        PassFailMessage(GBL_LOAD_STRING(IDS_MD_NOT_SAVED), false);
        return false;
    }
    m_pResultsPage->AddScrollMessage(GBL_LOAD_STRING(IDS_MD_SAVING));
    // The module takes the stamp as a 32-bit number of seconds, as it stores it.
    const int now = static_cast<int>(plat::Time());
    for (int i = 0; i < n; ++i) {
        CAcqModule* module = Group(i);
        // The master's own delay comes out as 0. With a master mean of 500, a module at 470 and
        // one at 530 both give 30.
        int64_t delay = cache.delay[size_t(i)] - cache.delay[0];
        if (delay < 0)
            delay = -delay;
        // Capped before the cast, because the module call takes an int and the difference is 64
        // bits wide.
        const int64_t sent = std::min<int64_t>(delay, std::numeric_limits<int>::max());
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_MD_SETTING_DELAY), static_cast<long long>(sent));
        m_pResultsPage->AddScrollMessage(text + Slots(module));
        module->MergeDeskewSave(i, static_cast<int>(sent), now);
        // The call with arguments hands over position, delay and time stamp; the one without
        // reports whether the save succeeded. A failure ends the loop, and the modules earlier in
        // merge order have been saved by then.
        if (!module->MergeDeskewSave()) {
            text.Format(GBL_LOAD_STRING(IDS_MD_SAVE_FAILED), m_ProcName.GetString());
            PassFailMessage(text, false);
            return false;
        }
        RecordDelay(module, sent);
    }
    PassFailMessage(GBL_LOAD_STRING(IDS_MD_MODULES_UPDATED), true);
    return true;
}

// Looks only at the module this step measures, not at the whole set.
bool CProcMergeDeskew::StuckTarnClocks(int fixturePos) {
    return StuckChannels(Group(SectionIdx()), fixturePos);
}
