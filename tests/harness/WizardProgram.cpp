#include "tests/harness/WizardProgram.h"

#include "fixture/CKalder.h"
#include "module/CAcqModuleArray.h"
#include "module/CciBrinVISASupport.h"
#include "platform/visa/VisaConfig.h"
#include "resources/OstracalStrings.h"
#include "resources/bitmaps/OstracalBitmaps.h"
#include "resources/dialogs/OstracalDialogs.h"

namespace harness {

int RunWizardProgram(const std::function<int(WizardProgramContext&)>& body) {
    ostra::OstracalStrings::Register();
    ostra::OstracalDialogs::Register();
    ostra::OstracalBitmaps::Register();
    CciBrinVISASupport::OstraFrameName(ApplicationOstraCal, "", 0);
    if (CciBrinVISASupport::OstraFrameOpenSession(nullptr) != 1)
        return 2;
    int code = 0;
    {
        CAcqModuleArray modules;
        CKalder fixture(TRUE);
        const bool started = fixture.KalderConnected() && fixture.StartCustMon();
        WizardProgramContext context{modules, fixture, started};
        code = body(context);
    }
    CciBrinVISASupport::OstraFrameCloseSession();
    plat::SelectVisaFrameServer("");
    return code;
}

}  // namespace harness
