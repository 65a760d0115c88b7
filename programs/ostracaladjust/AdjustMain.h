#pragma once
// The program entry of OstraCalAdjust, run on the program thread by a display.
namespace adjust {

// Registers the program's resources (once per process), builds the application object and runs
// it. Returns the exit code; a missing board ends the process from inside with -1 (255).
int AdjustProgramMain(int argc, char** argv);

}  // namespace adjust
