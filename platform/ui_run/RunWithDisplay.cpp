/*
 * Sets up signal handling, chooses a display from the environment, and hands the entry to the
 * matching runner, whose exit code it returns. A refused choice ends the run before the entry is
 * called.
 */
#include "platform/ui_run/RunWithDisplay.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os/StopSignals.h"
#include "platform/ui_run/DisplayChoice.h"
#include "platform/ui_scripted/RunProgram.h"
#ifdef OSTRA_HAVE_QT_DISPLAY
#include "platform/ui_qt/RunQtDisplay.h"
#endif

namespace plat {

namespace {

#ifdef OSTRA_HAVE_QT_DISPLAY
constexpr bool kQtAvailable = true;
#else
constexpr bool kQtAvailable = false;
#endif

}  // namespace

int RunWithDisplay(int argc, char** argv, ProgramEntry entry) {
    // Before any thread starts, so that every later thread inherits what it ignores.
    InstallStopSignals();
    const DisplayChoice choice =
        ChooseDisplay([](const char* name) { return std::getenv(name); }, kQtAvailable);
    if (!choice.ok) {
        std::fprintf(stderr, "%s\n", choice.error.c_str());
        return 2;
    }
#ifdef OSTRA_HAVE_QT_DISPLAY
    // Compiled out without Qt; ChooseDisplay was then given false and cannot answer Qt.
    if (choice.kind == DisplayKind::Qt)
        return RunQtDisplay(argc, argv, std::move(entry));
#endif
    return scripted::RunProgram(argc, argv, std::move(entry));
}

}  // namespace plat
