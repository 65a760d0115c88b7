#pragma once
// The gallery's main window: a button for each kind of window.
#include <memory>
#include <thread>

#include "platform/ui/CDialog.h"
#include "tools/gallery/GalleryModelessDlg.h"

namespace gallery {

class GalleryMainDlg : public CDialog {
public:
    GalleryMainDlg();
    ~GalleryMainDlg() override;
    BOOL OnInitDialog() override;
    void OnSysCommand(UINT id, LPARAM lParam) override;

private:
    void SetStatus(const char* text) { SetDlgItemText(1606, text); }
    std::unique_ptr<GalleryModelessDlg> m_modeless;
    std::thread m_worker;
};

// The program's entry: registers the resources and runs the main window.
int GalleryMain(int argc, char** argv);

}  // namespace gallery
