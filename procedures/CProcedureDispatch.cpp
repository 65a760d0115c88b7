/*
 * Runs each launch through a CProcedure that exists only for that call.
 */
#include "procedures/CProcedureDispatch.h"

#include "procedures/CProcedure.h"

StatusType CProcedureDispatch::LaunchProcedure(CWizResultPage* page) {
    CProcedure procedure(page);
    return procedure.LaunchProcedure();
}
