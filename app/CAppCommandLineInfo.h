#pragma once
// The command line of OSTRACAL: twelve options and 18 procedure options, each a whole word
// compared without regard to case, with or without a leading '/' or '-' (the framework removes
// it). No option takes a value; anything else is left to the framework and has no effect.
#include "platform/ui/CCommandLineInfo.h"
#include "wizard/WizTypes.h"

class CAppCommandLineInfo : public CCommandLineInfo {
public:
    CAppCommandLineInfo();

    void ParseParam(const char* param, BOOL flag, BOOL last) override;

    UserType userType;
    int characterization;
    int activityMonitor;
    int noWarmupCheck;
    int fastDGOAdjust;
    int autoVerify;
    int autoCalibrate;
    int autoCertify;
    int noWait;
    int noDMMWarn;
    int concise;
    int procedureChecks[kNumProcTypes];

private:
    // Sets the field the option names; false when it names none.
    bool ParseOption(const char* param);
};
