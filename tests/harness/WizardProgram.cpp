/*
 * Sets up what a wizard needs around a test's body and runs a wizard sheet modally. Resources are
 * registered and the frame session is opened before modules or fixture exist, and they are gone
 * again before it closes.
 */
#include "tests/harness/WizardProgram.h"

#include "fixture/CKalder.h"
#include "module/CAcqModuleArray.h"
#include "module/CciBrinVISASupport.h"
#include "platform/visa/VisaConfig.h"
#include "resources/OstracalStrings.h"
#include "resources/bitmaps/OstracalBitmaps.h"
#include "resources/dialogs/OstracalDialogs.h"
#include "wizard/CWizBasePage.h"
#include "wizard/CWizData.h"
#include "wizard/CWizSheet.h"
#include "wizard/WizGroupPages.h"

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
        // The inner scope destroys the fixture and then the modules while the session is still
        // open.
        CAcqModuleArray modules;
        CKalder fixture(TRUE);
        // The monitor is started only if the fixture answered. The body runs either way and must
        // check the flag itself.
        const bool started = fixture.KalderConnected() && fixture.StartCustMon();
        WizardProgramContext context{modules, fixture, started};
        code = body(context);
    }
    CciBrinVISASupport::OstraFrameCloseSession();
    plat::SelectVisaFrameServer("");
    return code;
}

INT_PTR RunStandInWizard(CWizData& data, OperMode mode, UserType user,
                         const std::function<void(CWizBasePage&)>& eachPage) {
    CWizSheet sheet(nullptr, mode, user);
    std::vector<std::unique_ptr<CWizBasePage>> pages = BuildStandInPages(data);
    for (const std::unique_ptr<CWizBasePage>& page : pages) {
        if (eachPage)
            eachPage(*page);
        sheet.AddPage(page.get());
    }
    sheet.SetWizardMode();
    const INT_PTR result = sheet.DoModal();
    // The sheet holds plain pointers to pages owned by the vector, which is destroyed before the
    // sheet, so the pages are detached first.
    while (sheet.GetPageCount() > 0)
        sheet.RemovePage(sheet.GetPageCount() - 1);
    return result;
}

}  // namespace harness
