// The display a program runs with, from its environment.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/ui_run/DisplayChoice.h"

namespace {

using plat::ChooseDisplay;
using plat::DisplayKind;

// Feeds ChooseDisplay a table of made-up environments and compares its verdict with each row. The
// variables live in a map behind a lookup function, so the process's own environment neither
// affects a case nor is changed by one. A refused choice must come with an error text.
TEST(DisplayChoice, FollowsTheEnvironment) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        bool qtAvailable;
        bool ok;
        DisplayKind kind;
    };
    // The rows fix an order of precedence: OSTRA_DISPLAY beats OSTRA_UI_SCRIPT, which beats
    // DISPLAY. With a script and DISPLAY=:0 the result is Scripted; with a script and
    // OSTRA_DISPLAY=qt it is Qt. Without Qt, DISPLAY alone falls back to Scripted, but an explicit
    // qt is an error.
    const Case cases[] = {
        {"nothing set", {}, true, true, DisplayKind::Scripted},
        {"X display", {{"DISPLAY", ":0"}}, true, true, DisplayKind::Qt},
        {"Wayland display", {{"WAYLAND_DISPLAY", "wayland-0"}}, true, true, DisplayKind::Qt},
        {"Qt platform", {{"QT_QPA_PLATFORM", "offscreen"}}, true, true, DisplayKind::Qt},
        {"empty DISPLAY", {{"DISPLAY", ""}}, true, true, DisplayKind::Scripted},
        {"asked for scripted",
         {{"OSTRA_DISPLAY", "scripted"}, {"DISPLAY", ":0"}},
         true,
         true,
         DisplayKind::Scripted},
        {"asked for Qt", {{"OSTRA_DISPLAY", "qt"}}, true, true, DisplayKind::Qt},
        {"case does not matter", {{"OSTRA_DISPLAY", "Qt"}}, true, true, DisplayKind::Qt},
        {"a script runs unattended",
         {{"OSTRA_UI_SCRIPT", "run.txt"}, {"DISPLAY", ":0"}},
         true,
         true,
         DisplayKind::Scripted},
        {"asked for Qt with a script",
         {{"OSTRA_UI_SCRIPT", "run.txt"}, {"OSTRA_DISPLAY", "qt"}},
         true,
         true,
         DisplayKind::Qt},
        {"no Qt in the build", {{"DISPLAY", ":0"}}, false, true, DisplayKind::Scripted},
        {"Qt asked for but not built", {{"OSTRA_DISPLAY", "qt"}}, false, false, DisplayKind::Scripted},
        {"unknown display", {{"OSTRA_DISPLAY", "windows"}}, true, false, DisplayKind::Scripted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An unset variable gives nullptr and an empty one gives "", so ChooseDisplay can tell
        // them apart.
        const auto lookup = [&c](const char* name) -> const char* {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        const plat::DisplayChoice choice = ChooseDisplay(lookup, c.qtAvailable);
        EXPECT_EQ(choice.ok, c.ok) << choice.error;
        // The kind in a row with ok false is just a filler and is not compared.
        if (c.ok)
            EXPECT_EQ(choice.kind, c.kind);
        else
            EXPECT_FALSE(choice.error.empty());
    }
}

}  // namespace
