#pragma once
// How the wizard runs a procedure without knowing the procedures. The results page starts each
// selected procedure through the launcher the program installs at start-up (the procedures'
// dispatch, CProcedure::LaunchProcedure), and the procedures write back through the results page.
// So the procedures link the wizard and the wizard never links them; a test installs a launcher
// of its own that returns the statuses it scripts.
#include "wizard/WizTypes.h"

class CWizResultPage;

class CProcedureLauncher {
public:
    virtual ~CProcedureLauncher() = default;
    // Runs the page's current procedure (its Procedure(), for its section) to its end and returns
    // its status.
    virtual StatusType LaunchProcedure(CWizResultPage* page) = 0;
};

// Installs the launcher the results pages use; nullptr removes it. Set before the wizard runs;
// the caller keeps ownership and removes it before destroying it.
void GblSetProcedureLauncher(CProcedureLauncher* launcher);
// The installed launcher, or nullptr when none is.
CProcedureLauncher* GblProcedureLauncher();
