#pragma once
// The page after every instruction page. Entered with Next, it runs the selected procedures of
// its set-up group for its section, one after the other and as often as the looping mode asks,
// and shows each procedure's summary line ("<name>\t<status>", or loops and fails when looping)
// followed by its messages; the lines stay in the wizard data for the finish page. Entered with
// Back it only shows what is there. While the procedures run the page is busy: Back and Next are
// off and Cancel only beeps.
//
// It is also the procedures' window on the world: through it they reach the module, the
// fixture, the bench instruments, the wizard data, the result text and the progress dialog. The
// procedures themselves are started through the launcher the program installs
// (CProcedureLauncher.h), so the wizard never links them.
#include "app/core/ProbeType.h"
#include "platform/os/CString.h"
#include "wizard/CWizBasePage.h"

class CAcqModule;
class CDmm;
class CKalder;
class CScope;

class CWizResultPage : public CWizBasePage {
public:
    // The private message that runs the procedures once the page has been painted.
    static constexpr UINT kRunProcsMessage = WM_USER + 61;

    // setup: a SetupType, or any other value for a step without procedures; section: the probe
    // section or step, -1 for none.
    CWizResultPage(CWizData* wizData, int setup, int section);

    // What the procedures reach through the page.
    CWizData* WizDataPtr() const { return WizData(); }
    CAcqModule* Module() const;
    CKalder* Kalder() const;
    CDmm* Dmm() const;
    CScope* Scope() const;
    ProbeType ProbeFlavor() const;
    int Setup() const { return m_setup; }
    int SectionIdx() const { return m_section; }
    // The procedure being run or last run; ProcNone at construction. Set by the cycle.
    ProcType Procedure() const { return m_procedure; }
    void Procedure(ProcType procedure) { m_procedure = procedure; }

    // Appends a line to the current procedure's results and to the text box.
    void AddScrollMessage(const char* text);
    // Records the current procedure's status: the wizard data's status, the status line and the
    // summary line that heads the procedure's block.
    void Status(StatusType status);
    // The procedure's display name with the step's section text; the name and the status (or the
    // loop and fail counts when looping), tab-separated.
    void ProcedureToString(CString& text);
    void FormatProcAndStatus(CString& text);

    // The progress dialog, when the wizard has one.
    void ShowProgressDlg(const char* viewName, const char* caption);
    // Hides it completely, however often it was shown.
    void HideProgressDlg();
    void SetProgressDlgMessage(const char* text);
    void SetProgressDlgPercent(int percent);
    BOOL AbortedProgressDlg();

    // The flat result-array indices of the group's procedures for this section.
    void GetProcStringIdxRange(int& first, int& last);

    void Busy(BOOL busy);
    BOOL OnSetActive() override;
    LRESULT OnRunProcs();
    void CycleProcedures();
    // Shows every result line of the group for this section.
    void UpdateScrollInfoEdit();
    BOOL OnQueryCancel() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;

    // The text that follows the procedure's name in its summary line.
    CString SummarySectionText();

private:
    bool IsLastPage() const;
    // Back and Next (Finish on the sheet's last page) as the busy state wants them.
    void SetButtonsForBusy();
    // Runs the page's current procedure once through the installed launcher.
    StatusType RunProcedure(ProcType procedure);
    void MarkLaterNotRun(int after, int last);
    void ScrollToEnd();

    int m_setup;
    int m_section;
    ProcType m_procedure = ProcNone;
};
