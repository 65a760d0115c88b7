#pragma once
// The program's only top-level window. It lists the acquisition modules the collection found,
// lets the user pick one and offers Verification, Adjustment and Certification; each runs
// LaunchWizard, which checks the calibration fixture and the warm-up time and runs the wizard.
// It owns the module collection and the program's progress dialog, and can run the three tasks
// by itself on a timer when the command line asked for it.
#include <memory>
#include <vector>

#include "app/WizardLaunchSettings.h"
#include "platform/ui/CButton.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/CListBox.h"
#include "wizard/WizTypes.h"

class CAcqModule;
class CAcqModuleArray;
class CKalder;
class CProgressDlg;
class CWizData;

class CAppDlg : public CDialog {
public:
    // The system-menu command of the About box, and the automatic-run timer.
    static constexpr UINT IDM_ABOUTBOX = 0x0010;
    static constexpr UINT_PTR kAutoTimerId = 100;
    static constexpr UINT kAutoTimerPeriodMs = 2000;
    // Uptime after which the analyzer counts as warmed up.
    static constexpr unsigned long long kWarmUpMs = 1800000;

    explicit CAppDlg(UserType userType, CWnd* parent = nullptr);
    ~CAppDlg() override;

    // The options from the command line, set before the dialog runs; all 0 at construction.
    struct Options {
        int characterization = 0;
        int activityMonitor = 0;
        int noWarmupCheck = 0;
        int fastDGOAdjust = 0;
        int autoVerify = 0;
        int autoCalibrate = 0;
        int autoCertify = 0;
        int noWait = 0;
        int noDMMWarn = 0;
        int concise = 0;
        // 18 flags by ProcType, kept (not copied): the caller's array outlives the dialog.
        int* procedureChecks = nullptr;
    };

    void SetCharacterization() { m_options.characterization = 1; }
    void SetActivityMonitor() { m_options.activityMonitor = 1; }
    void SetNoWarmupCheck() { m_options.noWarmupCheck = 1; }
    void SetFastDGOAdjust() { m_options.fastDGOAdjust = 1; }
    void SetNoWait() { m_options.noWait = 1; }
    void SetNoDMMWarn() { m_options.noDMMWarn = 1; }
    void SetConciseInstructions() { m_options.concise = 1; }
    void SetAutoAdvances(int calibrate, int verify, int certify);
    void CheckProcedures(int* checks) { m_options.procedureChecks = checks; }
    // The options as handed over (the start-up's tests read them).
    const Options& GetOptions() const { return m_options; }

    BOOL WarmUpPeriodOK();
    void LaunchWizard(OperMode mode);

    UserType GetUserType() const { return m_userType; }
    CProgressDlg* ProgressDialog() const { return m_progress; }
    CAcqModuleArray* Modules() const { return m_modules.get(); }
    // Hands the modules over once the dialog has ended (SafeState closes them).
    std::unique_ptr<CAcqModuleArray> ReleaseModules();
    // The wizard runs LaunchWizard prepared, in order.
    const std::vector<WizardLaunchSettings>& PreparedLaunches() const { return m_preparedLaunches; }

    BOOL OnInitDialog() override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnButtonAboutHelp();
    void OnButtonVerifyWizard() { LaunchWizard(ModeVerification); }
    void OnButtonAdjustWizard() { LaunchWizard(ModeAdjustment); }
    void OnButtonCertifyWizard() { LaunchWizard(ModeCertification); }
    void OnLbnSelchangeModuleList();

private:
    void FillModuleList();
    void ApplyCustomerButtonRule();
    CAcqModule* SelectedModule();
    // The fixture check; false when the launch ends here. Leaves the progress dialog hidden on
    // every early exit.
    bool CheckFixture(CKalder& kalder, CAcqModule* module);
    // The board checks; false with the message to show when the board does not suit the module.
    bool CheckBoard(CKalder& kalder, CAcqModule* module, CString& refusal);
    void HideProgressCompletely();
    void FillLaunchSettings(WizardLaunchSettings& settings, OperMode mode, CAcqModule* module,
                            CKalder& kalder);
    void ApplyLaunchSettings(CWizData& data, const WizardLaunchSettings& settings);
    // Builds the wizard's pages, runs the sheet modally and deletes the pages when it ends.
    void RunWizard(CWizData& data, OperMode mode);
    void EnableButton(int id, BOOL enable);

    CListBox m_moduleList;
    CButton m_aboutButton;
    std::unique_ptr<CAcqModuleArray> m_modules;
    HICON m_hIcon = nullptr;
    UserType m_userType;
    // Deletes itself when its thread ends (after Shutdown).
    CProgressDlg* m_progress = nullptr;
    UINT_PTR m_autoTimer = 0;
    Options m_options;
    std::vector<WizardLaunchSettings> m_preparedLaunches;
};
