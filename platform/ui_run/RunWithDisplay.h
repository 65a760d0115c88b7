#pragma once
// The one call a program's main makes: chooses the display (see DisplayChoice.h), runs the
// entry with it and returns the exit code. An OSTRA_DISPLAY value it cannot honour is reported
// on standard error and gives exit code 2. SIGTERM, SIGINT and SIGHUP stop the program in order
// and SIGPIPE is ignored from here on (platform/os/StopSignals.h).
#include "platform/ui/ProgramThread.h"

namespace plat {

int RunWithDisplay(int argc, char** argv, ProgramEntry entry);

}  // namespace plat
