#include "programs/ostracal/OstracalMain.h"

#include <cstdio>

#include "app/AppUsage.h"
#include "app/CAppMain.h"
#include "app/core/GblHelpers.h"
#include "app/core/RunOutcome.h"
#include "platform/os/ScaledClock.h"
#include "platform/frame/OstraFrameDlg.h"
#include "platform/ui/DialogTemplate.h"
#include "procedures/CProcedure.h"
#include "procedures/CProcedureDispatch.h"
#include "resources/OstracalStrings.h"
#include "resources/bitmaps/OstracalBitmaps.h"
#include "resources/bitmaps/OstracalIcon.h"
#include "resources/dialogs/OstracalDialogs.h"
#include "wizard/CProcedureLauncher.h"

namespace ostra {
namespace {

// The program's templates and those of the host-selection component it binds through.
const plat::DialogTemplateTable& DialogTable() {
    static const plat::DialogTemplateTable table = [] {
        plat::DialogTemplateTable all;
        OstracalDialogs::AddAll(all);
        OstraFrameDlg::AddTemplates(all);
        return all;
    }();
    return table;
}

}  // namespace

void RegisterOstracalResources() {
    OstracalStrings::Register();
    OstracalBitmaps::Register();
    plat::SetDialogTemplates(&DialogTable());
    static const std::shared_ptr<const plat::BitmapData> icon = OstracalIcon(32);
    plat::SetProgramIcon(icon);
}

int OstracalProgramMain(int argc, char** argv) {
    RegisterOstracalResources();
    // The application object works before any window exists (the system directory); built here,
    // on the program thread, a message box it shows reaches the display.
    CAppMain theApp;
    // The results pages run the procedures through the dispatch; the wizard does not link them.
    GblResetRunOutcome();
    CProcedure::LoadDebugFlag();
    CProcedureDispatch dispatch;
    GblSetProcedureLauncher(&dispatch);
    const int code = plat::RunApp(theApp, argc, argv);
    GblSetProcedureLauncher(nullptr);
    // A run that ended of itself but lost an output says so.
    return code != 0 ? code : GblRunExitCode();
}

int OstracalApplyTimeScale() {
    std::string error;
    if (!plat::InstallTimeScaleFromEnvironment(error)) {
        std::fprintf(stderr, "ostracal: %s: %s\n", plat::kTimeScaleVariable, error.c_str());
        return 2;
    }
    OstracalStrings::Register();
    if (const CString notice = GblTimeScaleNotice(); !notice.IsEmpty())
        std::fprintf(stderr, "ostracal: %s\n", static_cast<const char*>(notice));
    return 0;
}

int OstracalAnswerInfoRequest(plat::InfoRequest request) {
    OstracalStrings::Register();
    const CString text = request == plat::InfoRequest::Help ? OstracalUsageText() : OstracalVersionText();
    std::fputs(text, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace ostra
