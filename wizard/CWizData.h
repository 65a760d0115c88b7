#pragma once
// The record one wizard run shares between the main dialog, every page and every procedure: the
// task, the module and fixture worked on, the bench instruments once found, the modules welded
// into a merged set (in merge order), the procedure selection with its loop and fail counters,
// every procedure's result lines and the small settings chosen on the pages.
//
// The main dialog builds one on its stack per wizard run. The module, the collection, the
// fixture and the progress dialog are borrowed; the multimeter and the oscilloscope are created
// on demand and owned. Construction unwelds the merged set; destruction unwelds it again and
// writes the probe type back to the configuration file.
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "app/core/InstrumentType.h"
#include "app/core/ProbeType.h"
#include "app/core/KalderType.h"
#include "module/CMergeGroup.h"
#include "platform/os/CString.h"
#include "results/RunData.h"
#include "wizard/CRunJournal.h"
#include "wizard/CRunRecord.h"
#include "wizard/MergeDeskewCache.h"
#include "wizard/WizTypes.h"

class CAcqModule;
class CAcqModuleArray;
class CDmm;
class CKalder;
class CProgressDlg;
class CScope;
class ProbeActivityPage;

class CWizData : public CMergeGroup {
public:
    // Result arrays: 16 rows (no section, then sections 1 to 15) of one array per procedure.
    static constexpr int kMaxSection = 15;
    static constexpr int kNumProcedureStrings = (kMaxSection + 1) * kNumProcTypes;
    // ProcedureStrings takes its procedure argument as a flat index with this section.
    static constexpr int kFlatIndex = -2;
    // ProbeNameToFlavor's answer for a name it does not know.
    static constexpr int kUnknownProbe = 25;

    CWizData(CAcqModule* module, CAcqModuleArray* modules, CKalder* fixture, CProgressDlg* progress);
    ~CWizData() override;
    CWizData(const CWizData&) = delete;
    CWizData& operator=(const CWizData&) = delete;

    // Borrowed objects and the bench instruments.
    CAcqModule* Module() const { return m_module; }
    CAcqModuleArray* Modules() const { return m_modules; }
    CKalder* Kalder() const { return m_fixture; }
    CDmm* Dmm() const { return m_dmm.get(); }
    CScope* Scope() const { return m_scope.get(); }
    const CString& DmmErrMsg() const { return m_dmmErrMsg; }
    const CString& ScopeErrMsg() const { return m_scopeErrMsg; }
    // The meters' answers to *IDN? when they were found; empty otherwise.
    const CString& DmmIdentity() const { return m_dmmIdentity; }
    const CString& ScopeIdentity() const { return m_scopeIdentity; }
    CProgressDlg* ProgressDlg() const { return m_progressDlg; }

    // The task and the settings of the run.
    OperMode Mode() const { return m_mode; }
    void Mode(OperMode mode) { m_mode = mode; }
    UserType User() const { return m_user; }
    void User(UserType user) { m_user = user; }
    int Characterize() const { return m_characterize; }
    void Characterize(int on) { m_characterize = on; }
    ProbeType ProbeFlavor() const { return m_probeFlavor; }
    void ProbeFlavor(ProbeType type) { m_probeFlavor = type; }
    const CString& ByName() const { return m_byName; }
    void ByName(const CString& name) { m_byName = name; }
    const CString& FinishDate() const { return m_finishDate; }
    // The same moment, seconds since 1970; 0 before the first update.
    long long FinishTime() const { return m_finishTime; }
    const CString& SuggestedSaveFileName() const { return m_suggestedSaveFileName; }
    void SuggestedSaveFileName(const CString& name) { m_suggestedSaveFileName = name; }
    int DirectionNext() const { return m_directionNext; }
    void DirectionNext(int next) { m_directionNext = next; }
    LoopType Looping() const { return m_looping; }
    void Looping(LoopType looping) { m_looping = looping; }
    int LoopLimit() const { return m_loopLimit; }
    void LoopLimit(int limit) { m_loopLimit = limit; }
    PauseScopeType PauseScope() const { return m_pauseScope; }
    void PauseScope(PauseScopeType pause) { m_pauseScope = pause; }
    int DeskewDisabled() const { return m_deskewDisabled; }
    void DeskewDisabled(int disabled) { m_deskewDisabled = disabled; }
    int MergeDeskewDisabled() const { return m_mergeDeskewDisabled; }
    // Nonzero unwelds every module of the merged set; 0 only stores the flag (the merged deskew
    // procedure welds the modules itself).
    void MergeDeskewDisabled(int disabled);
    int DisplayProbeActivityButton() const { return m_displayProbeActivityButton; }
    void DisplayProbeActivityButton(int show) { m_displayProbeActivityButton = show; }
    int NoWarmupCheck() const { return m_noWarmupCheck; }
    void NoWarmupCheck(int skip) { m_noWarmupCheck = skip; }
    int FastDGOAdjust() const { return m_fastDGOAdjust; }
    void FastDGOAdjust(int fast) { m_fastDGOAdjust = fast; }
    int AutoAdvance() const { return m_autoAdvance; }
    void AutoAdvance(int on) { m_autoAdvance = on; }
    int NoWait() const { return m_noWait; }
    void NoWait(int on) { m_noWait = on; }
    int NoDMMWarn() const { return m_noDMMWarn; }
    void NoDMMWarn(int on) { m_noDMMWarn = on; }
    int ConciseInstructions() const { return m_conciseInstructions; }
    void ConciseInstructions(int on) { m_conciseInstructions = on; }
    StatusType Status() const { return m_status; }
    void Status(StatusType status) { m_status = status; }
    int GlobalFail() const { return m_globalFail; }
    void GlobalFail(int failed) { m_globalFail = failed; }

    // The module's family, InstOstraM2xx without a module; the fixture's board type.
    ::InstrumentType InstrumentType() const;
    KalderType FixtureType() const;
    // The name of the probe type in use.
    CString ProbeName() const;

    // The merged set, in merge order: index 0 is the merge master.
    int NumMergeableModules() const override { return static_cast<int>(m_mergeModules.size()); }
    CAcqModule* MergeModule(int index) const override;
    void InitMergeableModules(CAcqModule* module);
    void DisableWelding();
    // What the merged deskew carries from step to step of a pass.
    MergeDeskewCache& MergeDeskewState() { return m_mergeDeskewCache; }

    // Per procedure, ProcType 0 to 17. Any other value reads as 0 and changes nothing.
    int ProcedureShown(int proc) const;
    void ShowProcedure(int proc, int shown);
    int ProcedureSelected(int proc) const;
    void SelectProcedure(int proc, int selected);
    int ProcedureLoopCount(int proc) const;
    void ClearProcedureLoopCount(int proc);
    void IncrementProcedureLoopCount(int proc);
    int ProcedureFailCount(int proc) const;
    void ClearProcedureFailCount(int proc);
    void IncrementProcedureFailCount(int proc);

    // Finds the multimeter and the oscilloscope asked for that do not exist yet. Nothing is
    // reported: the caller checks Dmm() and Scope() and shows DmmErrMsg() and ScopeErrMsg().
    void InitGPIBInstruments(BOOL wantDmm, BOOL wantScope);

    // The flat index of the result array of (procedure, section): section x 18 + procedure for
    // a section of 1 to 15, the procedure alone for a section of 0 or less; -1 for a procedure
    // outside 0 to 17 or a section above 15.
    static int ProcIndicesToStringIdx(int proc, int section);
    // The result lines of (procedure, section), or of the flat index `proc` with kFlatIndex. An
    // index outside the arrays gives a spare array that is emptied on every such call, so stray
    // lines never land in another procedure's results.
    CStringArray& ProcedureStrings(int proc, int section);
    // The run's judged quantities, beside the result lines.
    CRunRecord& RunRecord() { return m_runRecord; }
    // The run's records as they are written while the run goes (its JSON Lines journal).
    CRunJournal& RunJournal() { return m_runJournal; }
    const CRunRecord& RunRecord() const { return m_runRecord; }
    // How a module identified itself (slot, model, serial number, firmware, its *IDN? reply),
    // asked once a run; every module asked about is one of the run's units.
    const results::ModuleIdentity& ModuleIdentityOf(CAcqModule& module);
    std::vector<results::ModuleIdentity> ModuleIdentities() const;
    void ClearProcedureStrings();
    // finishDate becomes the current local date and time, "month/day/yy hh:mm:ss".
    void UpdateDateString();

    // The Probe Activity Monitor button's action: opens the activity monitor (made on the first
    // press and kept until the wizard data goes), or brings the open one to the front.
    void DisplayProbeActivityDialog();
    // Null until the button was first pressed.
    ProbeActivityPage* ProbeActivity() const { return m_probeActivityPage.get(); }
    // Whether a results page is running its procedures (the activity monitor leaves the module
    // alone meanwhile). Set by the results page.
    int ResultPageBusy() const { return m_resultPageBusy; }
    void ResultPageBusy(int busy) { m_resultPageBusy = busy; }

    // The names of the probe types: 51 spellings, matched exactly; kUnknownProbe for a null or
    // unknown name.
    static int ProbeNameToFlavor(const char* name);
    // Empty for a type outside 0 to 24.
    static CString ProbeTypeToProbeName(int type);
    // Whether a deskew fixture that serves `companion` suits the probe type.
    static BOOL ProbeTypeMatchesProbeCompanion(int type, const char* companion);

private:
    static bool ValidProc(int proc) { return proc >= 0 && proc < kNumProcTypes; }
    void FindDmm();
    void FindScope();

    CAcqModule* m_module;
    CAcqModuleArray* m_modules;
    CKalder* m_fixture;
    std::unique_ptr<CDmm> m_dmm;
    std::unique_ptr<CScope> m_scope;
    CString m_dmmErrMsg;
    CString m_scopeErrMsg;
    CString m_dmmIdentity;
    CString m_scopeIdentity;
    OperMode m_mode = ModeVerification;
    UserType m_user = UserCustomer;
    int m_characterize = 0;
    ProbeType m_probeFlavor = QX_21;
    CString m_byName;
    CString m_finishDate;
    long long m_finishTime = 0;
    CString m_suggestedSaveFileName;
    int m_directionNext = 1;
    LoopType m_looping = LoopSingleShot;
    int m_loopLimit = 1;
    PauseScopeType m_pauseScope = PauseScopeNever;
    int m_deskewDisabled = 0;
    int m_mergeDeskewDisabled = 1;
    int m_displayProbeActivityButton = 0;
    int m_noWarmupCheck = 0;
    int m_fastDGOAdjust = 0;
    int m_autoAdvance = 0;
    int m_noWait = 0;
    int m_noDMMWarn = 0;
    int m_conciseInstructions = 0;
    std::array<int, kNumProcTypes> m_procShown{};
    std::array<int, kNumProcTypes> m_procSelected{};
    std::array<int, kNumProcTypes> m_loopCount{};
    std::array<int, kNumProcTypes> m_failCount{};
    std::array<CStringArray, kNumProcedureStrings> m_procedureStrings;
    CStringArray m_strayStrings;
    CRunRecord m_runRecord;
    // In the order asked.
    std::vector<std::pair<CAcqModule*, results::ModuleIdentity>> m_moduleIdentities;
    CProgressDlg* m_progressDlg;
    std::vector<CAcqModule*> m_mergeModules;
    MergeDeskewCache m_mergeDeskewCache;
    std::unique_ptr<ProbeActivityPage> m_probeActivityPage;
    int m_resultPageBusy = 0;
    StatusType m_status = StatusNotRun;
    int m_globalFail = 0;
    // Last, so that it ends the run it journals while everything it reads is still there.
    CRunJournal m_runJournal{*this};
};
