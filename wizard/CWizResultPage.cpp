/*
 * Runs a set-up group's procedures from inside a wizard page and keeps their lines in the wizard
 * data. Entering with Next makes OnSetActive clear the old results, turn busy and post a message;
 * OnRunProcs then calls CycleProcedures, which starts the selected procedures through the launcher
 * and hands them this page. They report back through AddScrollMessage and Status, which both act
 * on m_procedure, so that field must name the right procedure before either is called. The text
 * box is a view that UpdateScrollInfoEdit can rebuild from the stored lines.
 */
#include "wizard/CWizResultPage.h"

#include "app/core/GblAppSwError.h"
#include "app/core/GblHelpers.h"
#include "module/CAcqModule.h"
#include "platform/ui/CEdit.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/MessageBox.h"
#include "resources/ResourceIds.h"
#include "resources/dialogs/WizardPageTemplates.h"
#include "wizard/CProcedureLauncher.h"
#include "wizard/CProgressDlg.h"
#include "wizard/CWizData.h"

CWizResultPage::CWizResultPage(CWizData* wizData, int setup, int section)
    : CWizBasePage(wizData, ostra::IDD_WIZ_RESULT_PAGE), m_setup(setup), m_section(section) {
    // Bound at construction, so the handler exists before OnSetActive can post the message.
    MapMessage(kRunProcsMessage, [this](WPARAM, LPARAM) { return OnRunProcs(); });
}

// This accessor and the four below ask the wizard data on each call and cache nothing, so a
// procedure gets what the data holds at that moment.
CAcqModule* CWizResultPage::Module() const {
    return WizData()->Module();
}

CKalder* CWizResultPage::Kalder() const {
    return WizData()->Kalder();
}

CDmm* CWizResultPage::Dmm() const {
    return WizData()->Dmm();
}

CScope* CWizResultPage::Scope() const {
    return WizData()->Scope();
}

ProbeType CWizResultPage::ProbeFlavor() const {
    return WizData()->ProbeFlavor();
}

// Page indices start at 0: in a sheet of five pages the last has index 4. A page without a sheet
// counts as not last.
bool CWizResultPage::IsLastPage() const {
    CPropertySheet* sheet = GetSheet();
    return sheet && sheet->GetPageIndex(this) == sheet->GetPageCount() - 1;
}

// FIXME: the finish page follows every results page once it is part of the wizard; until then
// the sheet's last results page offers Finish in place of Next.
void CWizResultPage::SetButtonsForBusy() {
    CPropertySheet* sheet = GetSheet();
    if (!sheet)
        return;
    // The | binds tighter than ?:, so the idle case offers both buttons and the busy case neither.
    // On the last page Finish stays visible but disabled.
    if (IsLastPage())
        sheet->SetWizardButtons(m_busy ? PSWIZB_DISABLEDFINISH : PSWIZB_BACK | PSWIZB_FINISH);
    else
        sheet->SetWizardButtons(m_busy ? 0 : PSWIZB_BACK | PSWIZB_NEXT);
}

// Stores the flag as 0 or 1 and passes it on to the wizard data before the buttons are set from
// it. RDW_UPDATENOW paints within this call, because procedures that start next may hold up
// ordinary paint messages.
void CWizResultPage::Busy(BOOL busy) {
    m_busy = busy ? 1 : 0;
    WizData()->ResultPageBusy(m_busy);
    SetButtonsForBusy();
    if (CPropertySheet* sheet = GetSheet())
        sheet->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

BOOL CWizResultPage::OnSetActive() {
    CWizData& data = *WizData();
    CString group = GblLoadStringsAndSelect(IDS_SETUP_TYPE_NAMES, ',', m_setup);
    const CString section = StepSectionText(m_setup, m_section);
    if (!section.IsEmpty())
        group += " " + section;
    // A group without a name (the restore of defaults) keeps the blank before "Results", as its
    // instruction page does, so the page's title is never the finish page's.
    CString title;
    title.Format("%s - %s %s", ModeName().GetString(), group.GetString(),
                 GBL_LOAD_STRING(IDS_RESULTS).GetString());
    SetDlgItemText(ostra::IDC_WIZ_TITLE, title);

    Busy(FALSE);
    // Entering with Back skips this branch, so stored lines, counts and the last status stay as
    // the run left them.
    if (data.DirectionNext()) {
        data.Status(StatusNone);
        ProcType first = ProcNone;
        ProcType last = ProcNone;
        GetProcRange(m_setup, first, last);
        // Counts are kept per procedure, but lines and measurements per section too. Resetting the
        // counts here makes a loop limit apply to this section's run alone, and removing the
        // section's measurements keeps a repeated run from recording them twice.
        for (int proc = first; proc <= last; ++proc) {
            data.ClearProcedureLoopCount(proc);
            data.ClearProcedureFailCount(proc);
            data.ProcedureStrings(proc, m_section).RemoveAll();
            data.RunRecord().RemoveProcedureSection(static_cast<ProcType>(proc), m_section);
        }
        UpdateScrollInfoEdit();
        // Busy goes on before the message is posted, so Back, Next and Cancel are already blocked
        // when activation ends. Posting rather than calling lets OnSetActive return before the
        // first procedure starts.
        Busy(TRUE);
        PostMessage(kRunProcsMessage);
    } else {
        UpdateScrollInfoEdit();
    }
    CString status;
    StatusToString(status);
    UpdateStatusLabel(status);
    ShowProbeActivityButton();
    return CWizBasePage::OnSetActive();
}

LRESULT CWizResultPage::OnRunProcs() {
    // Finishes pending painting first, since the cycle below does not return until the run is
    // over.
    if (CPropertySheet* sheet = GetSheet())
        sheet->UpdateWindow();
    CycleProcedures();
    // Started after the cycle, so the auto-advance delay counts from the end of the work and not
    // from the page's opening.
    if (WizData()->AutoAdvance())
        StartAATimer();
    return 0;
}

StatusType CWizResultPage::RunProcedure(ProcType procedure) {
    CProcedureLauncher* launcher = GblProcedureLauncher();
    if (!launcher)
        GblAppSwError("no procedure launcher is installed", __FILE__, __LINE__);
    m_procedure = procedure;
    return launcher->LaunchProcedure(this);
}

// Covers the procedures after `after` up to and including `last`. Those shown but not selected are
// marked too; hidden ones are passed over. Status comes before the blank line because the summary
// must take the first place in the procedure's list.
void CWizResultPage::MarkLaterNotRun(int after, int last) {
    CWizData& data = *WizData();
    for (int later = after + 1; later <= last; ++later) {
        if (!data.ProcedureShown(later))
            continue;
        m_procedure = static_cast<ProcType>(later);
        Status(StatusNotRun);
        AddScrollMessage("");
    }
}

void CWizResultPage::CycleProcedures() {
    CWizData& data = *WizData();
    ProcType first = ProcNone;
    ProcType last = ProcNone;
    GetProcRange(m_setup, first, last);
    int lastLoops = 0;
    bool ranInPass = false;
    // The index is stepped in the body because the end of a pass either leaves the loop or goes
    // back to `first`. With two selected procedures, LoopForCount and a limit of 3, lastLoops is
    // 1, 2 and 3 at the ends of the passes, and the third ends the run.
    for (int i = first; i <= last;) {
        if (data.ProcedureShown(i)) {
            m_procedure = static_cast<ProcType>(i);
            if (data.ProcedureSelected(i)) {
                data.IncrementProcedureLoopCount(i);
                lastLoops = data.ProcedureLoopCount(i);
                ranInPass = true;
                // The count before the run marks where this procedure's own measurements begin, so
                // the journal gets just the new ones.
                const size_t recorded = data.RunRecord().Measurements().size();
                const StatusType status = RunProcedure(static_cast<ProcType>(i));
                // What the procedure measured reaches the journal as it ends, before any loop.
                data.RunJournal().AppendSince(recorded, ModeName());
                // The launched code holds this page and can change the current procedure through
                // the public setter; the lines below must go to procedure i.
                m_procedure = static_cast<ProcType>(i);
                AddScrollMessage("");
                if (status == StatusFail) {
                    // Counted before Status is called, because the looping summary prints the fail
                    // count and would otherwise be one behind.
                    data.IncrementProcedureFailCount(i);
                    data.GlobalFail(1);
                }
                Status(status);
                // Leaves the whole cycle at once and without marking: later procedures keep the
                // lines of the previous pass, or have none if this was the first.
                if (status == StatusFail && data.Looping() == LoopUntilFail)
                    break;
            }
            // A procedure that does not poll Abort still ends a looping run at the next step.
            const StatusType now = data.Status();
            if (now == StatusAborted || now == StatusError || AbortedProgressDlg()) {
                MarkLaterNotRun(i, last);
                break;
            }
        }
        if (++i <= last)
            continue;
        // A pass that ran nothing would repeat without end.
        if (data.Looping() == LoopSingleShot || !ranInPass)
            break;
        if (data.Looping() == LoopForCount && lastLoops >= data.LoopLimit())
            break;
        i = first;
        ranInPass = false;
    }
    // The progress dialog is hidden only here, after the loop has asked it about an abort. Busy
    // goes off last, so the buttons return once the run has been wound up.
    data.UpdateDateString();
    HideProgressDlg();
    Busy(FALSE);
}

void CWizResultPage::ScrollToEnd() {
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(ostra::IDC_WIZ_TEXT)))
        edit->SetCaretToEnd();
}

// Stores the line before looking for the text box, so it is kept even when there is no box. A null
// text adds an empty line.
void CWizResultPage::AddScrollMessage(const char* text) {
    const CString line = text ? text : "";
    WizData()->ProcedureStrings(m_procedure, m_section).Add(line);
    auto* edit = dynamic_cast<CEdit*>(GetDlgItem(ostra::IDC_WIZ_TEXT));
    if (!edit)
        return;
    const CString added = line + "\r\n";
    const int length = edit->GetWindowTextLength();
    const UINT newLength = static_cast<UINT>(length + added.GetLength());
    // An edit control refuses inserted text beyond its limit. With a limit of 30000, 29990
    // characters present and 10 to add, the new length reaches the limit, which is raised to 31000
    // first.
    if (newLength >= edit->GetLimitText())
        edit->SetLimitText(newLength + 1000);
    // An empty selection at the end turns ReplaceSel into an append.
    edit->SetSel(length, length);
    edit->ReplaceSel(added);
    ScrollToEnd();
}

// The summary line shows as soon as it is recorded, also for a procedure's first status: a
// procedure marked Not Run has no other line that would bring it into view.
void CWizResultPage::Status(StatusType status) {
    CWizData& data = *WizData();
    // Stored first, because the formatting calls below are not passed the status.
    data.Status(status);
    CString name;
    StatusToString(name);
    UpdateStatusLabel(name);
    CString summary;
    FormatProcAndStatus(summary);
    CStringArray& lines = data.ProcedureStrings(m_procedure, m_section);
    // Entry 0 belongs to the summary. A procedure must therefore report a status before its first
    // message, or that message would sit in entry 0 and be replaced here.
    if (lines.IsEmpty())
        lines.Add(summary);
    else
        lines.SetAt(0, summary);
    UpdateScrollInfoEdit();
}

CString CWizResultPage::SummarySectionText() {
    if (m_setup != SetupMergedDeskew)
        return StepSectionText(m_setup, m_section);
    CWizData& data = *WizData();
    // Section 0 stands for merge module 0 on a Tarn and for module 1 on other instruments. Without
    // such a module the slot text stays empty and the summary shows the bare name.
    CAcqModule* merged = data.MergeModule(data.InstrumentType() == InstTarn ? m_section : m_section + 1);
    CString slots;
    if (merged)
        merged->GetSlots(slots);
    return slots;
}

void CWizResultPage::ProcedureToString(CString& text) {
    text = GblLoadStringsAndSelect(IDS_PROC_TYPE_NAMES, ',', m_procedure);
    const CString section = SummarySectionText();
    if (!section.IsEmpty())
        text += " " + section;
}

void CWizResultPage::FormatProcAndStatus(CString& text) {
    ProcedureToString(text);
    text += "\t";
    CWizData& data = *WizData();
    // A single run shows the status word; a looping run shows how often this procedure ran and
    // failed instead.
    if (data.Looping() == LoopSingleShot) {
        CString status;
        StatusToString(status);
        text += status;
        return;
    }
    CString counts;
    counts.Format(GBL_LOAD_STRING(IDS_LOOPS_AND_FAILS), data.ProcedureLoopCount(m_procedure),
                  data.ProcedureFailCount(m_procedure));
    text += counts;
}

void CWizResultPage::UpdateScrollInfoEdit() {
    int first = 0;
    // Starting with last below first, and testing index >= 0, makes an unusable range show an
    // empty box instead of reading outside the array.
    int last = -1;
    GetProcStringIdxRange(first, last);
    CWizData& data = *WizData();
    CString text;
    int lines = 0;
    for (int index = first; index >= 0 && index <= last; ++index) {
        const CStringArray& strings = data.ProcedureStrings(index, CWizData::kFlatIndex);
        for (int i = 0; i < strings.GetSize(); ++i) {
            text += strings[i] + "\r\n";
            ++lines;
        }
    }
    auto* edit = dynamic_cast<CEdit*>(GetDlgItem(ostra::IDC_WIZ_TEXT));
    if (!edit)
        return;
    edit->SetWindowText(text);
    // Setting the text puts the view back at the top; scrolling by the full line count brings the
    // newest lines into sight.
    edit->LineScroll(lines);
}

void CWizResultPage::GetProcStringIdxRange(int& first, int& last) {
    ProcType firstProc = ProcNone;
    ProcType lastProc = ProcNone;
    GetProcRange(m_setup, firstProc, lastProc);
    // UpdateScrollInfoEdit walks from first to last without gaps, so the flat index must keep one
    // section's procedures side by side.
    first = CWizData::ProcIndicesToStringIdx(firstProc, m_section);
    last = CWizData::ProcIndicesToStringIdx(lastProc, m_section);
}

void CWizResultPage::ShowProgressDlg(const char* viewName, const char* caption) {
    if (CProgressDlg* progress = WizData()->ProgressDlg())
        progress->Show(viewName, caption);
}

void CWizResultPage::HideProgressDlg() {
    CProgressDlg* progress = WizData()->ProgressDlg();
    while (progress && progress->IsShown())
        progress->Hide();
}

void CWizResultPage::SetProgressDlgMessage(const char* text) {
    if (CProgressDlg* progress = WizData()->ProgressDlg())
        progress->SetMessage(text);
}

void CWizResultPage::SetProgressDlgPercent(int percent) {
    if (CProgressDlg* progress = WizData()->ProgressDlg())
        progress->SetProgress(percent);
}

BOOL CWizResultPage::AbortedProgressDlg() {
    CProgressDlg* progress = WizData()->ProgressDlg();
    return progress ? progress->Aborted() : FALSE;
}

BOOL CWizResultPage::OnQueryCancel() {
    if (m_busy) {
        plat::MessageBeep(MB_OK);
        return FALSE;
    }
    return AfxMessageBox(GBL_LOAD_STRING(IDS_CANCEL_QUESTION), MB_YESNO) == IDYES;
}

void CWizResultPage::OnCancel() {
    // Stopped before the base class handles the cancel, so a waiting auto-advance cannot press a
    // button on a closing wizard.
    KillAATimer();
    CWizBasePage::OnCancel();
}

void CWizResultPage::OnTimer(UINT_PTR id) {
    // Other timers, and the auto-advance on pages before the last, go to the base class; here just
    // the last page's Finish is handled.
    if (AATimer() == 0 || id != AATimer() || !IsLastPage()) {
        CWizBasePage::OnTimer(id);
        return;
    }
    // Stopped before the press, so a further tick cannot press Finish again.
    KillAATimer();
    if (CPropertySheet* sheet = GetSheet())
        sheet->PressButton(PSBTN_FINISH);
}
