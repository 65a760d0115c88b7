// The script language and the trace, end to end: the gallery program run with OSTRA_UI_SCRIPT and
// OSTRA_UI_TRACE, as an unattended run would be.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/CDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui_scripted/Driver.h"
#include "platform/ui_scripted/ModelScriptTarget.h"
#include "platform/ui_scripted/Script.h"
#include "platform/ui_scripted/ScriptSession.h"
#include "platform/ui_scripted/TraceWriter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "tests/support/Wait.h"
#include "tests/ui/FakeBenchChannel.h"
#include "tests/ui/UiTestSupport.h"

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace {

// What one run of the gallery left behind. The exit code stays -1 when the program did not start,
// was ended by a signal or did not end in time, so it cannot be mistaken for a real code. The
// trace stays empty when the caller named the trace file.
struct RunResult {
    int exitCode = -1;
    std::vector<std::string> trace;
    std::string stderrText;
};

// A run ends by its own step limits; this one only keeps a hang from stalling the suite.
constexpr auto kRunLimit = std::chrono::seconds(60);

// Runs the gallery with the script, its files in a directory of their own; the trace goes to
// `traceFile` when one is given (then it is not read back).
RunResult RunGallery(const std::string& script, const std::string& traceFile = "") {
    testsupport::TempDir dir;
    std::string scriptPath = dir.File("script.txt");
    std::string tracePath = traceFile.empty() ? dir.File("trace.jsonl") : traceFile;
    std::string errPath = dir.File("stderr.txt");
    testsupport::WriteFile(scriptPath, script);
    // The run's own settings come first, and inherited variables of the same families are left out
    // below, so that the child cannot see two values for one name. Other variables pass through,
    // among them OSTRA_BENCH_CONTROL, on which the test of the bench statement relies.
    std::vector<std::string> env = {"OSTRA_DISPLAY=scripted", "OSTRA_UI_SCRIPT=" + scriptPath,
                                    "OSTRA_UI_TRACE=" + tracePath, "OSTRA_UI_TIMEOUT=10"};
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("OSTRA_UI_", 0) != 0 && entry.rfind("OSTRA_DISPLAY=", 0) != 0)
            env.push_back(entry);
    }
    // These pointers lead into the strings of env, so env must not change from here until the
    // spawn.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    // The array has no length of its own: the null pointer marks its end.
    envp.push_back(nullptr);
    std::string program = OSTRA_GALLERY_PATH;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard error is redirected. It goes to a file, so the child cannot block on a full
    // pipe while nobody reads.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    RunResult result;
    // posix_spawn returns the error number itself, zero meaning success. On failure the result
    // goes back with its initial -1.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        return result;
    posix_spawn_file_actions_destroy(&actions);
    const std::optional<int> status = testsupport::WaitForExit(pid, kRunLimit);
    // WEXITSTATUS has a meaning only after a normal exit. A signal or a wait that ran out of time
    // becomes -1.
    result.exitCode = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    // A file such as /dev/full must not be read back: it delivers zero bytes without end.
    if (traceFile.empty())
        result.trace = testsupport::ReadLines(tracePath);
    result.stderrText = testsupport::ReadFile(errPath);
    return result;
}

// Compares whole lines, so the order and the values of all fields count. It says nothing about
// where the line stands or how often it occurs.
bool HasLine(const RunResult& r, const std::string& line) {
    for (const std::string& l : r.trace)
        if (l == line)
            return true;
    return false;
}

// One script goes through the dialog, the wizard and the worker's box. The name field keeps 12
// characters, so the long name becomes "a name that " with its last blank. The 42 is refused by a
// box and the dialog stays open, which the check of control 1627 shows; the 4 is accepted. The
// last click ends the gallery with code 0.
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
    // Calling back() on an empty vector is undefined, so the test stops here when there is no
    // trace.
    ASSERT_FALSE(r.trace.empty());
    EXPECT_EQ(r.trace.back(), R"({"event":"exit","code":0})");
}

// The gallery's lamps change their bitmaps every half second: a script waits for a bitmap and
// expects one; the trace has each lamp's bitmap when it changes, and only then.
TEST(Script, ALampsBitmapIsWaitedForExpectedAndTracedWhenItChanges) {
    // The last step asks for a bitmap the lamp does not have, so the run must end with code 3 and
    // a message that names the bitmap shown. The two waits before it prove that the lamp went
    // through 1112 and 1114.
    RunResult r = RunGallery(R"(wait window "Gallery"
click 1601
wait window 601
wait bitmap 1622 1112
wait bitmap 1622 1114
expect bitmap 1622 4242
)");
    EXPECT_EQ(r.exitCode, 3);
    // Whichever lamp it shows by then.
    EXPECT_NE(r.stderrText.find("/script.txt:6: control 1622 has bitmap 111"), std::string::npos)
        << r.stderrText;
    EXPECT_NE(r.stderrText.find(", not 4242"), std::string::npos) << r.stderrText;
    // The script never mentions 1113: the trace must have it because the lamp showed it, not
    // because a step asked for it.
    for (UINT bitmap : {1113u, 1112u, 1114u})
        EXPECT_TRUE(HasLine(r, R"({"event":"bitmap","window":"Controls","id":1622,"bitmap":)" +
                                   std::to_string(bitmap) + "}"))
            << bitmap;
    // Compares each line of this lamp with the one before it. Two equal neighbours would mean a
    // line was written without a change. Lines of other controls in between are skipped.
    std::string last;
    for (const std::string& line : r.trace) {
        if (line.find(R"("event":"bitmap","window":"Controls","id":1622,)") == std::string::npos)
            continue;
        EXPECT_NE(line, last);
        last = line;
    }

    // A bitmap that never comes ends the wait at the step limit, naming the one shown.
    r = RunGallery(
        "wait window \"Gallery\"\nclick 1601\nwait window 601\ntimeout 1\nwait bitmap 1623 4242\n");
    // The time-out of 1 second appears as 1000 ms in the message, and the failed step is the fifth
    // line. The bitmap shown is matched by its first digits only, since the lamp may have changed
    // meanwhile.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.stderrText.find("/script.txt:5: no control 1623 showing bitmap 4242 within 1000 ms"),
              std::string::npos)
        << r.stderrText;
    EXPECT_NE(r.stderrText.find("(it shows bitmap 111"), std::string::npos) << r.stderrText;
}

// The wizard's buttons by name, and their states in the trace as they change: Back off and
// Finish hidden on the first page, Back on and Finish in Next's place on the last.
TEST(Script, TheWizardsButtonsAreExpectedByNameAndTraced) {
    // A button is checked either by 0 or 1, whether it can be pressed, or by its text in quotes.
    // The script checks both pages, before and after the step to the next one, and then leaves the
    // gallery normally.
    RunResult r = RunGallery(R"(wait window "Gallery"
click 1603
wait window "Start"
expect button back 0
expect button next 1
expect button finish 0
expect button cancel "Cancel"
next
expect button back 1
expect button next 0
expect button finish 1
expect button finish "&Finish"
finish
click 1
)");
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    // The first four lines are the states on the first page, the last two the changes after moving
    // on. Back differs only in being enabled, while Finish becomes both enabled and visible. The
    // window is still called "Start" in the later lines.
    for (
        const char* line :
        {R"({"event":"button","window":"Start","button":"back","text":"< &Back","enabled":false,"visible":true})",
         R"({"event":"button","window":"Start","button":"next","text":"&Next >","enabled":true,"visible":true})",
         R"({"event":"button","window":"Start","button":"finish","text":"&Finish","enabled":false,"visible":false})",
         R"({"event":"button","window":"Start","button":"cancel","text":"Cancel","enabled":true,"visible":true})",
         R"({"event":"button","window":"Start","button":"back","text":"< &Back","enabled":true,"visible":true})",
         R"({"event":"button","window":"Start","button":"finish","text":"&Finish","enabled":true,"visible":true})"})
        EXPECT_TRUE(HasLine(r, line)) << line;
    // Only changes are traced: Cancel keeps its state, so it is traced once.
    EXPECT_EQ(std::count_if(
                  r.trace.begin(), r.trace.end(),
                  [](const std::string& l) { return l.find("\"button\":\"cancel\"") != std::string::npos; }),
              1);

    // A failed step ends its run, so the refused check needs a run of its own. The message tells
    // shown from disabled: the button is there but cannot be pressed.
    RunResult failed =
        RunGallery("wait window \"Gallery\"\nclick 1603\nwait window \"Start\"\nexpect button back 1\n");
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_NE(failed.stderrText.find(":4: the back button cannot be pressed (shown, disabled)"),
              std::string::npos)
        << failed.stderrText;
}

TEST(Script, AFailedStepEndsTheRunWithCode3NamingTheLine) {
    RunResult r = RunGallery("wait window \"Gallery\"\n\nexpect text 1606 \"Busy\"\nclick 1\n");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.stderrText.find(":3: control 1606 shows \"Ready\", not \"Busy\""), std::string::npos)
        << r.stderrText;
    // The size is unsigned: with fewer than two lines, the subtraction below would wrap round and
    // index far outside the vector.
    ASSERT_GE(r.trace.size(), 2u);
    // Only the start of the line is compared, up to the line number; the message itself was
    // checked on standard error.
    EXPECT_EQ(r.trace[r.trace.size() - 2].rfind(R"({"event":"error","line":3,)", 0), 0u)
        << r.trace[r.trace.size() - 2];
    EXPECT_EQ(r.trace.back(), R"({"event":"exit","code":3})");
}

// The box open when the step fails closes with the process: it is traced unanswered.
TEST(Script, ABoxOpenWhenAStepFailsIsTraced) {
    RunResult r = RunGallery(R"(wait window "Gallery"
click 1601
wait window 601
type 1627 "42"
click 1
wait box "between 1 and 10"
answer Yes
)");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(
        r.stderrText.find(":7: the message box \"Please enter an integer between 1 and 10.\" has no Yes"),
        std::string::npos)
        << r.stderrText;
    ASSERT_GE(r.trace.size(), 3u);
    // The end of the trace has a fixed order: the error, then the box that was still open, then
    // the exit line. The box comes after the error because it is traced only when it closes.
    EXPECT_EQ(r.trace[r.trace.size() - 3].rfind(R"({"event":"error","line":7,)", 0), 0u)
        << r.trace[r.trace.size() - 3];
    EXPECT_EQ(
        r.trace[r.trace.size() - 2],
        R"({"event":"box","text":"Please enter an integer between 1 and 10.","caption":"Gallery","buttons":"OK","icon":"exclamation","systemModal":false,"answer":null})");
    EXPECT_EQ(r.trace.back(), R"({"event":"exit","code":3})");
}

// A trace that cannot be written fails the run, which otherwise went well, and says so.
TEST(Script, ATraceThatCannotBeWrittenFailsTheRun) {
    // /dev/full can be opened, but each write to it fails for lack of space. The script's own
    // steps all hold, the program's exit code 0 included, so the 3 can come only from the trace.
    RunResult r = RunGallery("wait window \"Gallery\"\nclick 1\nwait exit\nexpect exit 0\n", "/dev/full");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(
        r.stderrText.find("OSTRA_UI_TRACE: cannot write the trace file /dev/full: No space left on device\n"),
        std::string::npos)
        << r.stderrText;
    // The run's code replaces the program's, so the program's own code is told on standard error.
    EXPECT_NE(r.stderrText.find("the program ended with exit code 0"), std::string::npos) << r.stderrText;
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

// Runs the driver inside the test instead of the gallery, so that automatic answers can be
// switched on at a chosen moment.
TEST(Script, OnceUnattendedBoxesGetTheirDefaultAnswerAndAreTraced) {
    testsupport::TempDir dir;
    std::string tracePath = dir.File("auto.jsonl");
    int code = -1;
    {
        // The writer is declared before the driver that holds its address, so it is destroyed
        // after it. The block ends both before the trace file is read.
        plat::scripted::TraceWriter trace;
        std::string error;
        ASSERT_TRUE(trace.Open(tracePath.c_str(), error)) << error;
        plat::scripted::Driver d(10000, &trace);
        ASSERT_TRUE(d.Start([](int, char**) {
                         return AfxMessageBox("Overwrite \"x\"?", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
                     }).ok());
        // The box must be open before automatic answers are switched on: the test is about a box
        // that is already waiting, not one that opens later.
        ASSERT_TRUE(d.WaitBox().ok());
        d.Display().SetAutoAnswer(true);
        ASSERT_TRUE(d.WaitExit(&code).ok());
    }
    // With MB_DEFBUTTON2 the default of a Yes/No box is its second button, so the answer is No.
    EXPECT_EQ(code, IDNO);
    const std::vector<std::string> lines = testsupport::ReadLines(tracePath);
    ASSERT_FALSE(lines.empty());
    // The quotes in the box's text are escaped in the trace, as JSON requires.
    EXPECT_EQ(
        lines.front(),
        R"({"event":"box","text":"Overwrite \"x\"?","caption":"","buttons":"YesNo","icon":"question","systemModal":false,"answer":"No"})");
}

// The bench statement: its words go to the channel the environment names and its answer is
// traced; a refusal, or no channel, fails the step with the reason.
TEST(Script, TheBenchStatementSendsItsWordsToTheChannelTheEnvironmentNames) {
    // Each row gives the statement, whether a bench answers, the run's exit code, the traced line
    // and the words on standard error. The statement may be written as separate words or as one
    // quoted string; either way one command line reaches the bench.
    struct Case {
        const char* statement;
        bool channel;
        int exitCode;
        const char* traced;
        const char* reason;  // on standard error
    } cases[] = {
        {"bench cable module.0 section 2 = probe QX-41", true, 1,
         R"j({"event":"bench","command":"cable module.0 section 2 = probe QX-41","answer":"OK module.0 section 2 = probe QX-41"})j",
         ""},
        {"bench \"state\"", true, 1,
         R"j({"event":"bench","command":"state","answer":"[cabling.0]\nOK 1 cabling section(s)"})j", ""},
        {"bench \"cable module.9 section 0 = none\"", true, 3,
         R"j({"event":"bench","command":"cable module.9 section 0 = none","answer":"ERR no module 'module.9'","error":"the bench refused \"cable module.9 section 0 = none\": no module 'module.9'"})j",
         ":2: the bench refused \"cable module.9 section 0 = none\": no module 'module.9'\n"},
        {"bench state", false, 3,
         R"j({"event":"bench","command":"state","answer":null,"error":"no bench to send \"state\" to: OSTRA_BENCH_CONTROL is not set (the virtual bench sets it for the program it runs)"})j",
         ":2: no bench to send \"state\" to: OSTRA_BENCH_CONTROL is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::unique_ptr<uitest::FakeBenchChannel> bench;
        // One of the two guards is set for each row and lives until the row ends, so it covers the
        // whole run. The gallery gets the variable, or its absence, through the environment
        // RunGallery copies.
        std::unique_ptr<testsupport::ScopedEnv> none;
        if (c.channel) {
            bench = std::make_unique<uitest::FakeBenchChannel>([](const std::string& command) -> std::string {
                if (command == "state")
                    return "[cabling.0]\nOK 1 cabling section(s)\n";
                // Plays a bench that knows module.0 only. Dropping the first 6 characters, "cable
                // ", leaves "module.0 section 2 = probe QX-41", which comes back after the OK. The
                // newline that ends the answer is not in the traced text, but the one between two
                // lines of an answer is.
                if (command.rfind("cable module.0 ", 0) == 0)
                    return "OK " + command.substr(6) + "\n";
                return "ERR no module 'module.9'\n";
            });
        } else {
            // Removes the variable for this row, so that a channel named in the environment of the
            // test itself cannot answer.
            none = std::make_unique<testsupport::ScopedEnv>("OSTRA_BENCH_CONTROL", nullptr);
        }
        const RunResult r = RunGallery(std::string("wait window \"Gallery\"\n") + c.statement +
                                       "\nclose\nwait exit\nexpect exit 1\n");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.stderrText;
        EXPECT_TRUE(HasLine(r, c.traced));
        EXPECT_NE(r.stderrText.find(c.reason), std::string::npos) << r.stderrText;
        // The command is sent exactly once, also when the bench refuses it: a refusal must not
        // lead to a second try.
        if (bench) {
            EXPECT_EQ(bench->Commands().size(), 1u);
        }
    }
}

TEST(Script, ParseErrorsNameTheLine) {
    struct Case {
        const char* text;
        int line;
        const char* reason;
    } cases[] = {
        {"click 1\nfrobnicate 3\n", 2, "unknown action \"frobnicate\""},
        {"type 1046 \"3\n", 1, "unterminated string"},
        {"wait\n", 1, "wrong number of arguments for \"wait\""},
        {"click 1\non box \"thirty\" answer Maybe\n", 2,
         "\"Maybe\" is not an answer (OK Cancel Yes No Retry Abort Ignore)"},
        {"on box thirty answer OK\n", 1, "on box needs the text of the box in quotes"},
        {"on window \"x\" answer OK\n", 1, "on needs the form: on box \"<text>\" answer <button>"},
        {"bench\n", 1, "wrong number of arguments for \"bench\""},
        {"click 1\nbench \"cable module.0\\nsection 0 = none\"\n", 2,
         "a bench command is one line of printable text"},
        {"expect button forward 1\n", 1, "\"forward\" is not a wizard button (back, next, finish, cancel)"},
        {"expect button next 2\n", 1,
         "expect button takes 0 (cannot be pressed), 1 (can be pressed) or a quoted text"},
        {"expect button next\n", 1,
         "expect button needs a button (back, next, finish, cancel) and 0, 1 or a quoted text"},
        {"expect button cancel \"Close\"\nexpect button back 0\n", 0, ""},
        {"# only a comment\n\nclick 1002 # a comment after the action\non box \"minutes\" answer ok\n", 0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        plat::scripted::Script script;
        plat::scripted::ScriptError error;
        // Parsing needs no running program: all these errors are found from the text alone.
        bool ok = script.Parse(c.text, error);
        EXPECT_EQ(ok, *c.reason == '\0');
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.reason, c.reason);
    }
}

// Builds the reason for a control path that is refused. A path starts and ends with a control id,
// with a child index between each two, so 1072/0/1096 is one and 1072/0 is not, since it stops at
// an index.
std::string NoControl(const char* word) {
    return std::string("\"") + word +
           "\" is no control: a control id, or a path such as 1072/0/1096 (control, child index, control, "
           "...)";
}

TEST(Script, StringsTakeTheirEscapes) {
    plat::scripted::Script script;
    plat::scripted::ScriptError error;
    // The raw string hands the backslashes to the script's parser untouched; the expected value
    // below is an ordinary literal, in which the compiler turns them into the characters meant.
    ASSERT_TRUE(script.Parse(R"(type 1046 "tab\tcr\rlf\nquote\"backslash\\end")", error)) << error.reason;
    ASSERT_EQ(script.Steps().size(), 1u);
    // The action is not counted among the words: word 0 is the control id and word 1 the text.
    EXPECT_EQ(script.Steps()[0].words[1], "tab\tcr\rlf\nquote\"backslash\\end");
}

// Numbers are read on their full value and refused beyond what they mean, before anything runs:
// ids travel in 16 bits, a time-out in milliseconds fits 32; a control path alternates control
// ids and child indexes.
TEST(Script, NumbersBeyondTheirRangeAreRefusedWithTheirLine) {
    // Many of the large numbers are a valid one plus 4294967296: 4294968897 would become 1601, and
    // 4294967425 would become 129, if only the low 32 bits were kept. F4294967297 would likewise
    // pass as F1. The time-out ends at 4294967 s because 4294967000 ms still fits in 32 bits and
    // 4294968000 ms does not. For "wait window", a quoted number or 12abc is accepted, while
    // "click 12abc" is refused.
    struct Case {
        const char* step;
        std::string reason;  // empty: the script parses
    } cases[] = {
        {"timeout 4294967", ""},
        {"timeout 4294968", "time-out 4294968 s is out of range (1 to 4294967 s)"},
        {"timeout 0", "time-out 0 s is out of range (1 to 4294967 s)"},
        {"timeout ten", "time-out \"ten\" is not a number"},
        {"click 65535", ""},
        {"click 0xffff", ""},
        {"click 4294968897", "control id 4294968897 is out of range (0 to 65535)"},
        {"click 0x10000", "control id 0x10000 is out of range (0 to 65535)"},
        {"click -1", "control id -1 is out of range (0 to 65535)"},
        {"click 99999999999999999999999", "control id 99999999999999999999999 is out of range (0 to 65535)"},
        {"click 12abc", "control id \"12abc\" is not a number"},
        {"click 0x", "control id \"0x\" is not a number"},
        {"type 70000 \"3\"", "control id 70000 is out of range (0 to 65535)"},
        {"select 1144 -1", "index -1 is out of range (0 to 2147483647)"},
        {"check 1015 3", "check state 3 is out of range (0 to 2)"},
        {"spin 1008 -1", ""},
        {"spin 1008 2147483648", "number 2147483648 is out of range (-2147483648 to 2147483647)"},
        {"wait window 4294967425", "template id 4294967425 is out of range (1 to 65535)"},
        {"wait gone 0", "template id 0 is out of range (1 to 65535)"},
        {"wait window \"4294967425\"", ""},
        {"wait window 12abc", ""},
        {"menu 4294967297", "command id 4294967297 is out of range (1 to 65535)"},
        {"sysmenu 0xF060", ""},
        {"sleep 2147483648", "sleep 2147483648 ms is out of range (0 to 2147483647 ms)"},
        {"sleep -1", "sleep -1 ms is out of range (0 to 2147483647 ms)"},
        {"key F12", ""},
        {"key F4294967297", "\"F4294967297\" is not a key"},
        {"key Enter 4294968897", "control id 4294968897 is out of range (0 to 65535)"},
        {"expect exit 4294967296", "number 4294967296 is out of range (-2147483648 to 2147483647)"},
        {"expect exit -1", ""},
        {"expect item 1617 -1 \"QX-32\"", "index -1 is out of range (0 to 2147483647)"},
        {"expect text 4294968897 \"Ready\"", "control id 4294968897 is out of range (0 to 65535)"},
        {"expect count 1617 4294967299", "number 4294967299 is out of range (-2147483648 to 2147483647)"},
        {"expect bitmap 1622 1113", ""},
        {"expect text 1072/0/1105 \"E3(7-0)\"", ""},
        {"expect bitmap 1072/7/1096 1113", ""},
        {"expect bitmap 0x430/1/2000/0/1096 1113", ""},
        {"wait bitmap 1072/7/1096 1114", ""},
        {"wait bitmap 1622 70000", "bitmap id 70000 is out of range (0 to 65535)"},
        {"wait bitmap 70000 1113", "control id 70000 is out of range (0 to 65535)"},
        {"expect bitmap 1072/0 1113", NoControl("1072/0")},
        {"expect bitmap 1072//1096 1113", NoControl("1072//1096")},
        {"expect bitmap 1072/-1/1096 1113", NoControl("1072/-1/1096")},
        {"expect bitmap 1072/0/70000 1113", NoControl("1072/0/70000")},
        {"wait bitmap 1072/x/1096 1113", NoControl("1072/x/1096")},
        {"wait bitmap 1622", "wrong number of arguments for \"wait bitmap\""},
        {"wait window 129 1", "wrong number of arguments for \"wait window\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        plat::scripted::Script script;
        plat::scripted::ScriptError error;
        const bool ok = script.Parse(std::string("wait idle\n") + c.step + "\nclick 1\n", error);
        EXPECT_EQ(ok, c.reason.empty());
        EXPECT_EQ(error.line, ok ? 0 : 2);
        EXPECT_EQ(error.reason, c.reason);
    }
}

// The step limit from the environment is read as "timeout" reads it; one beyond its range stops
// the run before it starts.
TEST(Script, TheStepLimitFromTheEnvironmentIsRangeChecked) {
    // The largest limit accepted, 4294967 s, gives 4294967000 ms, which still fits the 32 bits of
    // a DWORD; one second more is refused.
    struct Case {
        const char* seconds;
        bool ok;
        DWORD limitMs;
    } cases[] = {
        {"", true, 60000},     {"10", true, 10000}, {"4294967", true, 4294967000u},
        {"4294968", false, 0}, {"0", false, 0},     {"ten", false, 0},
    };
    // With neither a trace nor a script named, the result of Open depends on the time limit alone.
    // The guards stand outside the loop, so they hold for every row.
    testsupport::ScopedEnv noTrace("OSTRA_UI_TRACE", nullptr);
    testsupport::ScopedEnv noScript("OSTRA_UI_SCRIPT", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        testsupport::ScopedEnv limit("OSTRA_UI_TIMEOUT", c.seconds);
        plat::scripted::ScriptSession session;
        // The capture must end before the checks that follow, or their own output on standard
        // error could be caught with it.
        testing::internal::CaptureStderr();
        EXPECT_EQ(session.Open(), c.ok);
        const std::string said = testing::internal::GetCapturedStderr();
        // The limit is looked at only after a successful Open. Otherwise the message must begin
        // with the name of the variable, so that the user knows which setting to correct.
        if (c.ok)
            EXPECT_EQ(session.StepLimit(), c.limitMs);
        else
            EXPECT_EQ(said.rfind("OSTRA_UI_TIMEOUT: time-out ", 0), 0u) << said;
    }
}

TEST(Script, AScriptThatDoesNotParseIsReportedLikeAFailedStep) {
    // The first line is good and the second is not. The whole script is parsed before any step
    // runs, so not even the first line is played.
    RunResult r = RunGallery("wait window \"Gallery\"\nfrobnicate 3\nclick 1\n");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.stderrText.find("/script.txt:2: unknown action \"frobnicate\"\n"), std::string::npos)
        << r.stderrText;
    EXPECT_EQ(r.stderrText.rfind("OSTRA_UI_SCRIPT /", 0), 0u) << r.stderrText;
    // The whole trace is compared: there are just the error and the exit line. A line for the
    // gallery's window would mean that the program had been started.
    EXPECT_EQ(r.trace, (std::vector<std::string>{
                           R"({"event":"error","line":2,"message":"unknown action \"frobnicate\""})",
                           R"({"event":"exit","code":3})"}));
}

TEST(Script, WaitGoneWaitsUntilNoShownWindowFits) {
    // The first "wait gone 601" holds at once, since that window has not been opened yet. After
    // the dialog is cancelled, it is waited for by its template id and by its caption. The last
    // two waits go from the end of the main window to the end of the program.
    RunResult r = RunGallery(R"(wait window "Gallery"
wait gone 601
click 1601
wait window "Controls"
click 2
wait gone 601
wait gone "Controls"
click 1
wait gone "Gallery"
wait exit
)");
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;

    RunResult stays = RunGallery("wait window \"Gallery\"\ntimeout 1\nwait gone \"Gallery\"\n");
    EXPECT_EQ(stays.exitCode, 3);
    EXPECT_NE(stays.stderrText.find(":3: no end of the window \"Gallery\" within 1000 ms"), std::string::npos)
        << stays.stderrText;
}

// A window's trace: it is shown, then what it shows; hiding and showing again are traced, and a
// text changed while it is hidden is traced (as it then is) once it shows again.
TEST(Trace, AWindowsTextsFollowItsShowingAndItsHidingAndShowingAgainAreTraced) {
    // The dialog is created from test resources, which must exist before the program thread starts
    // and until it has ended.
    uitest::TestResources resources;
    testsupport::TempDir dir;
    const std::string tracePath = dir.File("window-trace.jsonl");
    {
        plat::scripted::TraceWriter trace;
        std::string error;
        ASSERT_TRUE(trace.Open(tracePath.c_str(), error)) << error;
        plat::scripted::Driver d(10000, &trace);
        ASSERT_TRUE(d.Start([](int, char**) {
                         CDialog dialog(uitest::kControlsDialog);
                         // A modeless dialog returns at once, so the steps below run one after
                         // another without a message loop. Code 1 would tell that it could not be
                         // created.
                         if (!dialog.Create(uitest::kControlsDialog))
                             return 1;
                         // The window is not shown yet, so this text must appear in the trace only
                         // after the line for the window.
                         dialog.SetDlgItemText(uitest::kStatic, "set before showing");
                         dialog.ShowWindow(SW_SHOW);
                         dialog.SetDlgItemText(uitest::kStatic, "shown");
                         dialog.ShowWindow(SW_HIDE);
                         // Replaced before the window shows again, so this text must not appear in
                         // the trace at all.
                         dialog.SetDlgItemText(uitest::kStatic, "nobody saw this");
                         dialog.SetDlgItemText(uitest::kStatic, "set while hidden");
                         dialog.ShowWindow(SW_SHOW);
                         dialog.DestroyWindow();
                         return 0;
                     }).ok());
        int code = -1;
        ASSERT_TRUE(d.WaitExit(&code).ok());
        EXPECT_EQ(code, 0);
    }
    std::vector<std::string> lines;
    // The number of the window is replaced by N, so that the comparison does not depend on how
    // windows are numbered.
    for (const std::string& line : testsupport::ReadLines(tracePath))
        lines.push_back(std::regex_replace(line, std::regex("\"window\":[0-9]+"), "\"window\":N"));
    const std::string shown =
        R"({"event":"window","caption":"Controls","template":500,"window":N,"kind":"dialog"})";
    // Compares the complete list, so a line too many fails as well. The line for the window comes
    // twice, once for each showing, and the text set last while hidden follows the second one.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         shown,
                         R"({"event":"text","window":"Controls","id":1001,"text":"set before showing"})",
                         R"({"event":"text","window":"Controls","id":1001,"text":"shown"})",
                         R"({"event":"hidden","caption":"Controls","template":500,"window":N})",
                         shown,
                         R"({"event":"text","window":"Controls","id":1001,"text":"set while hidden"})",
                         R"({"event":"closed","caption":"Controls","template":500,"window":N})",
                     }));
}

// on box: in force from its line to the script's end, for a box open already and for boxes that
// open later; a box without the answer's button is left to the script; after the script, boxes
// get their default answer again.
TEST(Script, OnBoxAnswersTheBoxesItFitsUntilTheScriptEnds) {
    // The program thread writes the answers and the test's thread reads them, hence the lock. Both
    // objects are static so that the program's lambda can use them without capturing. Being
    // static, the list outlives a run of the test and is cleared first in case the test is
    // repeated.
    static std::mutex answersLock;
    static std::vector<int> answers;
    answers.clear();
    testsupport::TempDir dir;
    const std::string tracePath = dir.File("on-box.jsonl");
    {
        plat::scripted::TraceWriter trace;
        std::string error;
        ASSERT_TRUE(trace.Open(tracePath.c_str(), error)) << error;
        plat::scripted::Driver d(10000, &trace);
        ASSERT_TRUE(d.Start([](int, char**) {
                         const char* const texts[] = {
                             "open before: thirty minutes", "opens later: thirty minutes",
                             "thirty minutes, but OK only", "after the script: thirty minutes"};
                         // All four texts contain "thirty minutes", the words of the rule. The
                         // third box has no Cancel button, so the rule cannot answer it and the
                         // script must.
                         const UINT styles[] = {MB_OKCANCEL, MB_OKCANCEL, MB_OK, MB_OKCANCEL};
                         for (int i = 0; i < 4; ++i) {
                             // The last box opens once the script has ended: the box before it
                             // stays open until then.
                             if (i == 3)
                                 AfxMessageBox("The script ends here.");
                             // The call returns only when its box has been answered, so there is
                             // one box at a time and the answers are recorded in the order of the
                             // texts.
                             int answer = AfxMessageBox(texts[i], styles[i] | MB_ICONEXCLAMATION);
                             std::lock_guard<std::mutex> lock(answersLock);
                             answers.push_back(answer);
                         }
                         return 0;
                     }).ok());
        plat::scripted::Script script;
        plat::scripted::ScriptError error2;
        // The first wait makes sure a box is already open when the rule comes into force. The rule
        // then answers that box and the next one with Cancel, while the script waits for the third
        // and answers it itself.
        ASSERT_TRUE(script.Parse(R"(wait box "open before"
on box "thirty minutes" answer Cancel
wait box "OK only"
answer OK
)",
                                 error2))
            << error2.reason;
        plat::scripted::ModelScriptTarget target(d);
        plat::scripted::ScriptError failed;
        // The script ends after its fourth line, with the program at or before the box that says
        // so.
        EXPECT_TRUE(script.Run(target, failed)) << failed.line << ": " << failed.reason;
        // From here boxes get their default answer. The last text fits the rule too, but the rule
        // ended with the script, so this box gets OK and not Cancel.
        target.RunUnattended();
        int code = -1;
        ASSERT_TRUE(d.WaitExit(&code).ok());
    }
    {
        std::lock_guard<std::mutex> lock(answersLock);
        // There are four answers for five boxes: the program does not record the one of the box
        // that marks the script's end.
        EXPECT_EQ(answers, (std::vector<int>{IDCANCEL, IDCANCEL, IDOK, IDOK}));
    }
    std::vector<std::string> answered;
    for (const std::string& line : testsupport::ReadLines(tracePath)) {
        std::smatch m;
        // Takes the text and the answer from each line that has both. An unanswered box has null
        // without quotes, so it would not match and would be missing from the list.
        if (std::regex_search(line, m, std::regex(R"re("text":"([^"]*)".*"answer":"([A-Za-z]+)")re")))
            answered.push_back(m[1].str() + " -> " + m[2].str());
    }
    EXPECT_EQ(answered, (std::vector<std::string>{
                            "open before: thirty minutes -> Cancel", "opens later: thirty minutes -> Cancel",
                            "thirty minutes, but OK only -> OK", "The script ends here. -> OK",
                            "after the script: thirty minutes -> OK"}));
}

}  // namespace

// A script may come through a pipe (a process substitution) but must come whole within a step's
// limit; an endless source is refused instead of filling memory, and what cannot be read at all
// says why.
TEST(Script, AScriptIsReadFromAPipeButNotWithoutEnd) {
    testsupport::TempDir dir;
    const std::string pipe = dir.File("script.fifo");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe for writing waits until somebody opens it for reading, so the writer needs a
    // thread of its own while the test loads the script.
    std::thread writer([&] { testsupport::WriteFile(pipe, "wait window \"Gallery\"\nclick 1\n"); });
    plat::scripted::Script piped;
    plat::scripted::ScriptError error;
    EXPECT_TRUE(piped.Load(pipe.c_str(), error, 10000)) << error.reason;
    // A thread must be joined before its object is destroyed, or the process is terminated.
    writer.join();
    EXPECT_EQ(piped.Steps().size(), 2u);

    const std::string endless = dir.File("endless");
    // /dev/zero never ends, so only the size limit of the script can stop the reading. The link
    // gives it a path that looks like that of an ordinary script.
    std::filesystem::create_symlink("/dev/zero", endless);
    const std::string unwritten = dir.File("nobody-writes.fifo");
    // Nobody opens this pipe for writing. An ordinary open for reading would wait for a writer
    // without end; the load must give up at its limit.
    ASSERT_EQ(mkfifo(unwritten.c_str(), 0600), 0);
    const std::string directory = dir.File("scripts");
    std::filesystem::create_directory(directory);
    // Each row is a path that cannot give a script, with the exact reason expected. /proc/self/mem
    // can be opened, but reading it from address 0, where nothing is mapped, fails with EIO: it
    // stands for a source that fails only once it is read.
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {endless, "the script " + endless + " is larger than 1 MiB"},
        {unwritten, "the script " + unwritten + " came to no end within the step limit"},
        {directory, "the script " + directory + " is a directory, not a script"},
        {"/proc/self/mem", std::string("the script /proc/self/mem cannot be read: ") + std::strerror(EIO)},
        {dir.File("missing"), "cannot read the script " + dir.File("missing") + ": " + std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        plat::scripted::Script refused;
        const auto started = std::chrono::steady_clock::now();
        // The limit here is 200 ms, far less than the 10000 ms given to the pipe above, as no row
        // is meant to succeed.
        EXPECT_FALSE(refused.Load(c.path.c_str(), error, 200));
        // Leaves ample room above the 200 ms for a slow machine, yet still catches a load that
        // ignores its limit.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        // The error object is shared by all rows. Its line is 0, because the failure concerns the
        // file as a whole and not a line in it.
        EXPECT_EQ(error.line, 0);
        EXPECT_EQ(error.reason, c.reason);
    }
}
