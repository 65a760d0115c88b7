#include "tools/gallery/GalleryMainDlg.h"
#ifdef OSTRA_GALLERY_WITH_DISPLAY_CHOICE
#include "platform/ui_run/RunWithDisplay.h"
#else
#include "platform/ui_scripted/RunProgram.h"
#endif

int main(int argc, char** argv) {
#ifdef OSTRA_GALLERY_WITH_DISPLAY_CHOICE
    return plat::RunWithDisplay(argc, argv, &gallery::GalleryMain);
#else
    return plat::scripted::RunProgram(argc, argv, &gallery::GalleryMain);
#endif
}
