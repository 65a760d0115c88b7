#include "adjust/CKalderApp.h"

#include "adjust/CAboutDlg.h"
#include "adjust/CKalderComm.h"
#include "adjust/CKalderDoc.h"
#include "adjust/CKalderView.h"
#include "adjust/CMainFrame.h"
#include "platform/ui/CCommandLineInfo.h"
#include "platform/ui/CDocTemplate.h"
#include "platform/ui/CRecentFileList.h"
#include "platform/ui/MessageBox.h"
#include "resources/adjust/AdjustResource.h"

CKalderApp::CKalderApp() : CWinApp("OstraCalAdjust") {
    MapClick(ID_APP_ABOUT, [this] { OnAppAbout(); });
}

namespace {

void LinkMessage(const char* text, UINT style) {
    AfxMessageBox(text, style);
}

void WriteRecentFiles() {
    if (CWinApp* app = AfxGetApp(); app && app->m_pRecentFileList)
        app->m_pRecentFileList->WriteList();
}

}  // namespace

BOOL CKalderApp::InitInstance() {
    // The fixture link's boxes are the application's, and a missing board ends it as it ends.
    SetKalderCommReporting({LinkMessage, WriteRecentFiles});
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
