// A program's main through the display selector: the chosen display runs the entry on the
// program thread and returns its exit code; Qt's own options never reach the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/CDialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui_run/RunWithDisplay.h"
#include "tests/support/ScopedEnv.h"

namespace {

using testsupport::ScopedEnv;

std::vector<std::string> g_seenArguments;
std::string g_seenNumericLocale;

int RecordingEntry(int argc, char** argv) {
    g_seenArguments.assign(argv, argv + argc);
    g_seenNumericLocale = std::setlocale(LC_NUMERIC, nullptr);
    return 42;
}

int RunMain(std::vector<std::string> arguments, int (*entry)(int, char**) = &RecordingEntry) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return plat::RunWithDisplay(static_cast<int>(arguments.size()), argv.data(), entry);
}

#ifdef OSTRA_HAVE_QT_DISPLAY
TEST(RunWithDisplay, QtRunsTheEntryWithoutQtsOptionsAndWithCNumbers) {
    ScopedEnv display("OSTRA_DISPLAY", "qt");
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    g_seenArguments.clear();
    EXPECT_EQ(RunMain({"ostracal", "-style", "fusion", "/UserType", "Service"}), 42);
    EXPECT_EQ(g_seenArguments, (std::vector<std::string>{"ostracal", "/UserType", "Service"}));
    EXPECT_EQ(g_seenNumericLocale, "C");
}
#else
TEST(RunWithDisplay, QtIsRefusedInABuildWithoutQt) {
    ScopedEnv display("OSTRA_DISPLAY", "qt");
    g_seenArguments.clear();
    EXPECT_EQ(RunMain({"ostracal"}), 2);
    EXPECT_TRUE(g_seenArguments.empty());
}
#endif

// The program's end ends Qt's loop every time, also when it comes while a window of the program
// was still shown an instant before (the end must not wait behind, or be refused for, a window
// that is going).
constexpr UINT kEndTemplate = 700;

int ShowAWindowThenEnd(int, char**) {
    CDialog dialog(kEndTemplate);
    if (!dialog.Create(kEndTemplate))
        return 5;
    dialog.ShowWindow(SW_SHOW);
    // Long enough for the window to be shown in Qt before it goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    dialog.DestroyWindow();
    return 7;
}

TEST(RunWithDisplay, QtEndsEveryTimeTheProgramEnds) {
    ScopedEnv display("OSTRA_DISPLAY", "qt");
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    ScopedEnv script("OSTRA_UI_SCRIPT", nullptr);
    plat::DialogTemplateTable table;
    plat::DialogTemplate window(kEndTemplate, "Ending", 120, 50, WS_CAPTION | WS_SYSMENU);
    window.DefButton(IDOK, "OK", 7, 30, 50, 14);
    table.Add(window);
    plat::SetDialogTemplates(&table);
    constexpr int kRuns = 20;
    for (int run = 0; run < kRuns; ++run) {
        std::atomic<bool> ended{false};
        // A run that does not end cannot be interrupted: the watchdog ends the test.
        std::thread watchdog([&ended, run] {
            for (int waited = 0; waited < 1000 && !ended; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!ended) {
                std::fprintf(stderr, "run %d: the program ended but the Qt display went on\n", run);
                ::_exit(1);
            }
        });
        const int code = RunMain({"ending"}, &ShowAWindowThenEnd);
        ended = true;
        watchdog.join();
        EXPECT_EQ(code, 7) << "run " << run;
    }
    plat::SetDialogTemplates(nullptr);
}

TEST(RunWithDisplay, ScriptedRunsTheEntryUnattended) {
    ScopedEnv display("OSTRA_DISPLAY", "scripted");
    ScopedEnv script("OSTRA_UI_SCRIPT", nullptr);
    g_seenArguments.clear();
    EXPECT_EQ(RunMain({"ostracal", "/UserType", "Service"}), 42);
    EXPECT_EQ(g_seenArguments, (std::vector<std::string>{"ostracal", "/UserType", "Service"}));
}

TEST(RunWithDisplay, UnknownDisplayEndsWithCodeTwoAndRunsNothing) {
    ScopedEnv display("OSTRA_DISPLAY", "windows");
    g_seenArguments.clear();
    EXPECT_EQ(RunMain({"ostracal"}), 2);
    EXPECT_TRUE(g_seenArguments.empty());
}

}  // namespace
