// The merged deskew of the older generations, the group operations both generations share and
// the dispatch between them.
#include "procedures/CProcMergeDeskew.h"

#include <algorithm>

#include "app/core/GblAppSwError.h"
#include "app/core/GblHelpers.h"
#include "fixture/CKalder.h"
#include "module/CAcqModule.h"
#include "module/CWeldCalibration.h"
#include "platform/os/Clock.h"
#include "procedures/CProcDeskew.h"
#include "resources/ResourceIds.h"
#include "wizard/CWizData.h"
#include "wizard/CWizResultPage.h"

// Each step of the wizard measures one slave. Step 0 clears the disabled flag, and the following
// steps run only while it stays 0. The last step also saves: with three modules the steps are 0
// and 1, and step 1 = 3 - 2 does the saving.
StatusType CProcMergeDeskew::LaunchProcedure() {
    CWizData& data = WizData();
    if (data.InstrumentType() == InstTarn)
        return LaunchTarnProcedure();
    if (data.Mode() != ModeAdjustment)
        return StatusError;
    const int step = SectionIdx();
    if (step == 0) {
        data.MergeDeskewDisabled(0);
        if (RefuseOversizedSet())
            return StatusFail;
    }
    if (data.MergeDeskewDisabled())
        return StatusNotRun;
    // A plain failure lets the other slaves still be measured. An abort or an error disables the
    // remaining steps, so nothing is saved after it.
    StatusType result = RunMergeDeskew();
    if (result != StatusPass && result != StatusFail)
        data.MergeDeskewDisabled(1);
    // The outcome of the save replaces that of the last slave. A slave that failed, in this step
    // or an earlier one, makes the save fail too.
    if (!data.MergeDeskewDisabled() && step >= GroupSize() - 2)
        result = SaveAllModuleDelays() ? StatusPass : StatusFail;
    return result;
}

// Step k measures slave k + 1 against the master; the first step also sets the fixture, the
// weld mode and every module of the set up.
StatusType CProcMergeDeskew::RunMergeDeskew() {
    CWizResultPage& page = *m_pResultsPage;
    const int slave = SectionIdx() + 1;
    if (!Group(0) || !Group(slave))
        return StatusError;
    MergeDeskewCache& cache = Cache();
    // Only the first slave clears the whole cache; later steps must keep the sums gathered before
    // them.
    if (slave == 1)
        InitCache();
    // Clears this slave's own entry, so that repeating a step does not add to its old sum. The
    // passed flag is set only at the very end, and every early return therefore leaves the slave
    // unpassed.
    cache.delay[size_t(slave)] = 0;
    cache.passed[size_t(slave)] = false;
    page.SetProgressDlgMessage(m_ProcName);
    page.SetProgressDlgPercent(0);

    if (slave == 1) {
        StatusType status = KalderMergeDeskewSetup();
        if (status != StatusRunning)
            return status;
        page.SetProgressDlgPercent(10);
        ResetAllModules();
        if (!ConfigureForWelding())
            return StatusError;
        // The modules are reset again once the weld mode is set, and only then are old delays
        // cleared and reference channels and thresholds set, so that this reset cannot undo them.
        ResetAllModules();
        ClearAllModuleDeskews();
        SetAllModuleReferenceChannels();
        status = SetAllModuleDeskewThresholds();
        if (status != StatusRunning)
            return status;
    }

    page.SetProgressDlgPercent(20);
    const StatusType attached = CheckProbesAttached();
    if (attached != StatusRunning)
        return attached;
    if (StuckClocks())
        return StatusFail;

    int accepted = 0;
    // StatusNotRun uses up an attempt without counting as a measurement; any other status but
    // StatusRunning ends the step. The attempt limit keeps a slave that is always early from
    // looping forever.
    for (int attempt = 0; attempt < kMaxAttempts && accepted < kAcceptedMeasurements; ++attempt) {
        const StatusType status = RunMergeDeskewAcq();
        if (status == StatusRunning)
            ++accepted;
        else if (status != StatusNotRun)
            return status;
        if (page.AbortedProgressDlg())
            return StatusAborted;
        // Each accepted measurement adds 8 percent to the 20 reached by the set-up: five of them
        // show 60.
        page.SetProgressDlgPercent(20 + accepted * 8);
    }
    page.SetProgressDlgPercent(100);

    MeasurementRecord measurement;
    measurement.quantity = "merged deskew accepted measurements";
    measurement.unit = "count";
    measurement.value = accepted;
    // Only a lower limit is given, as the loop can never accept more than this number.
    measurement.lower = kAcceptedMeasurements;
    measurement.verdict =
        accepted < kAcceptedMeasurements ? MeasurementVerdict::Fail : MeasurementVerdict::Pass;
    RecordMeasurement(std::move(measurement), Group(slave));
    if (accepted < kAcceptedMeasurements) {
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_MD_NO_DELAYS), m_ProcName.GetString());
        PassFailMessage(text, false);
        return StatusFail;
    }
    cache.passed[size_t(slave)] = true;
    return StatusPass;
}

// One merged acquisition: the slave's delay to the master. A slave that is earlier than the
// master is discarded.
StatusType CProcMergeDeskew::RunMergeDeskewAcq() {
    // The master alone is started and stopped, then both modules are asked for their delays.
    // StatusRunning means the difference was added to the slave's sum.
    CWizData& data = WizData();
    const int slave = SectionIdx() + 1;
    CAcqModule* master = Group(0);
    CAcqModule* module = Group(slave);
    master->MergeDeskewStartAcq(data);
    plat::Sleep(kAcquisitionMs);
    master->MergeDeskewStopAcq(data);

    const LONG m = master->MergeDeskewDelay();
    const LONG v = module->MergeDeskewDelay();
    StatusType result = StatusRunning;
    // Both modules are looked at before the result is used, so one acquisition can report a
    // missing edge on each.
    for (const auto& [reporter, delay] : {std::pair{master, m}, std::pair{module, v}}) {
        if (delay >= 0)
            continue;
        PassFailMessage(Slots(reporter) + GBL_LOAD_STRING(IDS_MD_NO_REFERENCE_EDGE), false);
        result = StatusFail;
    }
    // Keeps the sum from shrinking: a master at 118 and a slave at 121 add 3, while a slave at 116
    // is dropped and the caller tries again.
    if (v < m)
        return StatusNotRun;
    Cache().delay[size_t(slave)] += static_cast<int64_t>(v) - m;
    return result;
}

// Turns the sums into rounded means and shifts them so that the earliest module of the set gets 0.
// Sums of 40, 123 and 87 become 4, 12 and 9, and then 0, 8 and 5. At least one position is needed,
// because the first is read unconditionally.
void CProcMergeDeskew::MeansLessSmallest(const int64_t* sums, int positions, int setSize, DWORD* delays) {
    // The divisor is fixed at ten, so the result is a mean only for sums of ten measurements. Sums
    // must not be negative and must fit a DWORD.
    for (int i = 0; i < positions; ++i)
        delays[i] = (static_cast<DWORD>(sums[i]) + 5) / 10;
    DWORD smallest = delays[0];
    // Positions past the set hold no measurement and must not decide the smallest delay.
    for (int i = 1; i < setSize && i < positions; ++i)
        smallest = std::min(smallest, delays[i]);
    for (int i = 0; i < positions; ++i)
        delays[i] -= smallest;
}

bool CProcMergeDeskew::SaveAllModuleDelays() {
    MergeDeskewCache& cache = Cache();
    const int n = GroupSize();
    // All or nothing: one slave without a passed step refuses the save before any module has been
    // written.
    for (int slave = 1; slave < n; ++slave) {
        if (cache.passed[size_t(slave)])
            continue;
        m_pResultsPage->AddScrollMessage(GBL_LOAD_STRING(IDS_MD_RUN_DESKEW_FIRST));
        PassFailMessage(GBL_LOAD_STRING(IDS_MD_NOT_SAVED), false);
        return false;
    }
    DWORD delays[MergeDeskewCache::kPositions] = {};
    MeansLessSmallest(cache.delay.data(), MergeDeskewCache::kPositions, n, delays);
    // From here on the cache holds the final delays in place of the sums.
    for (int i = 0; i < MergeDeskewCache::kPositions; ++i)
        cache.delay[size_t(i)] = delays[i];
    const BOOL factory = WizData().ProbeFlavor() == MFG_DESKEW_FIXT;
    // Every module receives the whole table, not only its own entry.
    for (int i = 0; i < n; ++i)
        Group(i)->MergeDeskewSave(factory, delays, MergeDeskewCache::kPositions);
    // The module's merge position is the index into the table, so the set must not be larger than
    // the table; RefuseOversizedSet checks that in step 0.
    for (int i = 0; i < n; ++i)
        RecordDelay(Group(i), delays[i]);
    PassFailMessage(GBL_LOAD_STRING(IDS_MD_MODULES_UPDATED), true);
    return true;
}

StatusType CProcMergeDeskew::KalderMergeDeskewSetup() {
    return CProcDeskew::LoadDeskewTemplate(*this, WizData().ProbeFlavor());
}

// The master's and the slave's reference inputs must show the fixture's clock.
bool CProcMergeDeskew::StuckClocks() {
    // Without a fixture the reference channel is looked up with KalderTypeNone and version 0. True
    // means that at least one clock is stuck.
    CKalder* fixture = Kalder();
    const KalderType type = fixture ? fixture->GetBoardType() : KalderTypeNone;
    const BYTE version = fixture ? fixture->GetBoardVersion() : 0;
    bool stuck = false;
    for (CAcqModule* module : {Group(0), Group(SectionIdx() + 1)}) {
        int probe = 0;
        int channel = 0;
        module->DeskewRefChannel(type, version, probe, channel);
        int activity[kSectionChannels] = {};
        int levels[kSectionChannels] = {};
        GetActivities(module, activity, probe, levels);
        // Any activity on the reference channel will do. The loop goes on after a stuck clock, so
        // both modules are reported in one run.
        if (activity[channel])
            continue;
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_MD_CLOCK_STUCK), m_ProcName.GetString(), Slots(module).GetString(),
                    module->GetUIChannelName(probe, channel).GetString(),
                    GblLoadStringsAndSelect(IDS_PROC_LEVEL_NAMES, ',', levels[channel] ? 1 : 0).GetString());
        // The message names the level the input is stuck at, picked from the level names by 0 or
        // 1.
        PassFailMessage(text, false);
        stuck = true;
    }
    return stuck;
}

// Looks only at probe 0 of the master and of the current slave, and stops at the first one
// missing. The other slaves are checked in their own steps.
StatusType CProcMergeDeskew::CheckProbesAttached() {
    for (CAcqModule* module : {Group(0), Group(SectionIdx() + 1)}) {
        AcqProbeHeader header;
        if (module->GetProbeHeader(0, header) == AcqPhdrOk)
            continue;
        PassFailMessage(GBL_LOAD_STRING(IDS_MD_NO_PROBE_AT) + Slots(module), false);
        return StatusFail;
    }
    return StatusRunning;
}

// Shows each collected message as a failure, but the returned flag alone decides whether the step
// goes on.
bool CProcMergeDeskew::ConfigureForWelding() {
    CStringArray failures;
    const bool welded = CWeldCalibration(WizData()).ConfigureForWelding(failures);
    for (int i = 0; i < failures.GetSize(); ++i)
        PassFailMessage(failures[i], false);
    return welded;
}

bool CProcMergeDeskew::ConfigureTarnForWelding() {
    CStringArray failures;
    const bool welded = CWeldCalibration(WizData()).ConfigureTarnForWelding(failures);
    for (int i = 0; i < failures.GetSize(); ++i)
        PassFailMessage(failures[i], false);
    return welded;
}

// The group operations.

void CProcMergeDeskew::InitCache() {
    Cache().Clear();
}

void CProcMergeDeskew::ResetAllModules() {
    for (int i = 0; i < GroupSize(); ++i)
        Group(i)->ResetModule();
}

void CProcMergeDeskew::ClearAllModuleDeskews() {
    for (int i = 0; i < GroupSize(); ++i)
        Group(i)->MergeDeskewClearDelay();
}

// The fixture's type and version are read once, so the whole set gets its reference channels from
// the same values.
void CProcMergeDeskew::SetAllModuleReferenceChannels() {
    CKalder* fixture = Kalder();
    const KalderType type = fixture ? fixture->GetBoardType() : KalderTypeNone;
    const BYTE version = fixture ? fixture->GetBoardVersion() : 0;
    for (int i = 0; i < GroupSize(); ++i)
        Group(i)->DeskewRefChannel(type, version);
}

// Stops at the first module that fails; the ones before it keep their new thresholds.
StatusType CProcMergeDeskew::SetAllModuleDeskewThresholds() {
    for (int i = 0; i < GroupSize(); ++i) {
        const StatusType status = SetModuleDeskewThresholds(Group(i), 0);
        if (status != StatusRunning)
            return status;
    }
    return StatusRunning;
}

// Takes one threshold from the test fixture and gives it to every module of the set. Both lookups
// come before the first write, so a failure leaves all thresholds as they were.
StatusType CProcMergeDeskew::SetAllTarnModuleDeskewThresholds(CAcqModule* pFixtureModule,
                                                              CAcqModule* pDataInputModule) {
    const int section = LocateTestFixture(pFixtureModule, pDataInputModule);
    if (section < 0)
        return StatusFail;
    LONG threshold = 0;
    if (!pFixtureModule->GetTestFixtureThreshold(section, threshold))
        return StatusFail;
    for (int i = 0; i < GroupSize(); ++i)
        Group(i)->SetThresholds(static_cast<int>(threshold));
    return StatusRunning;
}

// The slaves are switched before the master, both when enabling and when disabling.
void CProcMergeDeskew::PrepareTarnModulesForMergeDeskew(bool enable) {
    for (int i = 1; i < GroupSize(); ++i)
        Group(i)->SetDeskewSlave(enable);
    Group(0)->SetDeskewMaster(enable);
}

// Keeps the same order as PrepareTarnModulesForMergeDeskew: slaves first, master last, for start
// and stop alike.
void CProcMergeDeskew::StartTarnModulesForMergeDeskew(bool start) {
    for (int i = 1; i < GroupSize(); ++i)
        Group(i)->SetDeskewSlaveAcq(start);
    Group(0)->SetDeskewMasterAcq(start);
}

// Helpers.

MergeDeskewCache& CProcMergeDeskew::Cache() {
    return WizData().MergeDeskewState();
}

int CProcMergeDeskew::GroupSize() const {
    return WizData().NumMergeableModules();
}

// Index 0 is the master, and 1 to GroupSize() - 1 are the slaves. RunMergeDeskew checks the master
// and its slave for null before it uses them.
CAcqModule* CProcMergeDeskew::Group(int index) const {
    return WizData().MergeModule(index);
}

CString CProcMergeDeskew::Slots(CAcqModule* module) const {
    CString slots;
    module->GetSlots(slots);
    return slots;
}

// The caches hold one entry per merge position; a larger set would run past them.
bool CProcMergeDeskew::RefuseOversizedSet() {
    // The limit is the smaller of what the master supports and what the cache holds, or the cache
    // alone if there is no master. A master that supports three modules refuses a set of four.
    const int n = GroupSize();
    const int most = Group(0) ? std::min(Group(0)->MergeDeskewMaxModules(), MergeDeskewCache::kPositions)
                              : MergeDeskewCache::kPositions;
    if (n <= most)
        return false;
    CString text;
    text.Format(GBL_LOAD_STRING(IDS_MD_TOO_MANY_MODULES), m_ProcName.GetString(), most, n);
    PassFailMessage(text, false);
    // Makes the following steps return StatusNotRun, because the size is checked only in step 0.
    WizData().MergeDeskewDisabled(1);
    return true;
}

// One record per module: the delay stored for its merge position.
void CProcMergeDeskew::RecordDelay(CAcqModule* module, int64_t delay) {
    // The verdict is a fixed pass without limits, since SaveAllModuleDelays calls this only after
    // handing the delays to the modules.
    MeasurementRecord measurement;
    measurement.quantity = "merged deskew delay";
    measurement.unit = "counts";
    measurement.value = static_cast<double>(delay);
    measurement.verdict = MeasurementVerdict::Pass;
    measurement.phase = MeasurementPhase::AsLeft;
    measurement.codeWritten = delay;
    RecordMeasurement(std::move(measurement), module);
}
