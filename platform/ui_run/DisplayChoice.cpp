/*
 * Picks the display from environment values read through the caller's lookup. An explicit request
 * is settled first and is the only path that can fail; without one, a script and then the signs of
 * a desktop decide.
 */
#include "platform/ui_run/DisplayChoice.h"

#include <strings.h>

namespace plat {

namespace {

// An empty value counts as unset, so an empty OSTRA_DISPLAY leads to the automatic choice.
bool IsSet(const char* value) {
    return value && *value;
}

}  // namespace

DisplayChoice ChooseDisplay(const EnvironmentLookup& lookup, bool qtAvailable) {
    DisplayChoice choice;
    const char* requested = lookup("OSTRA_DISPLAY");
    if (IsSet(requested)) {
        if (strcasecmp(requested, "scripted") == 0)
            return choice;
        if (strcasecmp(requested, "qt") != 0) {
            choice.ok = false;
            choice.error =
                std::string("OSTRA_DISPLAY must be \"qt\" or \"scripted\", not \"") + requested + "\"";
            return choice;
        }
        if (!qtAvailable) {
            choice.ok = false;
            choice.error = "OSTRA_DISPLAY=qt, but this build has no Qt display";
            return choice;
        }
        choice.kind = DisplayKind::Qt;
        return choice;
    }
    if (IsSet(lookup("OSTRA_UI_SCRIPT")) || !qtAvailable)
        return choice;
    if (IsSet(lookup("DISPLAY")) || IsSet(lookup("WAYLAND_DISPLAY")) || IsSet(lookup("QT_QPA_PLATFORM")))
        choice.kind = DisplayKind::Qt;
    return choice;
}

}  // namespace plat
