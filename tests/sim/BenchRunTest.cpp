// `ostra-bench run`: the command runs against the bench's configuration and its exit code
// comes back.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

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

    // Without --keep the temporary directory goes away with the bench.
    std::string marker = dir + "/where";
    EXPECT_EQ(RunBench("run -- sh -c 'dirname \"$OSTRA_REGISTRY\" > " + marker + "'"), 0);
    const std::string privateDir = FirstLine(marker);
    EXPECT_EQ(privateDir.rfind(dir + "/", 0), 0u) << privateDir;
    EXPECT_FALSE(std::filesystem::exists(privateDir));
}

}  // namespace
