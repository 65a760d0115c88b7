/*
 * Starts the gallery by passing its entry function to the display runner.
 */
#include "platform/ui_run/RunWithDisplay.h"
#include "tools/gallery/GalleryMainDlg.h"

int main(int argc, char** argv) {
    return plat::RunWithDisplay(argc, argv, &gallery::GalleryMain);
}
