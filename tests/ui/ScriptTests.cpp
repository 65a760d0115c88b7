// The script language and the trace, end to end: the gallery program run with OSTRA_UI_SCRIPT and
// OSTRA_UI_TRACE, as an unattended run would be.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/MessageBox.h"
#include "platform/ui_scripted/Script.h"
#include "platform/ui_scripted/TraceWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "tests/support/Wait.h"

extern char** environ;

namespace {

struct RunResult {
    int exitCode = -1;
    std::vector<std::string> trace;
    std::string stderrText;
};

// A run ends by its own step limits; this one only keeps a hang from stalling the suite.
constexpr auto kRunLimit = std::chrono::seconds(60);

// Runs the gallery with the script, its files in a directory of their own.
RunResult RunGallery(const std::string& script) {
    testsupport::TempDir dir;
    std::string scriptPath = dir.File("script.txt");
    std::string tracePath = dir.File("trace.jsonl");
    std::string errPath = dir.File("stderr.txt");
    testsupport::WriteFile(scriptPath, script);
    std::vector<std::string> env = {"OSTRA_DISPLAY=scripted", "OSTRA_UI_SCRIPT=" + scriptPath,
                                    "OSTRA_UI_TRACE=" + tracePath, "OSTRA_UI_TIMEOUT=10"};
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("OSTRA_UI_", 0) != 0 && entry.rfind("OSTRA_DISPLAY=", 0) != 0)
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = OSTRA_GALLERY_PATH;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    RunResult result;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        return result;
    posix_spawn_file_actions_destroy(&actions);
    const std::optional<int> status = testsupport::WaitForExit(pid, kRunLimit);
    result.exitCode = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    result.trace = testsupport::ReadLines(tracePath);
    result.stderrText = testsupport::ReadFile(errPath);
    return result;
}

bool HasLine(const RunResult& r, const std::string& line) {
    for (const std::string& l : r.trace)
        if (l == line)
            return true;
    return false;
}

TEST(Script, AWholeRunIsPlayedAndTraced) {
    RunResult r = RunGallery(R"(# open every kind of window once
wait window "Gallery"
click 1601
wait window 601
type 1611 "a name that is far too long"
expect text 1611 "a name that "
expect item 1617 1 "LNK2X"
type 1627 "42"
click 1
wait box "between 1 and 10"
answer OK
expect visible 1627 1
type 1627 "4"
click 1
expect text 1606 "Controls: OK, name a name that "
click 1603
wait window "Start"
check 1641 1
next
expect caption "Optional"
next
finish
click 1605
wait box "worker"
answer OK
click 1
)");
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_TRUE(
        HasLine(r, R"({"event":"window","caption":"Gallery","template":600,"window":1,"kind":"dialog"})"));
    EXPECT_TRUE(HasLine(
        r,
        R"({"event":"box","text":"Please enter an integer between 1 and 10.","caption":"Gallery","buttons":"OK","icon":"exclamation","systemModal":false,"answer":"OK"})"));
    EXPECT_TRUE(HasLine(r, R"({"event":"text","window":"Gallery","id":1606,"text":"Wizard: finished"})"));
    ASSERT_FALSE(r.trace.empty());
    EXPECT_EQ(r.trace.back(), R"({"event":"exit","code":0})");
}

TEST(Script, AFailedStepEndsTheRunWithCode3NamingTheLine) {
    RunResult r = RunGallery("wait window \"Gallery\"\n\nexpect text 1606 \"Busy\"\nclick 1\n");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.stderrText.find(":3: control 1606 shows \"Ready\", not \"Busy\""), std::string::npos)
        << r.stderrText;
    ASSERT_GE(r.trace.size(), 2u);
    EXPECT_EQ(r.trace[r.trace.size() - 2].rfind(R"({"event":"error","line":3,)", 0), 0u)
        << r.trace[r.trace.size() - 2];
    EXPECT_EQ(r.trace.back(), R"({"event":"exit","code":3})");
}

TEST(Script, AListEntryThatIsNotThereFailsTheStep) {
    struct Case {
        const char* step;
        const char* error;
    } cases[] = {
        {"expect item 1617 0 \"LNK2X\"", ":4: control 1617 shows \"QX-32\" at index 0, not \"LNK2X\""},
        {"expect item 1617 3 \"LNK4X\"", ":4: control 1617 has 3 items, none at index 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        RunResult r =
            RunGallery(std::string("wait window \"Gallery\"\nclick 1601\nwait window 601\n") + c.step + "\n");
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_NE(r.stderrText.find(c.error), std::string::npos) << r.stderrText;
    }
}

TEST(Script, OnceUnattendedBoxesGetTheirDefaultAnswerAndAreTraced) {
    testsupport::TempDir dir;
    std::string tracePath = dir.File("auto.jsonl");
    int code = -1;
    {
        plat::scripted::TraceWriter trace;
        std::string error;
        ASSERT_TRUE(trace.Open(tracePath.c_str(), error)) << error;
        plat::scripted::Driver d(10000, &trace);
        ASSERT_TRUE(d.Start([](int, char**) {
                         return AfxMessageBox("Overwrite \"x\"?", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
                     }).ok());
        ASSERT_TRUE(d.WaitBox().ok());
        d.Display().SetAutoAnswer(true);
        ASSERT_TRUE(d.WaitExit(&code).ok());
    }
    EXPECT_EQ(code, IDNO);
    const std::vector<std::string> lines = testsupport::ReadLines(tracePath);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(
        lines.front(),
        R"({"event":"box","text":"Overwrite \"x\"?","caption":"","buttons":"YesNo","icon":"question","systemModal":false,"answer":"No"})");
}

TEST(Script, ParseErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"click 1\nfrobnicate 3\n", "line 2: unknown action \"frobnicate\""},
        {"type 1046 \"3\n", "line 1: unterminated string"},
        {"wait\n", "line 1: wrong number of arguments for \"wait\""},
        {"# only a comment\n\nclick 1002 # a comment after the action\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        plat::scripted::Script script;
        std::string error;
        bool ok = script.Parse(c.text, error);
        EXPECT_EQ(ok, *c.error == '\0');
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
