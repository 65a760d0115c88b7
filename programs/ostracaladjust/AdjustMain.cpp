#include "programs/ostracaladjust/AdjustMain.h"

#include "adjust/CKalderApp.h"
#include "resources/adjust/AdjustResources.h"

namespace adjust {

int AdjustProgramMain(int argc, char** argv) {
    RegisterAdjustResources();
    // Built on the program thread, so the boxes of the start-up's board check reach the display.
    CKalderApp theApp;
    return plat::RunApp(theApp, argc, argv);
}

}  // namespace adjust
