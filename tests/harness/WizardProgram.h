#pragma once
// A wizard program of a test's own, on the program thread of the scripted display's driver: the
// few steps the main dialog takes before it launches a wizard (the program's resources, the frame
// session, the modules found, the fixture with its customer monitor), then the test's body, which
// builds its wizard data and sheet, and the frame session closed again.
#include <functional>

#include "platform/ui/UiTypes.h"
#include "wizard/WizTypes.h"

class CAcqModuleArray;
class CKalder;
class CWizBasePage;
class CWizData;

namespace harness {

struct WizardProgramContext {
    CAcqModuleArray& modules;
    CKalder& fixture;
    bool monitorStarted;  // the fixture answered and runs its customer monitor
};

// Returns the body's code; 2 when the frame session does not open.
int RunWizardProgram(const std::function<int(WizardProgramContext&)>& body);

// The wizard of `data`'s selection without its selection page: an instruction and a results page
// for every step (BuildStandInPages) in a sheet of the mode and user, run modally to its end.
// `eachPage` sees every page before the sheet runs. Returns the sheet's result.
INT_PTR RunStandInWizard(CWizData& data, OperMode mode, UserType user,
                         const std::function<void(CWizBasePage&)>& eachPage = {});

}  // namespace harness
