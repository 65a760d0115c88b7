#pragma once
// Which instruction texts an instruction page shows, by set-up group, section, mode, module kind,
// probe type, user and the concise option: the string resources to join, in order. The setup and
// hold group builds its text from its steps instead (CSetupHoldSteps::InstructionText) and gets
// no resources here.
#include <vector>

#include "app/core/InstrumentType.h"
#include "app/core/ProbeType.h"
#include "platform/os/WinTypes.h"
#include "wizard/WizTypes.h"

struct InstructionChoice {
    int setup = SetupProbePIC;  // a SetupType; any other value has no text
    int section = -1;
    OperMode mode = ModeVerification;
    InstrumentType kind = InstOstraM2xx;
    ProbeType probe = QX_21;
    UserType user = UserCustomer;
    bool concise = false;
    int numProbes = 0;  // the module's probe sections
    bool analogMuxSelected = false;
};

std::vector<UINT> ChooseInstructionStrings(const InstructionChoice& choice);
