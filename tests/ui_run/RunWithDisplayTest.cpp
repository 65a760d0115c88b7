// A program's main through the display selector: the chosen display runs the entry on the
// program thread and returns its exit code; Qt's own options never reach the program.
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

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

int RunMain(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return plat::RunWithDisplay(static_cast<int>(arguments.size()), argv.data(), &RecordingEntry);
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
    ScopedEnvironment display("OSTRA_DISPLAY", "qt");
    g_seenArguments.clear();
    EXPECT_EQ(RunMain({"ostracal"}), 2);
    EXPECT_TRUE(g_seenArguments.empty());
}
#endif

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
