#pragma once
// The program entry of OstraCalAdjust, run on the program thread by a display.
#include "platform/ui/CCommandLineInfo.h"

namespace adjust {

// Registers the program's resources (once per process), builds the application object and runs
// it. Returns the exit code; a missing board ends the process from inside with -1 (255).
int AdjustProgramMain(int argc, char** argv);

// Answers "--help" or "--version" on standard output and returns the exit code (0), before any
// display, window, configuration or board; the request must not be None.
int AdjustAnswerInfoRequest(plat::InfoRequest request);

}  // namespace adjust
