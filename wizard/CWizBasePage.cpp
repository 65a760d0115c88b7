/*
 * Gives the wizard pages their common behaviour: texts drawn from the shared wizard data, a timer
 * that presses Next, and the highlighting of static controls. OnSetActive fills the header each
 * time a page comes up. StartAATimer arms the timer, and OnTimer kills it before pressing Next, so
 * one start gives at most one press; OnWizardBack and OnWizardNext kill it as well and pass the
 * direction to the wizard data. The period is shared by all pages, while the timer id is kept per
 * page, with 0 meaning that none runs.
 */
#include "wizard/CWizBasePage.h"

#include <atomic>

#include "app/core/GblAppSwError.h"
#include "app/core/GblHelpers.h"
#include "module/CAcqModule.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/MessageBox.h"
#include "resources/ResourceIds.h"
#include "resources/dialogs/WizardPageTemplates.h"
#include "wizard/CSetupHoldSteps.h"
#include "wizard/CWizData.h"

namespace {

// Read when a timer starts, so a new period does not reach a timer that is already running.
std::atomic<UINT> g_aaPeriodMs{CWizBasePage::kAAPeriodMs};

struct ProcRange {
    ProcType first;
    ProcType last;
};

// The procedures of each set-up group, contiguous identifiers.
constexpr ProcRange kSetupProcedures[] = {
    {ProbeGainAndOffset, ProbeGainAndOffset},  // SetupProbePIC
    {InputResistance, AnalogGainAndOffset},    // SetupModuleMIC
    {CertifyThresholds, CertifyThresholds},    // SetupCertification
    {Thresholds, AnalogCharacterization},      // SetupModuleProbeGO
    {Deskew, AnalogMux},                       // SetupModuleProbeTiming
    {SetupAndHold, SetupAndHold},              // SetupSetupHold
    {MergeDeskew, MergeDeskew},                // SetupMergedDeskew
    {RestoreDefaults, RestoreDefaults},        // SetupRestoreDefaults
};

// The item of the mode names: the number of halvings that take the mode value to 1.
int ModeIndex(OperMode mode) {
    // Mode values are taken as single bits: 4 is halved to 2 and then to 1, which gives item 2.
    // Both 0 and 1 give item 0.
    int index = 0;
    for (unsigned value = static_cast<unsigned>(mode); value > 1; value /= 2)
        ++index;
    return index;
}

// The connectors of the probes and cables whose module ends reach the probe interface card one at
// a time, by section.
CString ProbePicConnector(ProbeType probe, int section) {
    switch (probe) {
    case QX_32:
        return section == 0 ? "QX-32+CQ" : "QX-32";
    case LNK2X:
        return section == 0 ? "LNK2X_M" : "LNK2X_S1";
    case LNK4X:
        if (section == 0)
            return "LNK4X_M";
        return section == 1 ? "LNK4X_S1" : "LNK4X_S2";
    default:
        return CString();
    }
}

}  // namespace

void CWizBasePage::SetAAPeriodForTests(UINT periodMs) {
    g_aaPeriodMs.store(periodMs ? periodMs : kAAPeriodMs);
}

CWizBasePage::CWizBasePage(CWizData* wizData, UINT templateId)
    : CPropertyPage(templateId), m_wizData(wizData) {
    // The name is picked once here, so a later change of the wizard data's mode does not reach the
    // title. The wizard data must not be null.
    m_modeName = GblLoadStringsAndSelect(IDS_OPER_MODE_NAMES, ',', ModeIndex(wizData->Mode()));
    SetTitle(m_modeName);
    MapClick(ostra::IDC_BUTTON_PROBE_ACTIVITY, [this] { OnBnClickedButtonProbeActivity(); });
}

CWizBasePage::~CWizBasePage() {
    // A timer dies with its window; only one still alive can be killed here.
    if (m_aaTimer != 0 && IsWindow())
        KillAATimer();
    m_aaTimer = 0;
}

void CWizBasePage::GetProcRange(int setup, ProcType& first, ProcType& last) {
    // The set-up value is used as the row index, so the table's rows must stay in the order of the
    // set-up values named beside them.
    if (setup < 0 || setup >= static_cast<int>(sizeof kSetupProcedures / sizeof kSetupProcedures[0])) {
        first = ProcNone;
        last = ProcNone;
        return;
    }
    first = kSetupProcedures[setup].first;
    last = kSetupProcedures[setup].last;
}

void CWizBasePage::GetSlotModuleString(CString& text) {
    text.Empty();
    CAcqModule* module = m_wizData->Module();
    if (!module)
        return;
    CString type;
    module->GetModuleType(type);
    if (m_wizData->InstrumentType() & InstOstraB5x) {
        text = type;
        return;
    }
    CString slots;
    module->GetSlots(slots);
    text.Format("%s - %s", slots.GetString(), type.GetString());
}

void CWizBasePage::GetSerialString(CString& text) {
    text.Empty();
    CAcqModule* module = m_wizData->Module();
    if (!module)
        return;
    CString serial;
    module->GetSerialNumber(serial);
    text.Format("%s %s", GBL_LOAD_STRING(IDS_SERIAL_NUMBER_STRING).GetString(), serial.GetString());
}

CString CWizBasePage::StepSectionText(int setup, int section) {
    CWizData& data = *m_wizData;
    CAcqModule* module = data.Module();
    switch (setup) {
    case SetupSetupHold:
        return CSetupHoldSteps::StepName(data.ProbeFlavor(), module, data.User(), section);
    case SetupMergedDeskew: {
        CString text;
        // Section 0 reads as 0 on a Tarn analyzer and as 1 on the others.
        text.Format(GBL_LOAD_STRING(IDS_SLAVE_SECTION),
                    data.InstrumentType() == InstTarn ? section : section + 1);
        return text;
    }
    case SetupProbePIC:
        return ProbePicConnector(data.ProbeFlavor(), section);
    default:
        break;
    }
    // The range check stands after the switch because the groups above do not count the module's
    // probes: a setup and hold step can be as high as 15 on a module with four of them.
    if (!module || section < 0 || section >= module->NumProbes())
        return CString();
    if (data.ProbeFlavor() == QX_32)
        return module->ProbeSectionName(section, 3);
    return module->ProbeName(section);
}

void CWizBasePage::StatusToString(CString& text) {
    text = GblLoadStringsAndSelect(IDS_STATUS_NAMES, ',', static_cast<int>(m_wizData->Status()));
}

void CWizBasePage::UpdateStatusLabel(const char* text) {
    SetDlgItemText(ostra::IDC_WIZ_STATUS, text);
}

BOOL CWizBasePage::OnSetActive() {
    CString text;
    GetSlotModuleString(text);
    SetDlgItemText(ostra::IDC_WIZ_SLOT_MODULE, text);
    GetSerialString(text);
    SetDlgItemText(ostra::IDC_WIZ_SERIAL, text);
    return CPropertyPage::OnSetActive();
}

void CWizBasePage::ShowProbeActivityButton() {
    if (CWnd* button = GetDlgItem(ostra::IDC_BUTTON_PROBE_ACTIVITY))
        button->ShowWindow(m_wizData->DisplayProbeActivityButton() ? SW_SHOW : SW_HIDE);
}

void CWizBasePage::StartAATimer() {
    // A second start keeps the running timer, so the wait is not drawn out.
    if (m_aaTimer != 0)
        return;
    CPropertySheet* sheet = GetSheet();
    const int index = sheet ? sheet->GetPageIndex(this) : 0;
    // The page at index 3 gets id 203; a negative index, or a page without a sheet, gets 200.
    m_aaTimer = SetTimer(kAATimerBase + static_cast<UINT_PTR>(index < 0 ? 0 : index), g_aaPeriodMs.load());
    if (m_aaTimer == 0)
        AfxMessageBox(GBL_LOAD_STRING(IDS_AA_TIMER_START_FAILED));
}

void CWizBasePage::KillAATimer() {
    if (m_aaTimer == 0)
        return;
    const BOOL killed = KillTimer(m_aaTimer);
    // The id is cleared before the message box, so that a tick handled while the box is up no
    // longer matches in OnTimer and cannot press Next.
    m_aaTimer = 0;
    if (!killed)
        AfxMessageBox(GBL_LOAD_STRING(IDS_AA_TIMER_KILL_FAILED));
}

// The tick presses Next exactly as the technician would.
void CWizBasePage::OnTimer(UINT_PTR id) {
    if (m_aaTimer == 0 || id != m_aaTimer) {
        CPropertyPage::OnTimer(id);
        return;
    }
    KillAATimer();
    if (CPropertySheet* sheet = GetSheet())
        sheet->PressButton(PSBTN_NEXT);
}

LRESULT CWizBasePage::OnWizardBack() {
    m_wizData->DirectionNext(0);
    // Without this, a tick still due could press Next on top of the technician's own choice.
    KillAATimer();
    return CPropertyPage::OnWizardBack();
}

LRESULT CWizBasePage::OnWizardNext() {
    m_wizData->DirectionNext(1);
    KillAATimer();
    return CPropertyPage::OnWizardNext();
}

bool CWizBasePage::HighlightStatics() const {
    const bool automatic = m_wizData->AutoAdvance() != 0;
    // Busy outranks the rest. An instruction page loses its highlight only when automatic advance
    // and no-wait are both set, as it otherwise still waits for the technician; other pages lose
    // it with automatic advance alone.
    if (m_busy)
        return false;
    if (m_instructionPage)
        return !(automatic && m_wizData->NoWait());
    return !automatic;
}

// The brush is never given a colour: the highlighted control is filled with its text background,
// so the whole control shows yellow.
HBRUSH CWizBasePage::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
    if (ctlColor != CTLCOLOR_STATIC || !HighlightStatics())
        return CPropertyPage::OnCtlColor(dc, control, ctlColor);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkColor(RGB(255, 255, 0));
    return m_brush;
}

void CWizBasePage::OnDestroy() {
    CPropertyPage::OnDestroy();
    // The window's timer ended with it.
    m_aaTimer = 0;
    m_brush.DeleteObject();
}

void CWizBasePage::OnBnClickedButtonProbeActivity() {
    m_wizData->DisplayProbeActivityDialog();
}
