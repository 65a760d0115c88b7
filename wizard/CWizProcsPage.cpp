/*
 * Turns the user's choice of procedures into the pages of the run. The choices live in CWizData:
 * the controls are filled from it, a click is read into it, clashes are settled there and the
 * result is written back to the controls. On activation the shown flags are settled first, because
 * the layout and the enabling both read them, and the controls are filled last. Next reads the
 * controls once more, checks the bench instruments, and only then replaces the later pages with
 * ones for the present selection.
 */
#include "wizard/CWizProcsPage.h"

#include <algorithm>

#include "app/core/GblAppSwError.h"
#include "app/core/GblHelpers.h"
#include "gpib/CDmm.h"
#include "platform/ui/CDataExchange.h"
#include "platform/ui/CListBox.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/MessageBox.h"
#include "resources/ResourceIds.h"
#include "resources/dialogs/WizardPageTemplates.h"
#include "resources/dialogs/WizardProcsPage.h"
#include "wizard/CWizData.h"
#include "wizard/CWizFinishPage.h"
#include "wizard/CWizInstructionPage.h"
#include "wizard/CWizResultPage.h"
#include "wizard/ProcsPageRules.h"
#include "wizard/WizGroupPages.h"

namespace {

// Shown or hidden together by user type; a looping control left out of this list would stay
// visible to every user.
constexpr int kLoopingControls[] = {ostra::IDC_LOOPING_GROUP,   ostra::IDC_LOOP_SINGLE_SHOT,
                                    ostra::IDC_LOOP_UNTIL_FAIL, ostra::IDC_LOOP_CONTINUOUS,
                                    ostra::IDC_LOOP_FOR_COUNT,  ostra::IDC_LOOP_COUNT};

int CheckBoxOf(int proc) {
    return ProcedureCheckBoxId(proc);
}

// The rectangle of a child in its parent's client coordinates.
CRect ChildRect(const CWnd& parent, const CWnd& child) {
    // GetWindowRect answers in screen coordinates, while MoveWindow on a child expects the
    // parent's client coordinates.
    CRect rect;
    child.GetWindowRect(&rect);
    parent.ScreenToClient(&rect);
    return rect;
}

}  // namespace

CWizProcsPage::CWizProcsPage(CWizData* wizData)
    : CWizBasePage(wizData, ostra::IDD_WIZ_PROCS_PAGE),
      m_probeList(OfferedProbeTypes(wizData->FixtureType(), wizData->InstrumentType(), wizData->User(),
                                    wizData->Mode())) {
    // All boxes share one handler, which isn't told which box was clicked; it compares the
    // selection before and after instead.
    for (int proc = 0; proc < kNumProcTypes; ++proc)
        MapClick(static_cast<UINT>(CheckBoxOf(proc)), [this] { OnCheckProcedure(); });
    MapCommand(ostra::IDC_PROBE_LIST, LBN_SELCHANGE, [this] { OnLbnSelchangeList1(); });
}

CWizProcsPage::~CWizProcsPage() = default;

// An id without a control on the page is ignored.
void CWizProcsPage::ShowControl(int id, bool show) {
    if (CWnd* control = GetDlgItem(id))
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CWizProcsPage::ShowOrHideControls() {
    CWizData& data = *WizData();
    for (int proc = 0; proc < kNumProcTypes; ++proc) {
        // The stored flag is part of the test, so a procedure hidden once can't come back here
        // even if the rules would offer it again.
        const bool shown = data.ProcedureShown(proc) &&
                           ProcedureOffered(proc, data.Module() != nullptr, data.User(), data.Mode(),
                                            data.Characterize(), data.InstrumentType());
        // The selection goes with the flag; otherwise a box nobody can see could still ask for an
        // instrument on Next.
        if (!shown) {
            data.ShowProcedure(proc, 0);
            data.SelectProcedure(proc, 0);
        }
        ShowControl(CheckBoxOf(proc), shown);
    }
    for (int setup = SetupProbePIC; setup <= SetupRestoreDefaults; ++setup) {
        ProcType first = ProcNone;
        ProcType last = ProcNone;
        // The range includes both ends, and the loops here count through the enums, so the
        // procedures of a group must have consecutive values.
        GetProcRange(setup, first, last);
        bool any = false;
        for (int proc = first; proc <= last; ++proc)
            any = any || data.ProcedureShown(proc);
        ShowControl(GroupHeadingId(setup), any);
    }

    for (int id : kLoopingControls)
        ShowControl(id, data.User() == UserManufacturing);
    const bool tarnCustomer = data.User() == UserCustomer && data.InstrumentType() == InstTarn;
    ShowControl(ostra::IDC_TEXT_TARN_ADJUSTMENT, tarnCustomer && data.Mode() == ModeAdjustment);
    ShowControl(ostra::IDC_TEXT_TARN_VERIFICATION, tarnCustomer && data.Mode() == ModeVerification);
    ShowControl(ostra::IDC_TEXT_PROBE_VENDOR, data.User() == UserProbeVendor);

    // A customer works with the customer's deskew fixture only, and chooses no probe.
    const bool customer = data.User() == UserCustomer;
    ShowControl(ostra::IDC_PROBE_LIST_LABEL, !customer);
    ShowControl(ostra::IDC_PROBE_LIST, !customer);
    if (customer)
        data.ProbeFlavor(CUST_DESKEW_FIXT);
    else
        FillProbeList();
}

void CWizProcsPage::FillProbeList() {
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(ostra::IDC_PROBE_LIST));
    if (!list)
        return;
    // This runs on each activation, so without the reset the entries would pile up.
    list->ResetContent();
    // Rows are added in the order of m_probeList, because DoDataExchange uses the row number as an
    // index into it.
    for (ProbeType probe : m_probeList)
        list->AddString(CWizData::ProbeTypeToProbeName(probe));
    // The box is only as tall as its entries need, up to the row limit: 20 types with rows 16 high
    // give 13 * 16 + 5 = 213.
    const int rows = std::min(static_cast<int>(m_probeList.size()), kMaxListRows);
    const CRect rect = ChildRect(*this, *list);
    list->MoveWindow(rect.left, rect.top, rect.Width(), list->GetItemHeight(0) * rows + 5);
}

// Changes the position only; the size stays as it is.
void CWizProcsPage::MoveControlTo(int id, int left, int top) {
    CWnd* control = GetDlgItem(id);
    if (!control)
        return;
    const CRect rect = ChildRect(*this, *control);
    control->MoveWindow(left, top, rect.Width(), rect.Height());
}

// Lays the page out from two marker controls: one gives the place of the first heading, the other
// the column of the boxes, and their vertical distance is the step. The markers themselves aren't
// moved, so each activation starts from the same place.
void CWizProcsPage::ArrangeControls() {
    CWnd* headingMarker = GetDlgItem(ostra::IDC_POS1);
    CWnd* boxMarker = GetDlgItem(ostra::IDC_POS2);
    if (!headingMarker || !boxMarker)
        GBL_APP_SW_ERROR("The procedure page lacks its position markers");
    const CRect headingAt = ChildRect(*this, *headingMarker);
    const CRect boxAt = ChildRect(*this, *boxMarker);
    // With markers at 40 and 60 the step is 20: the first heading goes to 40, its two boxes to 60
    // and 80, and the next heading to 80 + 2 * 20 = 120.
    const int step = boxAt.top - headingAt.top;
    const CWizData& data = *WizData();
    int top = headingAt.top;
    for (int setup = SetupProbePIC; setup <= SetupRestoreDefaults; ++setup) {
        ProcType first = ProcNone;
        ProcType last = ProcNone;
        GetProcRange(setup, first, last);
        bool any = false;
        for (int proc = first; proc <= last; ++proc)
            any = any || data.ProcedureShown(proc);
        if (!any)
            continue;
        MoveControlTo(GroupHeadingId(setup), headingAt.left, top);
        for (int proc = first; proc <= last; ++proc) {
            if (!data.ProcedureShown(proc))
                continue;
            top += step;
            MoveControlTo(CheckBoxOf(proc), boxAt.left, top);
        }
        top += 2 * step;
    }
}

// Starts with each shown procedure enabled and then only takes away; no later rule enables a box
// again, so the rules can't undo one another.
void CWizProcsPage::EnableDisableControls() {
    CWizData& data = *WizData();
    bool enabled[kNumProcTypes] = {};
    for (int proc = 0; proc < kNumProcTypes; ++proc) {
        if (!data.ProcedureShown(proc))
            continue;
        enabled[proc] = true;
        if (!ProbeAllowsProcedure(data.ProbeFlavor(), proc, data.FixtureType(), data.InstrumentType(),
                                  data.User(), data.Mode())) {
            // A procedure the probe rules out is also unselected; just greying its box would leave
            // it in the run.
            data.SelectProcedure(proc, 0);
            enabled[proc] = false;
        }
    }
    // Certification thresholds and the deskew of a B5x analyzer run as selected, but are not
    // the user's choice.
    enabled[CertifyThresholds] = false;
    if (data.InstrumentType() == InstOstraB5x)
        enabled[Deskew] = false;
    // Merging takes at least two modules, so with fewer the selection is dropped as well.
    if (data.NumMergeableModules() < 2) {
        enabled[MergeDeskew] = false;
        data.SelectProcedure(MergeDeskew, 0);
    }
    // A customer adjusts a group as a whole: its first box chooses for all of them.
    if (data.User() == UserCustomer && data.Mode() == ModeAdjustment) {
        for (int setup = SetupProbePIC; setup <= SetupRestoreDefaults; ++setup) {
            ProcType first = ProcNone;
            ProcType last = ProcNone;
            GetProcRange(setup, first, last);
            // Hidden procedures don't count as the first. If the first shown box was disabled
            // above, the whole group stays disabled.
            bool firstShown = true;
            for (int proc = first; proc <= last; ++proc) {
                if (!data.ProcedureShown(proc))
                    continue;
                if (!firstShown)
                    enabled[proc] = false;
                firstShown = false;
            }
        }
    }
    for (int proc = 0; proc < kNumProcTypes; ++proc) {
        CWnd* box = GetDlgItem(CheckBoxOf(proc));
        if (!box || !data.ProcedureShown(proc))
            continue;
        box->EnableWindow(enabled[proc] ? TRUE : FALSE);
        box->RedrawWindow();
    }
}

// Serves both directions: each local is loaded from the data before its DDX call, so filling the
// controls shows the present value, and only a save writes it back.
void CWizProcsPage::DoDataExchange(CDataExchange* dx) {
    CWizBasePage::DoDataExchange(dx);
    CWizData& data = *WizData();
    if (data.User() == UserCustomer) {
        data.ProbeFlavor(CUST_DESKEW_FIXT);
    } else {
        // A probe type that is not offered selects nothing and stays until the user picks one.
        const auto found = std::find(m_probeList.begin(), m_probeList.end(), data.ProbeFlavor());
        int index = found == m_probeList.end() ? -1 : static_cast<int>(found - m_probeList.begin());
        DDX_LBIndex(dx, ostra::IDC_PROBE_LIST, index);
        if (dx->m_bSaveAndValidate && index >= 0 && index < static_cast<int>(m_probeList.size()))
            data.ProbeFlavor(m_probeList[static_cast<size_t>(index)]);
    }

    // DDX_Radio counts the buttons from the first of the group, so their order must match
    // LoopType. It gives -1 when none is checked, which the range test drops.
    int looping = data.Looping();
    DDX_Radio(dx, ostra::IDC_LOOP_SINGLE_SHOT, looping);
    if (dx->m_bSaveAndValidate && looping >= LoopSingleShot && looping <= LoopContinuous)
        data.Looping(static_cast<LoopType>(looping));

    // A count outside the limits, such as 0, fails the exchange and the stored limit stays.
    int limit = data.LoopLimit();
    DDX_Text(dx, ostra::IDC_LOOP_COUNT, limit);
    DDV_MinMaxInt(dx, limit, kMinLoopLimit, kMaxLoopLimit);
    if (dx->m_bSaveAndValidate && !dx->Failed())
        data.LoopLimit(limit);

    // Disabled boxes are exchanged too, so a procedure that runs as selected without being the
    // user's choice keeps its state. After a failed loop count no box is stored.
    for (int proc = 0; proc < kNumProcTypes; ++proc) {
        int selected = data.ProcedureSelected(proc);
        DDX_Check(dx, CheckBoxOf(proc), selected);
        if (dx->m_bSaveAndValidate && !dx->Failed())
            data.SelectProcedure(proc, selected ? 1 : 0);
    }
}

void CWizProcsPage::OnCheckProcedure() {
    CWizData& data = *WizData();
    // Read before UpdateData overwrites the data; these two tell below which side of a clash was
    // there first.
    const bool picWasSelected = data.ProcedureSelected(ProbeGainAndOffset) != 0;
    const bool restoreWasSelected = data.ProcedureSelected(RestoreDefaults) != 0;
    UpdateData(TRUE);

    // Any selected procedure from InputResistance to AnalogGainAndOffset counts, so the enum
    // values between these two must stay in that family.
    bool micSelected = false;
    for (int proc = InputResistance; proc <= AnalogGainAndOffset; ++proc)
        micSelected = micSelected || data.ProcedureSelected(proc);
    if (data.ProcedureSelected(ProbeGainAndOffset) && micSelected) {
        AfxMessageBox(GBL_LOAD_STRING(IDS_PIC_AND_MIC_TOGETHER));
        // The click that made the clash is undone.
        if (picWasSelected) {
            // The whole range is cleared, since the handler doesn't know which of its boxes was
            // clicked.
            for (int proc = InputResistance; proc <= AnalogGainAndOffset; ++proc)
                data.SelectProcedure(proc, 0);
        } else {
            data.SelectProcedure(ProbeGainAndOffset, 0);
        }
    }
    // If the restore was already selected, a deskew box is the new click and the restore goes;
    // otherwise the restore is new and both deskews go.
    if (data.ProcedureSelected(RestoreDefaults) &&
        (data.ProcedureSelected(Deskew) || data.ProcedureSelected(MergeDeskew))) {
        AfxMessageBox(GBL_LOAD_STRING(IDS_RESTORE_WITH_DESKEW));
        // The newer choice stays.
        if (restoreWasSelected) {
            data.SelectProcedure(RestoreDefaults, 0);
        } else {
            data.SelectProcedure(Deskew, 0);
            data.SelectProcedure(MergeDeskew, 0);
        }
    }
    // Runs after the clashes are settled, so that a first box cleared there clears its whole group
    // too.
    if (data.User() == UserCustomer && data.Mode() == ModeAdjustment) {
        for (int setup = SetupProbePIC; setup <= SetupRestoreDefaults; ++setup) {
            ProcType first = ProcNone;
            ProcType last = ProcNone;
            GetProcRange(setup, first, last);
            // -1 means no shown procedure has been met yet; the first one sets the value that the
            // others in the group take over.
            int groupChoice = -1;
            for (int proc = first; proc <= last; ++proc) {
                if (!data.ProcedureShown(proc))
                    continue;
                if (groupChoice < 0)
                    groupChoice = data.ProcedureSelected(proc);
                data.SelectProcedure(proc, groupChoice);
            }
        }
    }
    // Shows the corrected selection; without it the boxes would still stand as they were clicked.
    UpdateData(FALSE);
}

void CWizProcsPage::OnLbnSelchangeList1() {
    // The new probe type has to be in the data before the rules are applied, and the second
    // exchange then clears the boxes of procedures they unselected.
    UpdateData(TRUE);
    EnableDisableControls();
    UpdateData(FALSE);
}

BOOL CWizProcsPage::GPIBInstrumentsReady() {
    CWizData& data = *WizData();
    // Adds up the needs of all selected procedures, so each instrument is looked for once however
    // many of them use it.
    bool needDmm = false;
    bool needScope = false;
    for (int proc = 0; proc < kNumProcTypes; ++proc) {
        if (!data.ProcedureSelected(proc))
            continue;
        needDmm = needDmm || ProcedurePropertyOf(proc).needsDmm;
        needScope = needScope || ProcedurePropertyOf(proc).needsScope;
    }
    data.InitGPIBInstruments(needDmm, needScope);
    // A missing instrument shows as a null pointer, with the reason kept in the data. One that no
    // selected procedure needs is never a reason to stop.
    if (needDmm && !data.Dmm()) {
        AfxMessageBox(GBL_LOAD_STRING(IDS_DMM_CONNECT_FAILED) + " " + data.DmmErrMsg(),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (needScope && !data.Scope()) {
        AfxMessageBox(GBL_LOAD_STRING(IDS_SCOPE_CONNECT_FAILED) + " " + data.ScopeErrMsg(),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Only a warning: the run may go on with the rear terminals. The meter can't be null here, as
    // the test above has already returned in that case.
    if (needDmm && !data.Dmm()->FrontTerminalsSelected() && !data.NoDMMWarn())
        AfxMessageBox(GBL_LOAD_STRING(IDS_DMM_REAR_TERMINALS), MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
}

BOOL CWizProcsPage::OnSetActive() {
    CWizData& data = *WizData();
    CString title;
    title.Format("%s %s", ModeName().GetString(), GBL_LOAD_STRING(IDS_PROCEDURES).GetString());
    SetDlgItemText(ostra::IDC_WIZ_TITLE, title);
    ShowOrHideControls();
    ArrangeControls();
    EnableDisableControls();
    // Comes after the enabling rules, which may have unselected procedures.
    UpdateData(FALSE);
    // Nothing comes before this page, so Back isn't offered.
    if (CPropertySheet* sheet = GetSheet())
        sheet->SetWizardButtons(PSWIZB_NEXT);
    ShowProbeActivityButton();
    const BOOL active = CWizBasePage::OnSetActive();
    // Tells the user but doesn't hold the page.
    if (data.Mode() == ModeCertification && data.FixtureType() == KalderTypeNone)
        AfxMessageBox(GBL_LOAD_STRING(IDS_NO_CERTIFICATION_WITHOUT_FIXTURE));
    // Started after the message box, so the time the box stays open doesn't count.
    if (data.AutoAdvance())
        StartAATimer();
    return active;
}

LRESULT CWizProcsPage::OnWizardNext() {
    CWizData& data = *WizData();
    // A page that stays must not press Next again by itself.
    KillAATimer();
    // What an earlier pass left behind is cleared before the checks, so it's gone even when the
    // page then stays.
    data.ClearProcedureStrings();
    data.RunRecord().Clear();
    data.SuggestedSaveFileName(CString());
    // The exchange must come first, because the instrument check reads the selection it stores; if
    // it fails, no instrument is looked for.
    if (!UpdateData(TRUE) || !GPIBInstrumentsReady())
        return -1;
    // Only reached once the checks have passed, so a refused Next leaves the pages built earlier
    // in place.
    DeleteLaterPages();
    BuildLaterPages();
    data.UpdateDateString();
    return CWizBasePage::OnWizardNext();
}

// The sheet gets a plain pointer while m_laterPages owns the page, so a page must leave the sheet
// before it's deleted. The pointer is handed over before the move, which empties `page`.
void CWizProcsPage::AddLaterPage(std::unique_ptr<CWizBasePage> page) {
    if (CPropertySheet* sheet = GetSheet())
        sheet->AddPage(page.get());
    m_laterPages.push_back(std::move(page));
}

// Pages are added in the order the wizard walks them. One group with sections 0 and 1 gives
// instruction and results for 0, the same for 1, and the finish page: five pages. With no group
// selected, just the finish page is added.
void CWizProcsPage::BuildLaterPages() {
    CWizData& data = *WizData();
    for (int setup = SetupProbePIC; setup <= SetupRestoreDefaults; ++setup) {
        if (!GroupSelected(data, setup))
            continue;
        for (int section : GroupSections(data, setup)) {
            AddLaterPage(
                std::make_unique<CWizInstructionPage>(&data, static_cast<SetupType>(setup), section));
            AddLaterPage(std::make_unique<CWizResultPage>(&data, setup, section));
        }
    }
    AddLaterPage(std::make_unique<CWizFinishPage>(&data));
}

// Each page is taken out of the sheet before pop_back destroys it, or the sheet would keep a
// pointer to a deleted page. Without a sheet the pages are just freed.
void CWizProcsPage::DeleteLaterPages() {
    CPropertySheet* sheet = GetSheet();
    while (!m_laterPages.empty()) {
        if (sheet)
            sheet->RemovePage(m_laterPages.back().get());
        m_laterPages.pop_back();
    }
}
