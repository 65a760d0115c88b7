// The real ostracaladjust program as a user starts it on the bench:
//     ostra-bench run <scenario> --keep <dir> -- ostracaladjust
// driven by a script through the scripted display, with a trace of what it showed. Without a
// board it ends with its message and exit code 255; a burn lands in the board's NVRAM, which the
// bench writes to fixture-nvram.txt when it stops.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "adjust/KalderTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "tests/support/Wait.h"

// POSIX leaves this declaration to the program; RunTool reads the test's own environment through
// it to build the child's.
extern char** environ;

namespace {

// When the start fails, only benchDir is filled in: the exit code stays -1 and the trace and
// output stay empty.
struct ToolRun {
    int exitCode = -1;  // -1 when killed at the limit or not started
    std::vector<std::string> trace;
    std::string output;
    std::string benchDir;
};

// Writes the scenario and the script into dir, starts the bench with the tool as its command,
// waits for it to end and collects what both left behind. The file names are fixed, so a second
// run in the same directory would overwrite the first one's files.
ToolRun RunTool(const testsupport::TempDir& dir, const std::string& scenario, const std::string& script) {
    ToolRun run;
    run.benchDir = dir.File("bench");
    const std::string scenarioPath = dir.File("run.scenario");
    const std::string scriptPath = dir.File("run.script");
    const std::string tracePath = dir.File("run.jsonl");
    const std::string outputPath = dir.File("output.txt");
    testsupport::WriteFile(scenarioPath, scenario);
    testsupport::WriteFile(scriptPath, script);

    std::vector<std::string> env = {"OSTRA_DISPLAY=scripted", "OSTRA_UI_SCRIPT=" + scriptPath,
                                    "OSTRA_UI_TRACE=" + tracePath, "OSTRA_UI_TIMEOUT=60"};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Settings with this prefix from the caller's shell are dropped, so that they cannot
        // compete with the four set above. Searching back from position 0 makes this a prefix
        // test: an entry such as MY_OSTRA_X=1 is still passed on.
        if (entry.rfind("OSTRA_", 0) != 0)
            env.push_back(entry);
    }
    std::vector<std::string> command = {OSTRA_BENCH_PROGRAM, "run", scenarioPath,        "--keep",
                                        run.benchDir,        "--",  OSTRA_ADJUST_PROGRAM};
    // These arrays point into the strings of command and env, so neither vector may change from
    // here until the spawn.
    std::vector<char*> argv, envp;
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard error has to be copied after standard output is redirected; the other way round it
    // would still go to the test's own output. Sharing one open file also keeps the two streams
    // from overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);  // the watchdog reaches both
    // Group 0 asks for a new group numbered by the child's own pid, which keeps the test process
    // out of it.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    // The program is not searched for in PATH, so argv[0] has to be a usable path. A failure comes
    // back as the return value, not in errno.
    const int error = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return run;
    const std::optional<int> status = testsupport::WaitForExit(pid, std::chrono::seconds(180));
    // A child ended by a signal has no exit code and keeps the -1, which no real exit code can
    // equal.
    if (status && WIFEXITED(*status))
        run.exitCode = WEXITSTATUS(*status);
    run.trace = testsupport::ReadLines(tracePath);
    run.output = testsupport::ReadFile(outputPath);
    return run;
}

// Matches raw text, not parsed JSON, so a part that spans several fields has to follow the trace's
// own key order and spacing.
bool TraceHas(const ToolRun& run, const std::string& part) {
    for (const std::string& line : run.trace) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

std::string Dump(const ToolRun& run) {
    std::string text = run.output;
    for (const std::string& line : run.trace)
        text += "\n" + line;
    return text;
}

// The bench's NVRAM line of one entry, as the tool burns a test.
std::string NvramLine(int index, const KalderTest& t) {
    char line[96];
    // Each DAC value is 12 bits wide and takes two bytes, low byte first: 0xA0C is written as 0C
    // 0A. The masks drop anything above bit 11.
    std::snprintf(line, sizeof line, "nvram.%d = %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X",
                  index, t.dac0A & 0xFF, (t.dac0A >> 8) & 0x0F, t.dac0B & 0xFF, (t.dac0B >> 8) & 0x0F,
                  t.dac1A & 0xFF, (t.dac1A >> 8) & 0x0F, t.dac1B & 0xFF, (t.dac1B >> 8) & 0x0F, t.pulse,
                  t.shClock, t.shData0, t.shData1);
    return line;
}

// Ends with a line break and opens its own section, so it can stand alone or follow the [fixture]
// lines.
constexpr const char* kFastLink = "[ostracaladjust.Kalder]\nCommandPause = 5\nAnswerWait = 500\n";

TEST(AdjustProgram, WithoutABoardItEndsWithItsMessageAndExitCode255) {
    testsupport::TempDir dir("adjust-run");
    // No [fixture]: the bench sets every COM port to none.
    const ToolRun run = RunTool(dir, kFastLink,
                                "wait box \"Unable to connect to OSTRACAL, exiting...\"\n"
                                "answer OK\n"
                                "wait exit\n");
    // An exit status keeps only its low 8 bits, so an exit with -1 arrives as 255 and stays
    // distinct from RunTool's own -1.
    EXPECT_EQ(run.exitCode, 255) << Dump(run);
    EXPECT_TRUE(TraceHas(run, R"("event":"box","text":"Unable to connect to OSTRACAL, exiting...")"))
        << Dump(run);
    EXPECT_FALSE(TraceHas(run, R"("event":"window")")) << "no window before the board is found";
}

TEST(AdjustProgram, BurningAllTestsLeavesThemInTheBoardsNvram) {
    testsupport::TempDir dir("adjust-run");
    // Model 3 is the board that identifies itself as 188-2040-00, the name the expected caption
    // starts with; another model needs another caption in the script.
    const ToolRun run = RunTool(dir, std::string("[fixture]\ncom = 1\nmodel = 3\n") + kFastLink,
                                "wait window \"Untitled - OstraCalAdjust\"\n"
                                "menu 32774\n"
                                "wait window 131\n"
                                "expect caption \"188-2040-00 Board NVRAM\"\n"
                                "click 1036\n"
                                "wait box \"This will burn all tests\"\n"
                                "answer OK\n"
                                "wait idle\n"
                                "expect visible 1017 0\n"
                                "click 1\n"
                                "wait window \"Untitled - OstraCalAdjust\"\n"
                                "menu 57665\n"
                                "wait exit\n");
    // Stops here on failure, because the NVRAM comparison below only means something after a
    // complete run.
    ASSERT_EQ(run.exitCode, 0) << Dump(run);
    const std::vector<std::string> nvram = testsupport::ReadLines(run.benchDir + "/fixture-nvram.txt");
    for (int t = 0; t < kKalderTestCount; ++t) {
        const std::string expected = NvramLine(t, KalderDefaultTest(t));
        // Looks for the whole line anywhere in the file, so the order of the entries and other
        // lines do not matter, while the index in the line still ties each test to its own entry.
        EXPECT_NE(std::find(nvram.begin(), nvram.end(), expected), nvram.end()) << expected;
    }
    EXPECT_NE(testsupport::ReadFile(run.benchDir + "/bench-transcript.txt").find("NVRAM written to"),
              std::string::npos);
}

}  // namespace
