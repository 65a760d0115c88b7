/*
 * Opens a modal dialog from a button, with this window as its parent.
 */
#include "tools/gallery/GalleryModelessDlg.h"

#include "tools/gallery/GalleryIds.h"

namespace gallery {

GalleryModelessDlg::GalleryModelessDlg() : CDialog(IDD_MODELESS) {
    MapClick(IDC_OPEN_MODAL, [this] {
        CDialog modal(IDD_MODAL, this);
        modal.DoModal();
    });
}

}  // namespace gallery
