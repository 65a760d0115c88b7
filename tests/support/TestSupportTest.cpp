// The shared test support: where temporary directories go, how they go, and that waits end.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/ConfigSandbox.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "tests/support/Wait.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Compares the path text without touching the disk. "/t/a" against "/t" gives "a" and is inside;
// "/x" against "/t" gives "../x" and is not. A directory counts as inside itself, since the result
// is then ".".
bool Inside(const std::string& path, const std::string& dir) {
    const std::string relative = fs::path(path).lexically_relative(dir).string();
    return !relative.empty() && relative.rfind("..", 0) != 0;
}

TEST(TempDir, LiesUnderTheTestsTemporaryDirectoryAndGoesWithItsContent) {
    std::string path;
    {
        TempDir dir;
        path = dir.Path();
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(Inside(path, testing::TempDir()));
        fs::create_directories(dir.File("a/b"));
        ASSERT_TRUE(WriteFile(dir.File("a/b/c.txt"), "x"));
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(TestDirectory, NamesItselfForEveryTemporaryDirectoryMadeMeanwhile) {
    const std::string outside = fs::current_path().string();
    std::string testDir;
    {
        TestDirectory test(TestDirectory::EnterIt);
        testDir = test.Path();
        // The system reports the current directory with symbolic links resolved, so the expected
        // path is resolved as well.
        EXPECT_EQ(fs::current_path().string(), fs::canonical(testDir).string());
        EXPECT_EQ(std::string(std::getenv("TMPDIR")), testDir);
        TempDir inner;
        EXPECT_TRUE(Inside(inner.Path(), testDir)) << inner.Path();
    }
    EXPECT_EQ(fs::current_path().string(), outside);
    EXPECT_FALSE(fs::exists(testDir));
}

// A death test's child runs the test again from its start and ends without destructors: what it
// makes lands inside the parent's test directory and goes with it.
TEST(TestDirectory, ADeathTestChildLeavesNothingBehind) {
    std::string testDir;
    {
        TestDirectory test;
        testDir = test.Path();
        // Code 3 says that the child's directory lay inside this one and its file was written; 4
        // says that either failed. _exit skips the destructors, so the child's files stay behind.
        EXPECT_EXIT(
            {
                TestDirectory child;
                ::_exit(Inside(child.Path(), testDir) && WriteFile(child.File("left"), "x") ? 3 : 4);
            },
            testing::ExitedWithCode(3), "");
        // Shows that the child did leave something; otherwise the check after the scope would
        // prove nothing about its files.
        EXPECT_FALSE(fs::is_empty(testDir));
    }
    EXPECT_FALSE(fs::exists(testDir));
}

TEST(ConfigSandbox, PointsTheConfigurationIntoItsDirectory) {
    ConfigSandbox sandbox;
    sandbox.WriteIni("OSTRACAL.ini", "[Probe]\n");
    sandbox.WriteRegistry("# none\n");
    EXPECT_EQ(std::string(std::getenv("OSTRA_WINDIR")) + "/OSTRACAL.ini",
              sandbox.WindowsFile("OSTRACAL.ini"));
    EXPECT_EQ(std::string(std::getenv("OSTRA_REGISTRY")), sandbox.RegistryFile());
    EXPECT_EQ(ReadLines(sandbox.WindowsFile("OSTRACAL.ini")), std::vector<std::string>{"[Probe]"});
    EXPECT_EQ(ReadFile(sandbox.RegistryFile()), "# none\n");
}

TEST(TextFiles, ReadNothingFromAMissingFileAndKeepCarriageReturns) {
    TempDir dir;
    EXPECT_EQ(ReadFile(dir.File("missing")), "");
    EXPECT_TRUE(ReadLines(dir.File("missing")).empty());
    // The parent directory "no/such" does not exist, and WriteFile does not make it.
    EXPECT_FALSE(WriteFile(dir.File("no/such/dir"), "x"));
    ASSERT_TRUE(WriteFile(dir.File("crlf"), "one\r\ntwo\n\nthree"));
    // Lines split at "\n" alone, an empty line is kept, and a last line without an end still
    // counts.
    EXPECT_EQ(ReadLines(dir.File("crlf")), (std::vector<std::string>{"one\r", "two", "", "three"}));
}

TEST(WaitUntil, ReturnsOnceTheConditionHoldsAndGivesUpAtTheLimit) {
    int polls = 0;
    EXPECT_TRUE(WaitUntil([&] { return ++polls == 3; }));
    // The condition held at the third poll, and it was not called again after that.
    EXPECT_EQ(polls, 3);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitUntil([] { return false; }, 30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

// The caller has to wait for the child it gets; the tests hand it to WaitForExit.
pid_t Spawn(const char* command) {
    const char* argv[] = {"sh", "-c", command, nullptr};
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    return pid;
}

TEST(WaitForExit, GivesTheStatusOrKillsTheChildAtTheLimit) {
    const std::optional<int> ended = WaitForExit(Spawn("exit 7"), kWaitLimit);
    // The value is a raw wait status, so the W macros have to take it apart.
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(*ended));
    EXPECT_EQ(WEXITSTATUS(*ended), 7);

    // With exec, sleep takes over the shell's process, so the kill reaches it and not just a
    // parent shell.
    const pid_t hung = Spawn("exec sleep 60");
    EXPECT_FALSE(WaitForExit(hung, 50ms));
    // Signal 0 only asks whether the process exists. A killed child that nobody waited for would
    // still be found, so the failure shows that it was also reaped.
    EXPECT_NE(::kill(hung, 0), 0);  // killed and reaped
}

}  // namespace
}  // namespace testsupport
