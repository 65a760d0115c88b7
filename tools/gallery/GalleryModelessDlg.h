#pragma once
// A modeless window that opens a modal dialog over itself.
#include "platform/ui/CDialog.h"

namespace gallery {

class GalleryModelessDlg : public CDialog {
public:
    GalleryModelessDlg();
    void OnCancel() override { DestroyWindow(); }
};

}  // namespace gallery
