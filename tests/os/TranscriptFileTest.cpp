#include "platform/os/TranscriptFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

using plat::TranscriptFile;
using Mode = TranscriptFile::Mode;
using Target = TranscriptFile::Target;

class TranscriptFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_dir.File(name); }

    TempDir m_dir;
};

TEST_F(TranscriptFileTest, TextGoesOutAsGivenInEitherMode) {
    struct Case {
        Mode mode;
        Target target;
        const char* expected;
    } cases[] = {
        {Mode::Truncate, Target::AnyFile, "*IDN?\nreply\r\n\n"},
        {Mode::Truncate, Target::RegularFileOnly, "*IDN?\nreply\r\n\n"},
        {Mode::Append, Target::AnyFile, "before\n*IDN?\nreply\r\n\n"},
        {Mode::Append, Target::RegularFileOnly, "before\n*IDN?\nreply\r\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode) * 2 + int(c.target));
        const std::string path = Path("log.txt");
        testsupport::WriteFile(path, "before\n");
        TranscriptFile file;
        ASSERT_TRUE(file.Open(path, {.mode = c.mode, .target = c.target}));
        EXPECT_TRUE(file.WriteLine("*IDN?"));
        EXPECT_TRUE(file.Write("reply\r\n"));  // line ends are not translated
        EXPECT_TRUE(file.WriteLine(""));
        EXPECT_TRUE(file.Flush());
        EXPECT_EQ(testsupport::ReadFile(path), c.expected) << "flushed text is in the file while it is open";
        EXPECT_TRUE(file.Close());
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(testsupport::ReadFile(path), c.expected);
    }
}

TEST_F(TranscriptFileTest, ClosedFileTakesNothingAndAMissingDirectoryFailsTheOpen) {
    TranscriptFile file;
    EXPECT_FALSE(file.Write("x"));
    EXPECT_FALSE(file.Flush());
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Open(Path("missing/log.txt"), {}));
    EXPECT_FALSE(file.IsOpen());

    // Opening again closes the first file with what was written to it.
    ASSERT_TRUE(file.Open(Path("first.txt"), {}));
    file.Write("first");
    ASSERT_TRUE(file.Open(Path("second.txt"), {}));
    EXPECT_EQ(testsupport::ReadFile(Path("first.txt")), "first");
}

TEST_F(TranscriptFileTest, ANewFileGetsTheGivenPermissionsLessTheUmask) {
    struct RestoredUmask {
        mode_t old = ::umask(022);
        ~RestoredUmask() { ::umask(old); }
    } umaskForTheTest;
    struct Case {
        unsigned permissions;
        unsigned expected;
    } cases[] = {{0644, 0644}, {0666, 0644}, {0600, 0600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.permissions);
        const std::string path = Path("mode" + std::to_string(c.permissions));
        TranscriptFile file;
        ASSERT_TRUE(file.Open(path, {.permissions = c.permissions}));
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.expected);
    }
}

TEST_F(TranscriptFileTest, AnyFileFollowsASymbolicLink) {
    testsupport::WriteFile(Path("target.txt"), "old");
    std::filesystem::create_symlink(Path("target.txt"), Path("link.txt"));
    TranscriptFile file;
    ASSERT_TRUE(file.Open(Path("link.txt"), {.mode = Mode::Truncate, .target = Target::AnyFile}));
    file.Write("new");
    file.Close();
    EXPECT_EQ(testsupport::ReadFile(Path("target.txt")), "new");
}

TEST_F(TranscriptFileTest, RegularFileOnlyRefusesAnythingElseAndLeavesItAsItWas) {
    testsupport::WriteFile(Path("victim.txt"), "keep me");
    std::filesystem::create_symlink(Path("victim.txt"), Path("symlink.txt"));
    std::filesystem::create_symlink(Path("nowhere.txt"), Path("dangling.txt"));
    std::filesystem::create_hard_link(Path("victim.txt"), Path("hardlink.txt"));
    std::filesystem::create_directory(Path("directory.txt"));
    ASSERT_EQ(::mkfifo(Path("fifo.txt").c_str(), 0644), 0);
    // A reader keeps the FIFO open, so that an open that let it through would not hang the test.
    const int reader = ::open(Path("fifo.txt").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    for (const char* name : {"symlink.txt", "dangling.txt", "hardlink.txt", "directory.txt", "fifo.txt"}) {
        for (Mode mode : {Mode::Truncate, Mode::Append}) {
            SCOPED_TRACE(std::string(name) + (mode == Mode::Append ? " append" : " truncate"));
            TranscriptFile file;
            EXPECT_FALSE(file.Open(Path(name), {.mode = mode, .target = Target::RegularFileOnly}));
            EXPECT_FALSE(file.Write("planted"));
        }
    }
    ::close(reader);
    EXPECT_EQ(testsupport::ReadFile(Path("victim.txt")), "keep me");
    EXPECT_FALSE(std::filesystem::exists(Path("nowhere.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("symlink.txt")));
}

}  // namespace
