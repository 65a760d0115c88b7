#include "adjust/CKalderApp.h"

#include "adjust/CAboutDlg.h"
#include "adjust/CKalderDoc.h"
#include "adjust/CKalderView.h"
#include "adjust/CMainFrame.h"
#include "platform/ui/CCommandLineInfo.h"
#include "platform/ui/CDocTemplate.h"
#include "resources/adjust/AdjustResource.h"

CKalderApp::CKalderApp() : CWinApp("OstraCalAdjust") {
    MapClick(ID_APP_ABOUT, [this] { OnAppAbout(); });
}

BOOL CKalderApp::InitInstance() {
    AfxEnableControlContainer();
    SetRegistryKey("Local AppWizard-Generated Applications");
    LoadStdProfileSettings(4);
    AddDocTemplate(new CSingleDocTemplate(adjust::IDR_MAINFRAME, plat::Make<CKalderDoc>,
                                          plat::Make<CMainFrame>, plat::Make<CKalderView>));
    // A new document (which checks the board) or the file named on the command line.
    CCommandLineInfo info;
    ParseCommandLine(info);
    if (!ProcessShellCommand(info))
        return FALSE;
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    return TRUE;
}

void CKalderApp::OnAppAbout() {
    CAboutDlg about;
    about.DoModal();
}
