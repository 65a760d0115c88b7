/*
 * Runs the main window, whose buttons each open another kind of window and mostly report the
 * outcome in the status line. Modal windows live on the handler's stack, while the modeless one
 * and the worker thread are members because they outlast the click. GalleryMain registers the
 * resources before it builds the dialog, which depends on its template.
 */
#include "tools/gallery/GalleryMainDlg.h"

#include "platform/ui/CMenu.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/MessageBox.h"
#include "tools/gallery/GalleryControlsDlg.h"
#include "tools/gallery/GalleryIds.h"
#include "tools/gallery/GalleryProgress.h"
#include "tools/gallery/GalleryResources.h"
#include "tools/gallery/GalleryWizard.h"

namespace gallery {

GalleryMainDlg::GalleryMainDlg() : CDialog(IDD_GALLERY) {
    MapClick(IDC_OPEN_CONTROLS, [this] {
        GalleryControlsDlg controls(this);
        INT_PTR r = controls.DoModal();
        SetStatus(r == IDOK ? CString("Controls: OK, name ") + controls.m_name
                            : CString("Controls: cancelled"));
    });
    MapClick(IDC_OPEN_MODELESS, [this] {
        // Closing the modeless window destroys the window but leaves the object here, so the
        // pointer alone doesn't show that it is open. A closed one is replaced below.
        if (m_modeless && m_modeless->IsWindow()) {
            m_modeless->SetFocus();
            return;
        }
        m_modeless = std::make_unique<GalleryModelessDlg>();
        m_modeless->Create(IDD_MODELESS, this);
        m_modeless->ShowWindow(SW_SHOW);
    });
    MapClick(IDC_OPEN_WIZARD, [this] {
        INT_PTR r = RunGalleryWizard(this);
        SetStatus(r == ID_WIZFINISH ? "Wizard: finished" : "Wizard: cancelled");
    });
    MapClick(IDC_OPEN_PROGRESS,
             [this] { SetStatus(RunGalleryProgress() ? "Progress: aborted" : "Progress: done"); });
    MapClick(IDC_WORKER_BOX, [this] {
        // Assigning to a std::thread that is still joinable ends the program, so the previous
        // worker is joined first. The destructor joins for the same reason.
        if (m_worker.joinable())
            m_worker.join();
        m_worker =
            std::thread([] { AfxMessageBox("A message from a worker thread.", MB_OK | MB_ICONINFORMATION); });
        SetStatus("Worker box shown");
    });
}

GalleryMainDlg::~GalleryMainDlg() {
    if (m_worker.joinable())
        m_worker.join();
}

BOOL GalleryMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CMenu* menu = GetSystemMenu(FALSE);
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, IDM_ABOUT, "&About Gallery...");
    return TRUE;
}

void GalleryMainDlg::OnSysCommand(UINT id, LPARAM lParam) {
    // Windows uses the low four bits of a system command itself, so they are masked off: 0x13
    // still matches IDM_ABOUT, which is 0x10.
    if ((id & 0xFFF0) == IDM_ABOUT) {
        AfxMessageBox("Gallery of the window framework.");
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

int GalleryMain(int, char**) {
    plat::SetAppTitle("Gallery");
    RegisterResources();
    GalleryMainDlg dialog;
    INT_PTR r = dialog.DoModal();
    return r == IDOK ? 0 : 1;
}

}  // namespace gallery
