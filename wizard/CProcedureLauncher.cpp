#include "wizard/CProcedureLauncher.h"

#include <atomic>

namespace {

// Installed on one thread and read on the program thread; atomic so that a test may install its
// own while no wizard runs.
std::atomic<CProcedureLauncher*> g_launcher{nullptr};

}  // namespace

void GblSetProcedureLauncher(CProcedureLauncher* launcher) {
    g_launcher.store(launcher);
}

CProcedureLauncher* GblProcedureLauncher() {
    return g_launcher.load();
}
