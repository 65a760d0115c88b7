#pragma once
// The state the instruments are left in, named in one place: whenever a wizard ends, and when
// the program ends, however either ends (finished, cancelled, aborted, or stopped by a signal,
// which ends every window as quit does). Each step says what it leaves safe. A procedure that
// leaves something else live at the end of a wizard (the MIC DACs off zero, say) adds its step to
// the list of the wizard's end in SafeState.cpp.
#include <memory>

class CAcqModuleArray;
class CKalder;

namespace SafeState {

// After every wizard launch, before its fixture driver goes.
void AfterWizard(CKalder& fixture);
// When the program leaves its main dialog: the modules it found (handed over here to be closed;
// may be null) and the frame session.
void AfterProgram(std::unique_ptr<CAcqModuleArray> modules);

}  // namespace SafeState
