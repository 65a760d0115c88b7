/*
 * Fills a results page with the names of procedures without starting them. OnSetActive builds the
 * title, takes the list from ListedLines, shows the wizard's current status and sets the buttons.
 * Nothing is written to the results, and there is no busy state, so the buttons are usable at once
 * and Cancel asks its question whenever it is pressed.
 */
#include "wizard/CWizStandInResultPage.h"

#include "app/core/GblAppSwError.h"
#include "app/core/GblHelpers.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/MessageBox.h"
#include "resources/ResourceIds.h"
#include "resources/dialogs/WizardPageTemplates.h"
#include "wizard/CWizData.h"

CWizStandInResultPage::CWizStandInResultPage(CWizData* wizData, int setup, int section)
    : CWizBasePage(wizData, ostra::IDD_WIZ_RESULT_PAGE), m_setup(setup), m_section(section) {}

bool CWizStandInResultPage::IsLastPage() const {
    CPropertySheet* sheet = GetSheet();
    return sheet && sheet->GetPageIndex(this) == sheet->GetPageCount() - 1;
}

// Replaces whatever the caller's array held. A procedure is listed when it is both shown and
// selected, the same two tests the running page applies before a launch.
void CWizStandInResultPage::ListedLines(CStringArray& lines) {
    lines.RemoveAll();
    CWizData& data = *WizData();
    ProcType first = ProcNone;
    ProcType last = ProcNone;
    GetProcRange(m_setup, first, last);
    const CString section = StepSectionText(m_setup, m_section);
    // The second bound keeps a range that reaches past the known types from asking for a name or
    // flag that does not exist.
    for (int proc = first; proc <= last && proc < kNumProcTypes; ++proc) {
        if (!data.ProcedureShown(proc) || !data.ProcedureSelected(proc))
            continue;
        CString name = GblLoadStringsAndSelect(IDS_PROC_TYPE_NAMES, ',', proc);
        // A procedure with an empty entry in the name list gets the restore-defaults text, so its
        // line is not blank.
        if (name.IsEmpty())
            name = GBL_LOAD_STRING(IDS_STANDIN_RESTORE_DEFAULTS);
        if (!section.IsEmpty())
            name += " " + section;
        lines.Add("    " + name);
    }
    // The heading goes in last because its wording depends on whether a procedure was found: two
    // procedures give three lines, none gives the single "none" text.
    lines.InsertAt(0,
                   GBL_LOAD_STRING(lines.IsEmpty() ? IDS_STANDIN_RESULTS_NONE : IDS_STANDIN_RESULTS_HEADING));
}

BOOL CWizStandInResultPage::OnSetActive() {
    CWizData& data = *WizData();
    CString group = GblLoadStringsAndSelect(IDS_SETUP_TYPE_NAMES, ',', m_setup);
    const CString section = StepSectionText(m_setup, m_section);
    if (!section.IsEmpty())
        group += " " + section;
    const CString results = GBL_LOAD_STRING(IDS_RESULTS);
    CString title;
    // Without a group name the shorter format avoids two blanks in a row before the results word.
    if (group.IsEmpty())
        title.Format("%s - %s", ModeName().GetString(), results.GetString());
    else
        title.Format("%s - %s %s", ModeName().GetString(), group.GetString(), results.GetString());
    SetDlgItemText(ostra::IDC_WIZ_TITLE, title);

    CStringArray lines;
    ListedLines(lines);
    CString text;
    for (int i = 0; i < lines.GetSize(); ++i)
        text += lines[i] + "\r\n";
    SetDlgItemText(ostra::IDC_WIZ_TEXT, text);

    CString status;
    StatusToString(status);
    UpdateStatusLabel(status);
    if (CPropertySheet* sheet = GetSheet())
        sheet->SetWizardButtons(PSWIZB_BACK | (IsLastPage() ? PSWIZB_FINISH : PSWIZB_NEXT));
    ShowProbeActivityButton();
    // As the results page: the run goes on by itself after the step's work, which happens only
    // when the page is entered with Next.
    if (data.AutoAdvance() && data.DirectionNext())
        StartAATimer();
    return CWizBasePage::OnSetActive();
}

void CWizStandInResultPage::OnTimer(UINT_PTR id) {
    // On earlier pages the base class handles the auto-advance tick; on the last page there is no
    // next one, so the tick presses Finish.
    if (AATimer() == 0 || id != AATimer() || !IsLastPage()) {
        CWizBasePage::OnTimer(id);
        return;
    }
    // Stopping the timer first keeps a second tick from pressing Finish again.
    KillAATimer();
    if (CPropertySheet* sheet = GetSheet())
        sheet->PressButton(PSBTN_FINISH);
}

BOOL CWizStandInResultPage::OnQueryCancel() {
    return AfxMessageBox(GBL_LOAD_STRING(IDS_CANCEL_QUESTION), MB_YESNO) == IDYES;
}
