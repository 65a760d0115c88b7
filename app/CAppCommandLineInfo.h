#pragma once
// The command line of OSTRACAL: twelve options and 18 procedure options, each a whole word
// compared without regard to case, with or without a leading '/' or '-' (the framework removes
// it). No option takes a value; anything else is left to the framework and has no effect.
#include <vector>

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

    // The words the parser knows, in the order it tries them: the two user types, the ten
    // other fixed options, the procedure options by ProcType.
    static std::vector<const char*> UserOptionNames();
    static std::vector<const char*> FlagOptionNames();
    static std::vector<const char*> ProcedureOptionNames();

private:
    // Sets the field the option names; false when it names none.
    bool ParseOption(const char* param);
};
