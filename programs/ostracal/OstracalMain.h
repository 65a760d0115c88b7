#pragma once
// The program entry of OSTRACAL, run on the program thread by a display.
#include "platform/ui/CCommandLineInfo.h"

namespace ostra {

// Registers the string table, the dialog templates (the program's and the host-selection
// component's) and the program icon. Once per process, before the first window.
void RegisterOstracalResources();

// Registers the string table and the dialog templates, builds the application object (which
// makes the system directory current) and runs it. Returns the exit code.
int OstracalProgramMain(int argc, char** argv);

// Takes the time scale the virtual bench hands over in OSTRA_TIME_SCALE, before anything waits,
// and says on standard error when it is not 1. Returns 0, or the exit code (2) after saying why
// the value is refused.
int OstracalApplyTimeScale();

// Answers "--help" or "--version" on standard output and returns the exit code (0), before any
// display, window, configuration or instrument; the request must not be None.
int OstracalAnswerInfoRequest(plat::InfoRequest request);

}  // namespace ostra
