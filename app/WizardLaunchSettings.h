#pragma once
// What the main dialog hands a wizard run: task, user, options and the initial procedure
// selection, as LaunchWizard fills them for the wizard data.
#include "app/core/KalderType.h"
#include "wizard/WizTypes.h"

class CAcqModule;

struct WizardLaunchSettings {
    CAcqModule* module = nullptr;
    UserType user = UserCustomer;
    OperMode mode = ModeVerification;
    int characterize = 0;
    int displayProbeActivityButton = 0;
    int noWarmupCheck = 0;
    int fastDGOAdjust = 0;
    int autoAdvance = 0;
    int noWait = 0;
    int noDMMWarn = 0;
    int conciseInstructions = 0;
    int procSelected[kNumProcTypes] = {};
    // The fixture as the check left it.
    int fixtureConnected = 0;
    KalderType fixtureType = KalderTypeNone;
};
