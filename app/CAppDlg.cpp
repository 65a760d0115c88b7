/*
 * Drives the main window from module list to finished wizard. OnInitDialog creates the module
 * collection and fills the list, and a button or the automatic timer then calls LaunchWizard. That
 * checks the fixture, a stop request and the warm-up time in turn, any of which can end the
 * launch, then gathers the settings, copies them into the wizard data and runs the sheet modally.
 * The user type decides which buttons work and whether the fixture is checked at all. One progress
 * dialog is shared by all launches, and its Show and Hide calls have to balance.
 */
#include "app/CAppDlg.h"

#include "app/CAboutDlg.h"
#include "app/FixtureRules.h"
#include "app/core/GblAppSwError.h"
#include "app/ProcedureSelectionRules.h"
#include "app/SafeState.h"
#include "fixture/CKalder.h"
#include "module/CAcqModule.h"
#include "module/CAcqModuleArray.h"
#include "platform/os/Clock.h"
#include "platform/os/StopSignals.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CDataExchange.h"
#include "platform/ui/CGdiObject.h"
#include "platform/ui/CMenu.h"
#include "platform/ui/MessageBox.h"
#include "resources/ResourceIds.h"
#include "resources/dialogs/AppDialogTemplates.h"
#include "wizard/CProgressDlg.h"
#include "wizard/CWizData.h"
#include "wizard/CWizProcsPage.h"
#include "wizard/CWizSheet.h"

namespace {

constexpr int kSlotFieldWidth = 25;

HICON ProgramIcon() {
    // The handle carries the icon's resource number itself, cast to pointer size.
    return reinterpret_cast<HICON>(static_cast<uintptr_t>(ostra::IDR_MAINFRAME));
}

}  // namespace

// The module collection is not created here but in OnInitDialog, so m_modules is null until the
// dialog runs. The progress dialog exists from here on.
CAppDlg::CAppDlg(UserType userType, CWnd* parent)
    : CDialog(ostra::IDD_OSTRACAL_DIALOG, parent), m_hIcon(ProgramIcon()), m_userType(userType),
      m_progress(new CProgressDlg) {
    MapClick(ostra::IDC_BUTTON_ABOUT_HELP, [this] { OnButtonAboutHelp(); });
    MapClick(ostra::IDC_BUTTON_VERIFY_WIZARD, [this] { OnButtonVerifyWizard(); });
    MapClick(ostra::IDC_BUTTON_ADJUST_WIZARD, [this] { OnButtonAdjustWizard(); });
    MapClick(ostra::IDC_BUTTON_CERTIFY_WIZARD, [this] { OnButtonCertifyWizard(); });
    MapCommand(ostra::IDC_MODULE_LIST, LBN_SELCHANGE, [this] { OnLbnSelchangeModuleList(); });
}

CAppDlg::~CAppDlg() {
    // The progress object belongs to its thread: deleting it while the thread runs would pull the
    // dialog from under it, so it is only asked to end, as OnDestroy does.
    if (m_progress) {
        m_progress->Shutdown(1000);
        // OnDestroy clears the pointer in the same way, so whichever of the two runs first is the
        // only one to call Shutdown.
        m_progress = nullptr;
    }
    // Does nothing when ReleaseModules has already handed the collection over.
    m_modules.reset();
    // A timer dies with its window; only one still alive can fail to be killed.
    if (m_autoTimer != 0 && IsWindow() && !KillTimer(m_autoTimer))
        AfxMessageBox("~CAppDlg KillTimer failed");
    m_autoTimer = 0;
}

// Three ints in a row: the order is calibrate, verify, certify, and the compiler will not notice a
// swap.
void CAppDlg::SetAutoAdvances(int calibrate, int verify, int certify) {
    m_options.autoCalibrate = calibrate;
    m_options.autoVerify = verify;
    m_options.autoCertify = certify;
}

void CAppDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, ostra::IDC_MODULE_LIST, m_moduleList);
    DDX_Control(dx, ostra::IDC_BUTTON_ABOUT_HELP, m_aboutButton);
}

BOOL CAppDlg::OnInitDialog() {
    // The base call comes first because, as in MFC, it runs the data exchange that binds
    // m_moduleList, which FillModuleList needs.
    CDialog::OnInitDialog();
    m_modules = std::make_unique<CAcqModuleArray>();

    CString aboutMenu = GBL_LOAD_STRING(IDS_ABOUTBOX);
    if (CMenu* systemMenu = GetSystemMenu(FALSE); systemMenu && !aboutMenu.IsEmpty()) {
        systemMenu->AppendMenu(MF_SEPARATOR);
        systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutMenu);
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    FillModuleList();
    // Exactly one module changes the instruction text, none disables Certify, and one or more
    // selects the first entry.
    if (m_modules->GetSize() == 1)
        SetDlgItemText(ostra::IDC_INSTRUCTIONS, GBL_LOAD_STRING(IDS_APP_DIALOG_INSTRUCTIONS));
    if (m_modules->GetSize() == 0)
        EnableButton(ostra::IDC_BUTTON_CERTIFY_WIZARD, FALSE);
    else
        m_moduleList.SetCurSel(0);
    // Runs last, so that for a customer its choice of buttons overrides what was set above.
    ApplyCustomerButtonRule();

    // One automatic option is enough to start the timer; OnTimer then runs whichever of the three
    // are set. The delay lets the dialog finish its set-up before a wizard opens over it.
    if (m_options.autoVerify || m_options.autoCalibrate || m_options.autoCertify) {
        m_autoTimer = SetTimer(kAutoTimerId, kAutoTimerPeriodMs);
        if (m_autoTimer == 0)
            AfxMessageBox("CAppDlg::OnInitDialog SetTimer failed");
    }
    return TRUE;
}

void CAppDlg::FillModuleList() {
    // List index i stands for collection element i.
    for (int i = 0; i < m_modules->GetSize(); ++i) {
        CAcqModule* module = m_modules->GetAt(i);
        CString type;
        module->GetModuleType(type);
        // This instrument is listed by type alone, without the slot column.
        if (module->GetInstrumentType() == InstOstraB5x) {
            m_moduleList.AddString(type);
            continue;
        }
        CString slots;
        module->GetSlots(slots);
        slots += ":";
        CString entry;
        // The slot text is padded on the right to 25 characters so that the types line up: a text
        // of 6 is followed by 19 spaces. A longer one is not cut, and pushes its type to the
        // right.
        entry.Format("%-*s%s", kSlotFieldWidth, slots.GetString(), type.GetString());
        m_moduleList.AddString(entry);
    }
}

void CAppDlg::ApplyCustomerButtonRule() {
    if (m_userType != UserCustomer)
        return;
    CAcqModule* first = m_modules->GetSize() > 0 ? m_modules->GetAt(0) : nullptr;
    // A customer can verify and adjust only an InstTarn module. The first module is examined
    // because OnInitDialog has just selected it; later selections go through
    // OnLbnSelchangeModuleList.
    if (!first || first->GetInstrumentType() != InstTarn) {
        EnableButton(ostra::IDC_BUTTON_VERIFY_WIZARD, FALSE);
        EnableButton(ostra::IDC_BUTTON_ADJUST_WIZARD, FALSE);
    }
    if (CWnd* certify = GetDlgItem(ostra::IDC_BUTTON_CERTIFY_WIZARD))
        certify->ShowWindow(SW_HIDE);
}

void CAppDlg::OnLbnSelchangeModuleList() {
    if (m_userType != UserCustomer)
        return;
    CAcqModule* module = SelectedModule();
    // An empty selection counts as not suitable, so both buttons go off with it.
    const BOOL tarn = module && module->GetInstrumentType() == InstTarn;
    EnableButton(ostra::IDC_BUTTON_VERIFY_WIZARD, tarn);
    EnableButton(ostra::IDC_BUTTON_ADJUST_WIZARD, tarn);
    EnableButton(ostra::IDC_BUTTON_CERTIFY_WIZARD, FALSE);
}

void CAppDlg::EnableButton(int id, BOOL enable) {
    if (CWnd* button = GetDlgItem(id))
        button->EnableWindow(enable);
}

CAcqModule* CAppDlg::SelectedModule() {
    if (!m_modules)
        return nullptr;
    const int selection = m_moduleList.GetCurSel();
    // The list box gives a negative index when nothing is selected. Otherwise the index fits the
    // collection directly, because FillModuleList adds one entry per module in the same order.
    return selection < 0 ? nullptr : m_modules->GetAt(selection);
}

// The limit of 1800000 ms is 30 minutes, and exactly 30 minutes does not count as warm yet.
BOOL CAppDlg::WarmUpPeriodOK() {
    // The machine's uptime, not this program's, in 64 bits: a 32-bit tick count wraps after
    // 49.7 days and would then call a long-running analyzer cold.
    return plat::GetTickCount64() > kWarmUpMs;
}

void CAppDlg::HideProgressCompletely() {
    // One Hide undoes one Show, so nested calls need the loop.
    while (m_progress && m_progress->IsShown())
        m_progress->Hide();
}

bool CAppDlg::CheckFixture(CKalder& kalder, CAcqModule* module) {
    m_progress->Show("Checking for optional test fixture.", "Please wait.");
    const CString name = kalder.Name();
    // The fixture is optional: without one the user is told, and the launch goes on.
    if (!kalder.KalderConnected()) {
        m_progress->SetProgress(100);
        m_progress->Hide();
        AfxMessageBox("Optional test fixture not connected", MB_OK);
        return true;
    }
    CString text;
    text.Format("Connecting to %s", name.GetString());
    // This second Show nests inside the first. The Hide after the monitor has loaded undoes this
    // one, and the Hide at the end undoes the first.
    m_progress->Show(text, "");
    text.Format("Loading %s monitor", name.GetString());
    m_progress->SetMessage(text);
    m_progress->SetProgress(0);
    // A monitor that does not start gives a message but does not end the check; CheckBoard decides
    // whether the launch can go on.
    const bool monitorStarted = kalder.StartCustMon() != 0;
    if (!monitorStarted) {
        CString message = GBL_LOAD_STRING(IDS_NO_KALDER_ERR_MSG);
        message.Replace("<KALDERNAME>", kalder.Name());
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    }
    m_progress->SetProgress(100);
    m_progress->Hide();
    // Every early exit hides the dialog completely: the first Show is still outstanding, and a
    // pending appearance would otherwise come up over the main window seconds later.
    if (m_progress->Aborted()) {
        HideProgressCompletely();
        return false;
    }
    CString refusal;
    if (!CheckBoard(kalder, module, refusal)) {
        // A board that answered but did not start its monitor is of no model: the requirement's
        // text would call it the wrong one.
        if (!monitorStarted) {
            refusal = GBL_LOAD_STRING(IDS_KALDER_NOT_IDENTIFIED);
            refusal.Replace("<KALDERNAME>", kalder.Name());
        }
        HideProgressCompletely();
        AfxMessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_progress->Hide();
    return true;
}

bool CAppDlg::CheckBoard(CKalder& kalder, CAcqModule* module, CString& refusal) {
    const KalderType board = kalder.GetBoardType();
    // An unsupported revision only warns, and the checks below still apply.
    if (BoardRevisionUnsupported(board, kalder.GetBoardVersion())) {
        CString warning;
        warning.Format("Unsupported board version of %s may affect timing tests.  Proceed at your own risk.",
                       kalder.Name().GetString());
        AfxMessageBox(warning, MB_OK | MB_ICONEXCLAMATION);
    }
    // With no module selected the lookup uses kNoModuleSelected, so the requirement table covers
    // that case as well.
    const unsigned kind = module ? static_cast<unsigned>(module->GetInstrumentType()) : kNoModuleSelected;
    const FixtureRequirement* requirement = FindFixtureRequirement(kind);
    if (!requirement) {
        refusal = "Unknown module type selected";
        return false;
    }
    // The requirement holds a set of board bits, and the connected board suits when its bit is
    // among them.
    if ((requirement->boards & board) == 0) {
        refusal = GblLoadString(requirement->messageId, requirement->messageSymbol, __FILE__, __LINE__);
        return false;
    }
    // This changes the dialog's own user type, so it outlasts the launch: settings filled in
    // afterwards are a customer's, and later launches skip the fixture check.
    if (kind == InstOstraB5x && board == KalderTypeCal1 && m_userType == UserProbeVendor)
        m_userType = UserCustomer;
    return true;
}

namespace {

// Every way out of a wizard launch leaves the instruments as SafeState says.
class WizardEnd {
public:
    explicit WizardEnd(CKalder& fixture) : m_fixture(fixture) {}
    // The work sits in the destructor so that early returns and exceptions are covered too. The
    // fixture is held by reference and has to outlive this object.
    ~WizardEnd() { SafeState::AfterWizard(m_fixture); }
    WizardEnd(const WizardEnd&) = delete;
    WizardEnd& operator=(const WizardEnd&) = delete;

private:
    CKalder& m_fixture;
};

}  // namespace

void CAppDlg::LaunchWizard(OperMode mode) {
    CKalder kalder(m_userType != UserCustomer);
    CAcqModule* module = SelectedModule();
    CWizData data(module, m_modules.get(), &kalder, m_progress);
    // Declared after kalder and data, so it is destroyed before them and still finds the fixture
    // alive. It stands before the first check, so a launch refused there ends with the same
    // clean-up.
    const WizardEnd end(kalder);
    if (m_userType != UserCustomer && !CheckFixture(kalder, module))
        return;
    // Told to stop while the fixture was checked: no wizard.
    if (plat::StopRequested())
        return;
    // The question is asked only when a module is selected, the uptime is too short and
    // NoWarmupCheck was not given; Cancel ends the launch.
    if (module && !WarmUpPeriodOK() && !m_options.noWarmupCheck) {
        if (AfxMessageBox(GBL_LOAD_STRING(IDS_WARMUP_WARNING_MSG), MB_OKCANCEL | MB_ICONEXCLAMATION) ==
            IDCANCEL)
            return;
    }
    WizardLaunchSettings settings;
    FillLaunchSettings(settings, mode, module, kalder);
    // Recorded only after the checks have passed, so a launch that was refused or cancelled leaves
    // no entry.
    m_preparedLaunches.push_back(settings);
    ApplyLaunchSettings(data, settings);
    RunWizard(data, mode);
}

// Leaves m_modules null, a state SelectedModule and the destructor allow for.
std::unique_ptr<CAcqModuleArray> CAppDlg::ReleaseModules() {
    return std::move(m_modules);
}

void CAppDlg::ApplyLaunchSettings(CWizData& data, const WizardLaunchSettings& settings) {
    // The wizard sees only what is copied here, so a new launch setting needs a line both here and
    // in FillLaunchSettings.
    data.User(settings.user);
    data.Mode(settings.mode);
    data.Characterize(settings.characterize);
    data.DisplayProbeActivityButton(settings.displayProbeActivityButton);
    data.NoWarmupCheck(settings.noWarmupCheck);
    data.FastDGOAdjust(settings.fastDGOAdjust);
    for (int proc = 0; proc < kNumProcTypes; ++proc)
        data.SelectProcedure(proc, settings.procSelected[proc]);
    data.AutoAdvance(settings.autoAdvance);
    data.NoWait(settings.noWait);
    data.NoDMMWarn(settings.noDMMWarn);
    data.ConciseInstructions(settings.conciseInstructions);
}

// The procedure selection page is the sheet's only page at launch; it builds the rest itself.
void CAppDlg::RunWizard(CWizData& data, OperMode mode) {
    CWizSheet sheet(this, mode, m_userType);
    CWizProcsPage procs(&data);
    sheet.AddPage(&procs);
    sheet.SetWizardMode();
    sheet.DoModal();
    HideProgressCompletely();
    // Out of the sheet before they go: the pages it built, last first, then the selection page.
    procs.DeleteLaterPages();
    // procs is declared after sheet and so is destroyed first; the sheet must have let go of it by
    // then.
    sheet.RemovePage(&procs);
}

void CAppDlg::FillLaunchSettings(WizardLaunchSettings& settings, OperMode mode, CAcqModule* module,
                                 CKalder& kalder) {
    settings.module = module;
    settings.user = m_userType;
    settings.mode = mode;
    settings.characterize = m_options.characterization;
    settings.displayProbeActivityButton = m_options.activityMonitor;
    settings.noWarmupCheck = m_options.noWarmupCheck;
    settings.fastDGOAdjust = m_options.fastDGOAdjust;
    // The defaults for this user and mode come first, and a list from the command line replaces
    // them further down.
    const ProcedureSet defaults = DefaultProcedureSelection(m_userType, mode);
    for (int proc = 0; proc < kNumProcTypes; ++proc)
        settings.procSelected[proc] = ProcedureSetHas(defaults, proc) ? 1 : 0;
    // Each mode looks at its own option only. A wizard started by button advances by itself as
    // well when the option for its mode is set.
    const bool autoRun = (mode == ModeVerification && m_options.autoVerify) ||
                         (mode == ModeAdjustment && m_options.autoCalibrate) ||
                         (mode == ModeCertification && m_options.autoCertify);
    if (autoRun) {
        settings.autoAdvance = 1;
        // NoWait takes effect only in an automatic run.
        settings.noWait = m_options.noWait ? 1 : 0;
    }
    // The command line names exactly the procedures to run.
    if (m_options.procedureChecks) {
        for (int proc = 0; proc < kNumProcTypes; ++proc)
            settings.procSelected[proc] = m_options.procedureChecks[proc] ? 1 : 0;
    }
    settings.noDMMWarn = m_options.noDMMWarn ? 1 : 0;
    settings.conciseInstructions = m_options.concise ? 1 : 0;
    settings.fixtureConnected = kalder.KalderConnected();
    settings.fixtureType = kalder.GetBoardType();
}

void CAppDlg::OnTimer(UINT_PTR id) {
    if (m_autoTimer == 0) {
        CDialog::OnTimer(id);
        return;
    }
    // Stopped before any wizard runs, because a modal wizard keeps handling messages and the
    // 2-second timer would fire again and start another on top. If the kill fails, no wizard is
    // started and the program stays open.
    const BOOL killed = KillTimer(m_autoTimer);
    m_autoTimer = 0;
    if (!killed) {
        AfxMessageBox("CAppDlg::OnTimer KillTimer failed");
        return;
    }
    // Always in this order, each wizard to its end; a stop ends the run after the one it ended.
    if (m_options.autoCalibrate && !plat::StopRequested())
        LaunchWizard(ModeAdjustment);
    if (m_options.autoVerify && !plat::StopRequested())
        LaunchWizard(ModeVerification);
    if (m_options.autoCertify && !plat::StopRequested())
        LaunchWizard(ModeCertification);
    // Reached after a stop request too, so an automatic run ends the program either way.
    plat::PostQuitMessage(0);
}

void CAppDlg::OnButtonAboutHelp() {
    CAboutDlg about;
    about.DoModal();
}

void CAppDlg::OnSysCommand(UINT id, LPARAM lParam) {
    // Windows uses the low four bits of a system command itself, so they are masked off: 0x0012
    // still counts as 0x0010.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

void CAppDlg::OnPaint() {
    // Only the minimised window is painted by hand, with the program icon in its middle.
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    // Centred, rounding half up.
    const int x = (client.Width() - iconWidth + 1) / 2;
    // A client height of 37 and an icon height of 32 give (37 - 32 + 1) / 2 = 3, where the exact
    // value is 2.5.
    const int y = (client.Height() - iconHeight + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CAppDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

void CAppDlg::OnDestroy() {
    CDialog::OnDestroy();
    // Shutdown only asks the progress thread to end, and the object then deletes itself, so the
    // pointer must not be used afterwards.
    if (m_progress) {
        m_progress->Shutdown(1000);
        m_progress = nullptr;
    }
}
