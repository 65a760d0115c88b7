/*
 * Start-up takes effect in a strict order: the working directory is set while the object is
 * constructed, and the frame is settled before the main dialog exists. The parsed options reach
 * the dialog in two ways, the user type through its constructor and the rest through setters
 * called before it runs. If the user cancels the connection, InitInstance leaves early and neither
 * the dialog nor the closing steps are reached.
 */
#include "app/CAppMain.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/CAppCommandLineInfo.h"
#include "app/CAppDlg.h"
#include "app/SafeState.h"
#include "app/core/GblHelpers.h"
#include "module/CAcqModuleArray.h"
#include "module/CciBrinVISASupport.h"
#include "platform/frame/OstraFrameDlg.h"
#include "platform/os/Paths.h"
#include "platform/os/SystemError.h"

namespace {

constexpr int kAppId = ApplicationOstraCal;
constexpr bool kFlag = false;
constexpr const char* kAppName = "OSTRACAL";

}  // namespace

CAppMain::CAppMain() : CWinApp("OSTRACAL") {
    CString systemPath;
    GblGetSystemPath(systemPath);
    // Without its system directory the program goes on in the directory it was started in, as
    // designed, and says so: the firmware image and the transcripts are then looked for there.
    if (systemPath.IsEmpty()) {
        std::fprintf(
            stderr,
            "%s: no system directory (registry value \"SystemPath\" missing or empty); working in %s\n",
            kAppName, plat::GetCurrentDirectory().c_str());
        return;
    }
    if (!plat::SetCurrentDirectory(static_cast<const char*>(systemPath))) {
        const std::string reason = plat::FormatSystemMessage(plat::GetLastError());
        std::fprintf(stderr, "%s: the system directory %s cannot be entered (%s); working in %s\n", kAppName,
                     systemPath.GetString(), reason.c_str(), plat::GetCurrentDirectory().c_str());
    }
}

BOOL CAppMain::InitInstance() {
    AfxEnableControlContainer();
    auto options = std::make_unique<CAppCommandLineInfo>();
    ParseCommandLine(*options);
    if (!OpenInstrument())
        return FALSE;

    auto dialog = std::make_unique<CAppDlg>(options->userType, nullptr);
    HandOverOptions(*options, *dialog);
    RunMainDialog(*dialog);
    // The modules are taken out of the dialog while it still exists, so AfterProgram can close
    // them ahead of the frame session.
    SafeState::AfterProgram(dialog->ReleaseModules());
    dialog.reset();
    options.reset();
    return FALSE;
}

INT_PTR CAppMain::RunMainDialog(CAppDlg& dialog) {
    // The pointer refers to an object owned by InitInstance, so it is cleared as soon as DoModal
    // returns and cannot outlive the dialog.
    m_pMainWnd = &dialog;
    INT_PTR result = dialog.DoModal();
    m_pMainWnd = nullptr;
    return result;
}

void CAppMain::HandOverOptions(CAppCommandLineInfo& options, CAppDlg& dialog) {
    if (options.activityMonitor)
        dialog.SetActivityMonitor();
    if (options.noWarmupCheck)
        dialog.SetNoWarmupCheck();
    if (options.fastDGOAdjust)
        dialog.SetFastDGOAdjust();
    dialog.SetAutoAdvances(options.autoCalibrate, options.autoVerify, options.autoCertify);
    if (options.characterization)
        dialog.SetCharacterization();
    if (options.noWait)
        dialog.SetNoWait();
    if (options.noDMMWarn)
        dialog.SetNoDMMWarn();
    if (options.concise)
        dialog.SetConciseInstructions();
    // One non-zero entry is enough to hand over the whole array, once. With all entries zero,
    // CheckProcedures is not called.
    for (int check : options.procedureChecks) {
        if (check) {
            dialog.CheckProcedures(options.procedureChecks);
            break;
        }
    }
}

BOOL CAppMain::OpenInstrument() {
    BOOL again = TRUE;
    BOOL hostDialog = FALSE;
    CString host;
    OstraFrameDlg frameDlg;
    while (again) {
        // The first pass tries AutoStart; the selection dialog takes over after a cancelled
        // AutoStart or when the user asks for it from the status dialog.
        int result =
            hostDialog ? frameDlg.HostSelDialog(kAppId, kFlag, kAppName) : frameDlg.AutoStart(kAppId);
        if (result == IDOK) {
            host = "";
        } else if (result == IDYES) {
            host = frameDlg.hostName;
        } else if (result == IDCANCEL) {
            // Cancel has two meanings: from AutoStart it leads to the selection dialog, from that
            // dialog it ends the program.
            if (hostDialog)
                return FALSE;
            hostDialog = TRUE;
            continue;
        }
        // Open, and again at once with the same host for as long as the user answers Retry.
        for (;;) {
            again = FALSE;
            CciBrinVISASupport::OstraFrameName(ApplicationOstraCal, host, 0);
            int session = 0;
            if (CciBrinVISASupport::OstraFrameOpenSession(&session)) {
                if (hostDialog)
                    frameDlg.OstraStarted(kAppId, kFlag, host);
                break;
            }
            // Clearing this before a retry means that OstraStarted is called only when the first
            // attempt after a host selection succeeds.
            hostDialog = FALSE;
            int answer = frameDlg.StatusDialog(kAppId, kFlag, kAppName, host);
            if (answer == IDCANCEL)
                return FALSE;
            if (answer == IDRETRY)
                continue;
            // Yes and No both lead back to host selection. Any answer not handled here leaves
            // again FALSE, so the function returns TRUE without an open session.
            if (answer == IDYES || answer == IDNO) {
                again = TRUE;
                hostDialog = TRUE;
            }
            break;
        }
    }
    frameDlg.UpdateVisaRM(true);
    return TRUE;
}
