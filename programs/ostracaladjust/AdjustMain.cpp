#include "programs/ostracaladjust/AdjustMain.h"

#include <cstdio>

#include "adjust/CKalderApp.h"
#include "platform/os/Paths.h"
#include "resources/adjust/AdjustResource.h"
#include "resources/adjust/AdjustResources.h"
#include "resources/adjust/AdjustStrings.h"

namespace adjust {

int AdjustProgramMain(int argc, char** argv) {
    RegisterAdjustResources();
    // Built on the program thread, so the boxes of the start-up's board check reach the display.
    CKalderApp theApp;
    return plat::RunApp(theApp, argc, argv);
}

int AdjustAnswerInfoRequest(plat::InfoRequest request) {
    AdjustStrings::Register();
    CString text;
    if (request == plat::InfoRequest::Help)
        text.Format(LoadText(IDS_USAGE_TEXT), plat::WindowsDirectory().c_str());
    else
        text.Format(LoadText(IDS_VERSION_TEXT), kAdjustVersion);
    std::fputs(text, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace adjust
