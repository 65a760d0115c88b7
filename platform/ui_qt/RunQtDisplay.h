#pragma once
// Runs a program in real windows: QApplication on the calling thread (the process's main
// thread), the Qt display installed, the entry on the program thread. Returns when the entry has
// returned, with its exit code. Qt's own arguments (-platform, -style, ...) are taken out before
// the entry sees the command line.
#include "platform/ui/ProgramThread.h"

namespace plat {

int RunQtDisplay(int argc, char** argv, ProgramEntry entry);

}  // namespace plat
