#pragma once
// The launcher the program installs for the results pages (wizard/CProcedureLauncher.h): a plain
// CProcedure on the page runs the page's current procedure.
#include "wizard/CProcedureLauncher.h"

class CProcedureDispatch : public CProcedureLauncher {
public:
    StatusType LaunchProcedure(CWizResultPage* page) override;
};
