/*
 * Drives plat::TranscriptFile against real files in a temporary directory and judges it by what
 * the disk holds afterwards, read back by path rather than through the object under test. The
 * tests cover the three open modes, the closed and reopened states, the permissions of a created
 * file, and the refusal of links, FIFOs, devices and directories. In the refusal test the order
 * matters: the file system entries are laid out first, the opens are tried next, and only then are
 * the victim and the links inspected for damage.
 */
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

// googletest builds a new fixture object for each test, so m_dir is new each time and file names
// cannot collide between tests.
class TranscriptFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_dir.File(name); }

    TempDir m_dir;
};

TEST_F(TranscriptFileTest, TextGoesOutAsGivenInEachMode) {
    // The three writes total 14 bytes (6 + 7 + 1), enough to cover the 7 of "before\n" in Update
    // mode; Append ends with 21.
    struct Case {
        Mode mode;
        const char* expected;
    } cases[] = {
        {Mode::Truncate, "*IDN?\nreply\r\n\n"},
        {Mode::Append, "before\n*IDN?\nreply\r\n\n"},
        {Mode::Update, "*IDN?\nreply\r\n\n"},  // "before\n" is overwritten, no longer than the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        const std::string path = Path("log.txt");
        // The cases share one path, so the starting content is put back each time; otherwise
        // Append would find the previous case's output.
        testsupport::WriteFile(path, "before\n");
        TranscriptFile file;
        ASSERT_TRUE(file.Open(path, {.mode = c.mode}));
        EXPECT_TRUE(file.WriteLine("*IDN?"));
        EXPECT_TRUE(file.Write("reply\r\n"));  // line ends are not translated
        EXPECT_TRUE(file.WriteLine(""));
        EXPECT_TRUE(file.Flush());
        EXPECT_EQ(testsupport::ReadFile(path), c.expected) << "flushed text is in the file while it is open";
        EXPECT_TRUE(file.Close());
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(testsupport::ReadFile(path), c.expected);
    }
    // Update keeps what lies beyond the text and never creates a file.
    testsupport::WriteFile(Path("kept.txt"), "0123456789");
    TranscriptFile file;
    ASSERT_TRUE(file.Open(Path("kept.txt"), {.mode = Mode::Update}));
    // Update starts at offset 0: two bytes replace "01" and the other eight stay.
    file.Write("ab");
    file.Close();
    EXPECT_EQ(testsupport::ReadFile(Path("kept.txt")), "ab23456789");
    int error = 0;
    EXPECT_FALSE(file.Open(Path("new.txt"), {.mode = Mode::Update}, &error));
    EXPECT_EQ(error, ENOENT);
}

TEST_F(TranscriptFileTest, ClosedFileTakesNothingAndAMissingDirectoryFailsTheOpen) {
    TranscriptFile file;
    EXPECT_FALSE(file.Write("x"));
    EXPECT_FALSE(file.Flush());
    // Closing a file that was never opened counts as success, unlike writing or flushing.
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Open(Path("missing/log.txt"), {}));
    EXPECT_FALSE(file.IsOpen());

    // Opening again closes the first file with what was written to it.
    ASSERT_TRUE(file.Open(Path("first.txt"), {}));
    // Deliberately neither flushed nor closed here, so the text can only reach the disk through
    // the second Open.
    file.Write("first");
    ASSERT_TRUE(file.Open(Path("second.txt"), {}));
    EXPECT_EQ(testsupport::ReadFile(Path("first.txt")), "first");
}

TEST_F(TranscriptFileTest, ANewFileGetsTheGivenPermissionsLessTheUmask) {
    // The umask belongs to the whole process; the destructor restores it even when a failed ASSERT
    // returns early.
    struct RestoredUmask {
        mode_t old = ::umask(022);
        ~RestoredUmask() { ::umask(old); }
    } umaskForTheTest;
    // For example, 0666 with the mask 022 taken off gives 0644, while 0600 has no bits for the
    // mask to clear.
    struct Case {
        unsigned permissions;
        unsigned expected;
    } cases[] = {{0644, 0644}, {0666, 0644}, {0600, 0600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.permissions);
        // Permissions apply only when a file is created, so each case needs a new name; to_string
        // writes decimal, making 0644 "mode420".
        const std::string path = Path("mode" + std::to_string(c.permissions));
        TranscriptFile file;
        ASSERT_TRUE(file.Open(path, {.permissions = c.permissions}));
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.expected);
    }
}

TEST_F(TranscriptFileTest, AnythingButARegularFileOfOneNameIsRefusedAndLeftAsItWas) {
    testsupport::WriteFile(Path("victim.txt"), "keep me");
    std::filesystem::create_symlink(Path("victim.txt"), Path("symlink.txt"));
    std::filesystem::create_symlink(Path("nowhere.txt"), Path("dangling.txt"));
    std::filesystem::create_symlink("/dev/null", Path("devnull.txt"));
    std::filesystem::create_hard_link(Path("victim.txt"), Path("hardlink.txt"));
    std::filesystem::create_directory(Path("directory.txt"));
    ASSERT_EQ(::mkfifo(Path("fifo.txt").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(Path("lonely-fifo.txt").c_str(), 0644), 0);
    // A reader keeps one FIFO open, so that an open that let it through would not hang the test;
    // the other has none, which a non-blocking open for writing meets as an error of its own.
    const int reader = ::open(Path("fifo.txt").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    // Each refusal says what it refused.
    struct Case {
        std::string path;
        int error;
        const char* reason;
    } cases[] = {
        {Path("symlink.txt"), TranscriptFile::kRefusedLink, "a symbolic link"},
        {Path("dangling.txt"), TranscriptFile::kRefusedLink, "a symbolic link"},
        {Path("devnull.txt"), TranscriptFile::kRefusedLink, "a symbolic link"},
        {Path("hardlink.txt"), TranscriptFile::kRefusedSecondName, "a second name of another file"},
        {Path("fifo.txt"), TranscriptFile::kRefusedNotRegular, "not a regular file"},
        {Path("lonely-fifo.txt"), TranscriptFile::kRefusedNotRegular, "not a regular file"},
        {"/dev/null", TranscriptFile::kRefusedNotRegular, "not a regular file"},
        {Path("directory.txt"), EISDIR, "Is a directory"},
    };
    for (const Case& c : cases) {
        // Truncate matters even without a Write, since a truncating open would itself empty
        // victim.txt.
        for (Mode mode : {Mode::Truncate, Mode::Append, Mode::Update}) {
            SCOPED_TRACE(c.path + " mode " + std::to_string(int(mode)));
            int error = 0;
            EXPECT_EQ(TranscriptFile::OpenForWriting(c.path, {.mode = mode}, error), -1);
            EXPECT_EQ(error, c.error) << TranscriptFile::ErrorText(error);
            // rfind with position 0 is a prefix test, leaving room for further text after the
            // reason.
            EXPECT_EQ(TranscriptFile::ErrorText(error).rfind(c.reason, 0), 0u)
                << TranscriptFile::ErrorText(error);
            EXPECT_EQ(TranscriptFile::ErrorText(error).find("link") != std::string::npos,
                      c.error == TranscriptFile::kRefusedLink ||
                          c.error == TranscriptFile::kRefusedSecondName)
                << "only a link is said to be one";
            TranscriptFile file;
            EXPECT_FALSE(file.Open(c.path, {.mode = mode}));
            EXPECT_FALSE(file.Write("planted"));
        }
    }
    ::close(reader);
    EXPECT_EQ(testsupport::ReadFile(Path("victim.txt")), "keep me");
    EXPECT_FALSE(std::filesystem::exists(Path("nowhere.txt")));
    // is_symlink does not follow the link, so this shows the link itself was not replaced by a
    // regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("symlink.txt")));
}

}  // namespace
