#pragma once
// The main dialog of OSTRACAL.
//
// FIXME: this is the start-up's stand-in until the main dialog proper is built: the real
// template with its Close button, and the setters the start-up hands the command line to. The
// module list, the task buttons, the About box and the automatic run are not wired yet.
#include "platform/ui/CDialog.h"
#include "wizard/WizTypes.h"

class CAppDlg : public CDialog {
public:
    CAppDlg(UserType userType, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    // Called by the start-up before the dialog runs.
    void SetCharacterization() { characterization = 1; }
    void SetActivityMonitor() { activityMonitor = 1; }
    void SetNoWarmupCheck() { noWarmupCheck = 1; }
    void SetFastDGOAdjust() { fastDGOAdjust = 1; }
    void SetAutoAdvances(int calibrate, int verify, int certify);
    void SetNoWait() { noWait = 1; }
    void SetNoDMMWarn() { noDMMWarn = 1; }
    void SetConciseInstructions() { concise = 1; }
    // Keeps the pointer (not owned): 18 flags indexed by ProcType.
    void CheckProcedures(int* checks) { procedureChecks = checks; }

    UserType GetUserType() const { return userType; }

    // The options as handed over (read by the start-up's tests).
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
    int* procedureChecks = nullptr;

private:
    UserType userType;
};
