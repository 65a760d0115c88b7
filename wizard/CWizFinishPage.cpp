/*
 * Shows the run's collected result lines, stores them and decides whether the wizard may close.
 * Activation rebuilds the text and clears the saved state; Save then gets a path, appends the
 * result block and hands over to SaveRunData for the structured records. MayLeave guards both
 * finishing and cancelling, relying on m_saved and m_saveFailed as Save left them. With automatic
 * advance on, activation saves at once and starts a timer, and OnTimer presses Finish.
 */
#include "wizard/CWizFinishPage.h"

#include <cstdio>

#include "app/core/CIniReader.h"
#include "app/core/GblAppSwError.h"
#include "app/core/GblHelpers.h"
#include "app/core/RunOutcome.h"
#include "platform/os/Paths.h"
#include "platform/ui/CDataExchange.h"
#include "platform/ui/CEdit.h"
#include "platform/ui/CFileDialog.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/MessageBox.h"
#include "resources/ResourceIds.h"
#include "resources/dialogs/WizardFinishPage.h"
#include "resources/dialogs/WizardPageTemplates.h"
#include "results/RunJson.h"
#include "wizard/CWizData.h"
#include "wizard/ResultFile.h"
#include "wizard/RunResults.h"

namespace {

// The results may be long: a looping run keeps every line of every loop.
constexpr int kMaxResultsChars = 999999999;
// The name buffer of the Save As dialog: 260 characters with the terminating zero.
constexpr int kMaxFileNameChars = 259;

}  // namespace

CWizFinishPage::CWizFinishPage(CWizData* wizData) : CWizBasePage(wizData, ostra::IDD_WIZ_FINISH_PAGE) {
    MapClick(ostra::IDC_FINISH_SAVE_AS, [this] { OnSaveButton(); });
    MapClick(ostra::IDC_FINISH_REPORT, [this] { OnReportButton(); });
}

void CWizFinishPage::GetPurpose(CString& text) {
    text.Format("%s - %s", ModeName().GetString(), GBL_LOAD_STRING(IDS_RESULTS).GetString());
}

// Collects the lines from the wizard data again instead of taking them from the text box, so the
// saved block does not depend on what the control holds.
CString CWizFinishPage::ResultBlock() {
    CString purpose;
    GetPurpose(purpose);
    CString slotModule;
    GetSlotModuleString(slotModule);
    CString serial;
    GetSerialString(serial);
    CStringArray lines;
    CollectResultLines(*WizData(), lines);
    return ResultFileBlock(purpose, slotModule, WizData()->FinishDate(), serial, WizData()->ByName(), lines);
}

// Runs in both directions. The date is only ever shown, while the operator's name is also read
// back.
void CWizFinishPage::DoDataExchange(CDataExchange* dx) {
    CWizBasePage::DoDataExchange(dx);
    DDX_Text(dx, ostra::IDC_WIZ_TEXT, m_resultsText);
    DDV_MaxChars(dx, m_resultsText, kMaxResultsChars);
    if (!dx->m_bSaveAndValidate)
        SetDlgItemText(ostra::IDC_FINISH_DATE, WizData()->FinishDate());
    // The name belongs to the wizard data, so it passes through a local copy and is stored only
    // when the exchange into variables has not failed.
    CString byName = WizData()->ByName();
    DDX_Text(dx, ostra::IDC_FINISH_BY, byName);
    if (dx->m_bSaveAndValidate && !dx->Failed())
        WizData()->ByName(byName);
}

BOOL CWizFinishPage::OnSetActive() {
    CWizData& data = *WizData();
    // Each activation counts as unsaved, so results saved before the operator went back and
    // returned must be saved again.
    m_saved = 0;
    m_saveFailed = false;
    CStringArray lines;
    CollectResultLines(data, lines);
    m_resultsText = JoinCrLfLines(lines);
    UpdateData(FALSE);

    CString purpose;
    GetPurpose(purpose);
    SetDlgItemText(ostra::IDC_WIZ_TITLE, purpose);
    CancelToClose();
    if (CPropertySheet* sheet = GetSheet())
        sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    ShowProbeActivityButton();
    const BOOL active = CWizBasePage::OnSetActive();
    if (auto* results = dynamic_cast<CEdit*>(GetDlgItem(ostra::IDC_WIZ_TEXT)))
        results->SetCaretToEnd();
    // The result of Save is not needed here: it leaves its outcome in m_saved and m_saveFailed,
    // which MayLeave reads once the timer has pressed Finish.
    if (data.AutoAdvance()) {
        Save();
        StartAATimer();
    }
    return active;
}

void CWizFinishPage::OnSaveButton() {
    Save();
}

// Returns true only when the result file was appended to. Refused input or an empty path returns
// false without setting m_saveFailed, which marks a failed write alone.
bool CWizFinishPage::Save() {
    if (!UpdateData(TRUE))
        return false;
    const CString path = ChooseFile();
    if (path.IsEmpty())
        return false;
    CString error;
    if (!AppendResultFile(path, ResultBlock(), error)) {
        // Nobody may be there to read the box: an unattended run says it where its starter looks.
        if (WizData()->AutoAdvance())
            std::fprintf(stderr, "OSTRACAL: the results were not saved: %s\n", error.GetString());
        AfxMessageBox(error, MB_OK | MB_ICONEXCLAMATION);
        m_saveFailed = true;
        return false;
    }
    m_saved = 1;
    m_saveFailed = false;
    // The results count as saved from here on; trouble with the records or the history is reported
    // but does not change that.
    SaveRunData(path);
    return true;
}

void CWizFinishPage::SaveRunData(const CString& path) {
    CWizData& data = *WizData();
    const results::Run run = RunOfWizard(data, ModeName());
    CString error;
    CString text;
    // The journal holds the run's records already; a result file elsewhere gets them beside it.
    data.RunJournal().Finish(ModeName());
    const bool besideJournal =
        results::JsonLinesPathBeside(plat::NativePath(path.str())) == data.RunJournal().Path();
    if (!besideJournal && !AppendRunRecords(path, run, error)) {
        GblNoteOutputNotWritten(RunOutput::Journal);
        text.Format(GBL_LOAD_STRING(IDS_RESULT_RECORDS_FAILED), error.GetString());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
    // Tried even when appending the records failed, since the two outputs do not depend on each
    // other.
    if (!StoreRunInHistory(run, error)) {
        GblNoteOutputNotWritten(RunOutput::History);
        std::fprintf(stderr, "OSTRACAL: this run was not stored in the results history: %s\n",
                     error.GetString());
        text.Format(GBL_LOAD_STRING(IDS_RESULT_HISTORY_FAILED), error.GetString());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
}

// Writing a report does not set m_saved, so MayLeave still asks about unsaved results afterwards.
void CWizFinishPage::OnReportButton() {
    if (!UpdateData(TRUE))
        return;
    // The extension is replaced only when something stands before the dot: "unit.txt" becomes
    // "unit.html" and "unit" becomes "unit.html", but ".txt" becomes ".txt.html".
    CString suggested = PlainFileName(WizData()->SuggestedSaveFileName());
    if (suggested.IsEmpty())
        suggested = "report.html";
    else if (const int dot = suggested.ReverseFind('.'); dot > 0)
        suggested = suggested.Left(dot) + ".html";
    else
        suggested += ".html";
    const CString filter = GBL_LOAD_STRING(IDS_REPORT_FILE_FILTER);
    CFileDialog dialog(FALSE, "html", suggested.Left(kMaxFileNameChars),
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, this);
    if (dialog.DoModal() != IDOK)
        return;
    CString error;
    if (!WriteRunCertificate(dialog.GetPathName(), RunOfWizard(*WizData(), ModeName()), error)) {
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_REPORT_FAILED), error.GetString());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
}

CString CWizFinishPage::ChooseFile() {
    // An unattended run gets its path from the configured directory, without a dialog. In either
    // case Save takes an empty path as nothing to write.
    if (WizData()->AutoAdvance()) {
        CIniReader ini;
        return UnattendedResultPath(ini.DefaultSaveDirectory());
    }
    // The suggestion is made of instrument replies: it must stay a plain name in the folder the
    // operator is in.
    const CString suggested = PlainFileName(WizData()->SuggestedSaveFileName()).Left(kMaxFileNameChars);
    const CString filter = GBL_LOAD_STRING(IDS_RESULT_FILE_FILTER);
    // No overwrite question: the file is appended to.
    CFileDialog dialog(FALSE, "txt", suggested, OFN_HIDEREADONLY, filter, this);
    if (dialog.DoModal() != IDOK)
        return CString();
    return dialog.GetPathName();
}

// The automatic advance finishes the wizard.
void CWizFinishPage::OnTimer(UINT_PTR id) {
    // The test for 0 keeps a timer message from being taken for the automatic advance when none is
    // running.
    if (AATimer() == 0 || id != AATimer()) {
        CWizBasePage::OnTimer(id);
        return;
    }
    plat::MessageBeep(MB_OK);
    // Stopped before Finish is pressed, because finishing may open a message box, and a timer
    // still running could fire again behind it.
    KillAATimer();
    if (CPropertySheet* sheet = GetSheet())
        sheet->PressButton(PSBTN_FINISH);
}

bool CWizFinishPage::MayLeave() {
    if (m_saved)
        return true;
    // An unattended save that failed has been said; asking to save again would fail the same way
    // and keep the wizard waiting for nobody. The run ends, and its exit code says the results
    // were not saved.
    if (WizData()->AutoAdvance() && m_saveFailed) {
        GblNoteOutputNotWritten(RunOutput::ResultFile);
        return true;
    }
    // Any answer but Yes leaves without saving. After Yes, Save decides, so cancelling the file
    // dialog keeps the wizard open.
    if (AfxMessageBox(GBL_LOAD_STRING(IDS_RESULTS_NOT_SAVED), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return true;
    return Save();
}

BOOL CWizFinishPage::OnWizardFinish() {
    if (!MayLeave())
        return FALSE;
    return CWizBasePage::OnWizardFinish();
}

// Closing the wizard asks the same question as finishing it, so unsaved results are not dropped
// unasked on this way out either.
BOOL CWizFinishPage::OnQueryCancel() {
    return MayLeave() ? TRUE : FALSE;
}
