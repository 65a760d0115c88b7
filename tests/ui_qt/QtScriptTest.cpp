// Scripts in real windows: the gallery run with OSTRA_DISPLAY=qt and a script. Every action goes
// to the widgets as a user's input and every expectation reads the widgets; the trace is the one
// the scripted display writes for the same script.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "QtTestDialogs.h"
#include "QtTestSupport.h"
#include "platform/ui/WinMessages.h"
#include "platform/ui_qt/QtScriptTarget.h"
#include "tests/ui/FakeBenchChannel.h"

extern char** environ;

namespace {

struct RunResult {
    int exitCode = -1;
    std::vector<std::string> trace;  // window ids replaced by N: they differ from run to run
    std::string stderrText;
};

// The trace without the bitmap events: the gallery's lamps change on a timer, so how many changes
// a run sees depends on how long its controls window stays open.
std::vector<std::string> WithoutBitmaps(const std::vector<std::string>& trace) {
    std::vector<std::string> kept;
    for (const std::string& line : trace) {
        if (line.find(R"("event":"bitmap")") == std::string::npos)
            kept.push_back(line);
    }
    return kept;
}

std::string TempPath(const std::string& name) {
    return testing::TempDir() + "ostra_qt_script_" + std::to_string(::getpid()) + "_" + name;
}

// Runs the gallery with the script on the display; killed after a minute (its step limits end a
// failing run long before).
RunResult RunGallery(const std::string& display, const std::string& script) {
    const std::string scriptPath = TempPath("script.txt");
    const std::string tracePath = TempPath(display + ".jsonl");
    const std::string errPath = TempPath("stderr.txt");
    std::ofstream(scriptPath) << script;
    std::vector<std::string> env = {"OSTRA_DISPLAY=" + display, "OSTRA_UI_SCRIPT=" + scriptPath,
                                    "OSTRA_UI_TRACE=" + tracePath, "OSTRA_UI_TIMEOUT=10",
                                    "QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("OSTRA_UI_", 0) != 0 && entry.rfind("OSTRA_DISPLAY=", 0) != 0 &&
            entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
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
    const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream trace(tracePath);
    for (std::string line; std::getline(trace, line);)
        result.trace.push_back(std::regex_replace(line, std::regex("\"window\":[0-9]+"), "\"window\":N"));
    std::stringstream err;
    err << std::ifstream(errPath).rdbuf();
    result.stderrText = err.str();
    return result;
}

// Every kind of action once: the system menu and a box, check boxes and radio buttons, a list, a
// combo box's list, spin arrows, focus and typing, keys, the close box.
constexpr const char* kEveryAction = R"(wait window "Gallery"
sysmenu 16
wait box "Gallery of the window framework."
answer OK
on box "Gallery of the window" answer OK
sysmenu 16
click 1601
wait window 601
check 1612 0
expect contains 1625 "List disabled."
expect enabled 1617 0
check 1612 1
expect checked 1612 1
expect enabled 1617 1
select 1617 2
expect selection 1617 2
expect contains 1625 "List: LNK4X"
select 1618 2
expect selection 1618 2
expect contains 1625 "Combo: 4800"
expect item 1618 3 "2400"
spin 1620 1
expect text 1619 "FFF"
spin 1620 1
expect text 1619 "000"
spin 1620 -1
expect text 1619 "FFF"
check 1614 1
expect checked 1614 1
expect checked 1613 0
expect text 1610 "Fish && &Chips"
focus 1627
type 1627 "7"
expect text 1627 "7"
key Escape
wait gone 601
expect caption "Gallery"
close
wait exit
expect exit 1
)";

TEST(QtScript, EveryActionWorksInRealWindowsAndTracesAsInTheModel) {
    const RunResult model = RunGallery("scripted", kEveryAction);
    const RunResult real = RunGallery("qt", kEveryAction);
    EXPECT_EQ(model.exitCode, 1) << model.stderrText;
    EXPECT_EQ(real.exitCode, 1) << real.stderrText;
    ASSERT_FALSE(real.trace.empty());
    EXPECT_EQ(real.trace.back(), R"({"event":"exit","code":1})");
    EXPECT_EQ(WithoutBitmaps(real.trace), WithoutBitmaps(model.trace));
}

// The script's bench statement in real windows: its words reach the bench's channel and the
// answer is traced, as in the model; a refusal fails the step with the bench's reason.
TEST(QtScript, TheBenchStatementWorksInRealWindowsAsInTheModel) {
    const char* const script = "wait window \"Gallery\"\nbench cable module.0 section 2 = probe QX-41\n"
                               "close\nwait exit\nexpect exit 1\n";
    const char* const traced =
        R"j({"event":"bench","command":"cable module.0 section 2 = probe QX-41","answer":"OK moved"})j";
    std::vector<std::string> commands;
    RunResult model;
    RunResult real;
    {
        uitest::FakeBenchChannel bench([](const std::string&) { return std::string("OK moved\n"); });
        model = RunGallery("scripted", script);
        real = RunGallery("qt", script);
        commands = bench.Commands();
    }
    EXPECT_EQ(real.exitCode, 1) << real.stderrText;
    EXPECT_NE(std::find(real.trace.begin(), real.trace.end(), traced), real.trace.end());
    EXPECT_EQ(real.trace, model.trace);
    EXPECT_EQ(commands, (std::vector<std::string>{"cable module.0 section 2 = probe QX-41",
                                                  "cable module.0 section 2 = probe QX-41"}));

    uitest::FakeBenchChannel refusing(
        [](const std::string&) { return std::string("ERR no module 'module.0'\n"); });
    const RunResult refused = RunGallery("qt", script);
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_NE(
        refused.stderrText.find(":2: the bench refused \"cable module.0 section 2 = probe QX-41\": no module "
                                "'module.0'"),
        std::string::npos)
        << refused.stderrText;
}

TEST(QtScript, AFailedStepInRealWindowsIsReportedAsInTheModel) {
    const RunResult real = RunGallery("qt", "wait window \"Gallery\"\nexpect text 1606 \"Busy\"\nclick 1\n");
    EXPECT_EQ(real.exitCode, 3);
    EXPECT_NE(real.stderrText.find(":2: control 1606 shows \"Ready\", not \"Busy\""), std::string::npos)
        << real.stderrText;
    ASSERT_GE(real.trace.size(), 2u);
    EXPECT_EQ(real.trace[real.trace.size() - 2].rfind(R"({"event":"error","line":2,)", 0), 0u);
    EXPECT_EQ(real.trace.back(), R"({"event":"exit","code":3})");
}

// The box open in real windows when a step fails is traced unanswered, as in the model.
TEST(QtScript, ABoxOpenWhenAStepFailsIsTraced) {
    const RunResult real = RunGallery("qt", R"(wait window "Gallery"
click 1601
wait window 601
type 1627 "42"
click 1
wait box "between 1 and 10"
answer Yes
)");
    EXPECT_EQ(real.exitCode, 3) << real.stderrText;
    ASSERT_GE(real.trace.size(), 3u);
    EXPECT_EQ(real.trace[real.trace.size() - 3].rfind(R"({"event":"error","line":7,)", 0), 0u);
    EXPECT_EQ(
        real.trace[real.trace.size() - 2],
        R"({"event":"box","text":"Please enter an integer between 1 and 10.","caption":"Gallery","buttons":"OK","icon":"exclamation","systemModal":false,"answer":null})");
    EXPECT_EQ(real.trace.back(), R"({"event":"exit","code":3})");
}

// A frame's menu in real windows: the title clicked in the menu bar opens its menu, the item
// clicked there is the command.
using qttest::QtDisplayTest;

TEST_F(QtDisplayTest, AMenuItemIsChosenByClickingItsMenuOpen) {
    std::atomic<int> opened{0};
    StartProgram([&opened] { return qttest::RunFrame(opened); });
    ASSERT_TRUE(PumpUntil([&] {
        for (plat::WindowId id : plat::TopLevelWindows()) {
            if (ModelOf(id).kind == plat::WindowKind::Frame && ShownWidget(id))
                return true;
        }
        return false;
    })) << plat::DescribeUiActivity();
    // The script's side runs beside the Qt thread, which this thread is.
    std::atomic<bool> done{false};
    std::string failure;
    std::thread user([&] {
        plat::QtScriptTarget target(*m_display, *m_program, 10000);
        plat::scripted::Result open = target.Menu(ID_FILE_OPEN);
        plat::scripted::Result missing = target.Menu(0x7777);
        if (!open)
            failure = "Open: " + open.error();
        else if (missing || missing.error().find("the menu has no item 30583") == std::string::npos)
            failure = "a missing item: " + missing.error();
        else if (plat::scripted::Result again = target.Menu(ID_FILE_OPEN); !again)
            failure = "Open again: " + again.error();
        done = true;
    });
    const bool finished = PumpUntil([&] { return done.load(); }, 30000);
    user.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(PumpUntil([&] { return opened.load() == 2; })) << opened.load();
    m_program->PostQuit(0);
    EXPECT_TRUE(WaitForProgramEnd()) << plat::DescribeUiActivity();
}

}  // namespace
