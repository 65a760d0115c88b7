#pragma once
// Which display a program runs with. OSTRA_DISPLAY=qt or OSTRA_DISPLAY=scripted chooses. Without
// it: the scripted display when OSTRA_UI_SCRIPT names a script (an unattended run stays unattended
// on a desktop too), else Qt when a display is available (DISPLAY or WAYLAND_DISPLAY set) or
// QT_QPA_PLATFORM names a platform, else the scripted display. A build without Qt always uses
// the scripted display, and refuses OSTRA_DISPLAY=qt.
#include <functional>
#include <string>

namespace plat {

enum class DisplayKind { Qt, Scripted };

struct DisplayChoice {
    bool ok = true;
    DisplayKind kind = DisplayKind::Scripted;
    std::string error;  // when !ok
};

// `lookup` reads an environment variable (null or empty when unset).
using EnvironmentLookup = std::function<const char*(const char* name)>;

DisplayChoice ChooseDisplay(const EnvironmentLookup& lookup, bool qtAvailable);

}  // namespace plat
