#include "app/SafeState.h"

#include "fixture/CKalder.h"
#include "module/CAcqModuleArray.h"
#include "module/CciBrinVISASupport.h"

namespace SafeState {
namespace {

struct WizardEndStep {
    const char* leaves;  // what the step makes safe, for the reader
    void (*apply)(CKalder& fixture);
};

struct ProgramEndStep {
    const char* leaves;
    void (*apply)(std::unique_ptr<CAcqModuleArray>& modules);
};

// The board's Reset puts every register back (DACs, routing, DMM mux, pulse and setup/hold
// generators, clock enable) and restarts its boot monitor, where the next search finds it.
void ResetFixture(CKalder& fixture) {
    fixture.RunQuillMon();
}

// Each module closes its session as it goes, the resource manager's session last.
void CloseModuleSessions(std::unique_ptr<CAcqModuleArray>& modules) {
    modules.reset();
}

void CloseFrameSession(std::unique_ptr<CAcqModuleArray>&) {
    CciBrinVISASupport::OstraFrameCloseSession();
}

constexpr WizardEndStep kAfterWizard[] = {
    {"fixture: stimulus off, every register at rest, back in its boot monitor", ResetFixture},
};

constexpr ProgramEndStep kAfterProgram[] = {
    {"modules: every session closed", CloseModuleSessions},
    {"frame: the frame session closed", CloseFrameSession},
};

}  // namespace

void AfterWizard(CKalder& fixture) {
    for (const WizardEndStep& step : kAfterWizard)
        step.apply(fixture);
}

void AfterProgram(std::unique_ptr<CAcqModuleArray> modules) {
    for (const ProgramEndStep& step : kAfterProgram)
        step.apply(modules);
}

}  // namespace SafeState
