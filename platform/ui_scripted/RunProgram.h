#pragma once
// Runs a program with the scripted display as its display: the entry runs on the program
// thread; OSTRA_UI_SCRIPT names a script of user actions to play (see the README), OSTRA_UI_TRACE
// a trace file to write. Without a script the program runs unattended: boxes get their default
// answers, file dialogs are cancelled. Returns the program's exit code; a script step that fails
// ends the process with exit code 3 after a message naming the line (on standard error and in
// the trace).
#include "platform/ui/ProgramThread.h"

namespace plat::scripted {

int RunProgram(int argc, char** argv, ProgramEntry entry);

}  // namespace plat::scripted
