// `ostra-bench run`: the command runs against the bench's configuration and its exit code
// comes back.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

extern char** environ;

namespace {

int RunBench(const std::string& arguments) {
    // `timeout` is the watchdog: a hang fails instead of stalling the suite.
    std::string command = "timeout 60 " OSTRA_BENCH_PROGRAM " " + arguments + " 2>/dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first line of a file; empty when there is none.
std::string FirstLine(const std::string& path) {
    const std::vector<std::string> lines = testsupport::ReadLines(path);
    return lines.empty() ? std::string() : lines.front();
}

TEST(BenchRun, RunsTheCommandInTheBenchEnvironmentAndReturnsItsCode) {
    testsupport::TestDirectory test;
    EXPECT_EQ(RunBench("run -- sh -c 'grep -q ^Local=127.0.0.1: \"$OSTRA_WINDIR/OstraPlatform.ini\" "
                       "&& grep -q SystemPath \"$OSTRA_REGISTRY\" && exit 7'"),
              7);
    EXPECT_EQ(RunBench("run -- true"), 0);
    EXPECT_EQ(RunBench("run -- /nonexistent/program"), 127);
    EXPECT_EQ(RunBench("run /nonexistent.scenario -- true"), 2);
    EXPECT_EQ(RunBench("run"), 2);
    EXPECT_EQ(RunBench("frobnicate"), 2);
}

// The bench's exit code with its standard error (and the command's) in `errors`.
int RunBenchWithErrors(const std::string& arguments, const std::string& errorsPath, std::string& errors) {
    std::string command = "timeout 60 " OSTRA_BENCH_PROGRAM " " + arguments + " 2>" + errorsPath;
    int status = std::system(command.c_str());
    errors = testsupport::ReadFile(errorsPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BenchRun, TheTimeScaleIsCheckedAndHandedToTheCommand) {
    testsupport::TestDirectory test;
    const std::string dir = test.Path();
    const std::string errorsPath = dir + "/errors.txt";
    const std::string scaled = dir + "/scaled.scenario";
    ASSERT_TRUE(testsupport::WriteFile(scaled, "[bench]\ntime_scale = 0.5\n"));
    const std::string notice = "time scale 0.01: every wait of the measurement method is 100 times shorter; "
                               "these results verify nothing";
    struct Case {
        std::string arguments;
        int code;
        std::string errors;  // a part of standard error
    };
    const Case cases[] = {
        {"run --time-scale 0.01 -- sh -c 'test \"$OSTRA_TIME_SCALE\" = 0.01 && exit 7'", 7,
         "ostra-bench: " + notice},
        // The option wins over the scenario's key.
        {"run " + scaled + " --time-scale 0.01 -- sh -c 'test \"$OSTRA_TIME_SCALE\" = 0.01 && exit 7'", 7,
         ""},
        {"run " + scaled + " -- sh -c 'test \"$OSTRA_TIME_SCALE\" = 0.5 && exit 7'", 7,
         "ostra-bench: time scale 0.5: every wait of the measurement method is 2 times shorter"},
        // At 1 nothing says so and the program keeps the machine's clock.
        {"run --time-scale 1 -- sh -c 'test -z \"$OSTRA_TIME_SCALE\" && exit 7'", 7, ""},
        {"run --time-scale 0 -- true", 2,
         "ostra-bench: --time-scale: time scale '0' is not a number in (0, 1]"},
        {"run --time-scale -1 -- true", 2, "is not a number in (0, 1]"},
        {"run --time-scale 1.5 -- true", 2, "is not a number in (0, 1]"},
        {"run --time-scale fast -- true", 2, "time scale 'fast' is not a number in (0, 1]"},
        {"run --time-scale", 2, "usage:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string errors;
        EXPECT_EQ(RunBenchWithErrors(c.arguments, errorsPath, errors), c.code);
        EXPECT_NE(errors.find(c.errors), std::string::npos) << errors;
        if (c.code == 7 && c.errors.empty()) {
            EXPECT_EQ(errors.find("time scale 0.01"), errors.rfind("time scale 0.01")) << "one line at most";
        }
    }
    // The scenario's key is checked like every other.
    const std::string wrong = dir + "/wrong.scenario";
    ASSERT_TRUE(testsupport::WriteFile(wrong, "[bench]\ntime_scale = 2\n"));
    std::string errors;
    EXPECT_EQ(RunBenchWithErrors("run " + wrong + " -- true", errorsPath, errors), 2);
    EXPECT_NE(errors.find("[bench] time_scale: time scale '2' is not a number in (0, 1]"), std::string::npos)
        << errors;
}

TEST(BenchRun, KeepsThePrivateDirectoryWhenAsked) {
    // The bench's own temporary directory (without --keep) is made inside the test's.
    testsupport::TestDirectory test;
    const std::string dir = test.Path();
    ASSERT_FALSE(dir.empty());
    std::string scenario = dir + "/bench.scenario";
    ASSERT_TRUE(testsupport::WriteFile(scenario, "[frame.0]\n[module.0]\nslot = 4\n"));
    std::string kept = dir + "/kept";
    EXPECT_EQ(RunBench("run " + scenario + " --keep " + kept +
                       " -- sh -c 'cd \"$(dirname \"$OSTRA_REGISTRY\")\" && test -d system'"),
              0);
    EXPECT_TRUE(std::filesystem::exists(kept + "/windows/OstraPlatform.ini"));
    const std::string first = FirstLine(kept + "/bench-transcript.txt");
    EXPECT_NE(first.find("frame server at 127.0.0.1:"), std::string::npos) << first;

    // A scenario the bench does not understand stops it before the command runs.
    std::string misspelt = dir + "/misspelt.scenario";
    ASSERT_TRUE(testsupport::WriteFile(misspelt, "[frame.0]\n[module.0]\n[fault.0]\ntarget = frame\n"
                                                 "kind = silent\nmtach = *IDN?\n"));
    std::string ran = dir + "/ran";
    EXPECT_EQ(RunBench("run " + misspelt + " -- touch " + ran), 2);
    EXPECT_FALSE(std::filesystem::exists(ran));

    // Without --keep the temporary directory goes away with the bench.
    std::string marker = dir + "/where";
    EXPECT_EQ(RunBench("run -- sh -c 'dirname \"$OSTRA_REGISTRY\" > " + marker + "'"), 0);
    const std::string privateDir = FirstLine(marker);
    EXPECT_EQ(privateDir.rfind(dir + "/", 0), 0u) << privateDir;
    EXPECT_FALSE(std::filesystem::exists(privateDir));
}

// Runs `argv` with its standard output in a pipe until a line starting with `lastLine` has come
// (or 60 s, the watchdog), then ends it with SIGTERM; what it printed until then.
std::string OutputUntil(std::vector<std::string> argv, const std::string& lastLine) {
    int out[2];
    if (::pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    while (spawned == 0 && text.find("\n" + lastLine) == std::string::npos && !text.starts_with(lastLine)) {
        pollfd ready{out[0], POLLIN, 0};
        char chunk[4096];
        ssize_t got = ::poll(&ready, 1, 60000) == 1 ? ::read(out[0], chunk, sizeof chunk) : 0;
        if (got <= 0)
            break;
        text.append(chunk, static_cast<size_t>(got));
    }
    ::close(out[0]);
    if (spawned == 0) {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    return text;
}

// Evaluates `script` in a POSIX shell, then writes the value of `variable` to `resultFile`.
int EvalInShell(const std::string& script, const std::string& variable, const std::string& resultFile) {
    std::vector<std::string> argv = {
        "/bin/sh", "-c", "eval \"$1\" && printf %s \"$" + variable + "\" > \"$2\"", "sh", script, resultFile};
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BenchServe, PrintsAnEnvironmentThatEvaluatesToItsValuesWhateverTheyHold) {
    testsupport::TestDirectory test;
    const std::string dir = test.Path();
    ASSERT_FALSE(dir.empty());
    // A private directory whose name would run a command if its quotes were not escaped.
    const std::string marker = dir + "/command-ran";
    const std::string kept = dir + "/it's 'x'$(touch " + marker + ")'y";
    const std::string output =
        OutputUntil({OSTRA_BENCH_PROGRAM, "serve", "--keep", kept}, "export OSTRA_WINDIR=");
    ASSERT_NE(output.find("export OSTRA_WINDIR="), std::string::npos) << output;
    const std::string result = dir + "/windir";
    EXPECT_EQ(EvalInShell(output, "OSTRA_WINDIR", result), 0) << output;
    EXPECT_FALSE(std::filesystem::exists(marker)) << output;
    EXPECT_EQ(FirstLine(result), kept + "/windows") << output;
    EXPECT_TRUE(std::filesystem::exists(kept + "/windows/OstraPlatform.ini"));
    // The control channel too (its path is longer than a socket address holds).
    const std::string channel = dir + "/channel";
    EXPECT_EQ(EvalInShell(output, "OSTRA_BENCH_CONTROL", channel), 0) << output;
    EXPECT_EQ(FirstLine(channel), kept + "/control.sock") << output;
}

// `ostra-bench control`: COMMAND of a run has the channel in its environment; the command's
// answer is printed, a refusal is exit code 1 with the bench's reason, no bench there is 2.
TEST(BenchControl, ACommandOfTheRunReachesTheBenchByItsChannelOrItsDirectory) {
    testsupport::TestDirectory test;
    const std::string dir = test.Path();
    ASSERT_FALSE(dir.empty());
    const std::string scenario = dir + "/bench.scenario";
    ASSERT_TRUE(testsupport::WriteFile(
        scenario,
        "[frame.0]\n[module.0]\nslot = 3\n[cabling.0]\nmodule = module.0\nsection.0 = probe QX-41\n"));
    const std::string kept = dir + "/kept";
    const std::string bench = OSTRA_BENCH_PROGRAM;
    const std::string state = dir + "/state.txt";
    const std::string refusal = dir + "/refusal.txt";
    EXPECT_EQ(RunBench("run " + scenario + " --keep " + kept + " -- sh -c '" + bench +
                       " control \"$OSTRA_BENCH_CONTROL\" cable module.0 section 0 = none > /dev/null && " +
                       bench + " control " + kept + " state > " + state + " && { " + bench + " control " +
                       kept + " frob 2> " + refusal + "; test $? = 1; }'"),
              0);
    EXPECT_EQ(testsupport::ReadFile(state),
              "[cabling.0]\nmodule = module.0\nsection.0 = none\nOK 1 cabling section(s), 0 fault(s)\n");
    EXPECT_EQ(testsupport::ReadFile(refusal), "ostra-bench: the bench refused 'frob': unknown command "
                                              "'frob'; the bench knows cable, pic, fault set, "
                                              "fault clear, state\n");
    const std::string transcript = testsupport::ReadFile(kept + "/bench-transcript.txt");
    EXPECT_NE(transcript.find(" control < cable module.0 section 0 = none\n"), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find(" VXI0::3::INSTR - cabling: section 0 = none (was probe QX-41)\n"),
              std::string::npos)
        << transcript;

    EXPECT_EQ(RunBench("control " + kept + " state"), 2);
    EXPECT_EQ(RunBench("control " + kept), 2);
}

}  // namespace
