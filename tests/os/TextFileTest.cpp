/*
 * Checks how configuration and transcript files are written and read: replacing a file in one
 * step, reading one within a size bound, reporting a refused one, and appending blocks that land
 * whole or not at all. Each test works in its own TempDir and compares the result, the error code
 * and what is left on disk. Error codes are either errno values or the refusal codes of
 * TranscriptFile. Short writes are produced by a replacement block writer, and once more by a
 * really full small file system where one can be mounted.
 */
#include "platform/os/TextFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/os/TranscriptFile.h"

#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Sets the process umask for a scope.
class ScopedUmask {
public:
    // umask() sets the new mask and returns the old one, which is the only way it offers to read
    // it. The mask belongs to the whole process, so the scope should stay small.
    explicit ScopedUmask(mode_t mask) : m_old(umask(mask)) {}
    ~ScopedUmask() { umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

// Modes are compared as octal text so that a failure prints 0640 and not 416.
std::string Octal(unsigned mode) {
    char text[16];
    std::snprintf(text, sizeof text, "0%o", mode);
    return text;
}

std::string ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    return Octal(info.st_mode & 07777);
}

// A new file gets 0666 without the umask bits: 027 gives 0640 and 077 gives 0600. The existing
// modes are chosen so that applying the umask would show: 0664 under 077 would become 0600, and so
// would 0606 under 027.
TEST(ReplaceFileAtomically, ANewFileGetsTheUmaskAndAnExistingOneKeepsItsMode) {
    struct Case {
        mode_t umask;
        unsigned existingMode;  // 0: no file yet
        unsigned expected;
    };
    const Case cases[] = {
        {027, 0, 0640},
        {077, 0, 0600},
        {077, 0664, 0664},
        {027, 0606, 0606},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("umask " + Octal(c.umask) +
                     (c.existingMode ? ", existing " + Octal(c.existingMode) : ", new file"));
        TempDir dir;
        ASSERT_FALSE(dir.Path().empty());
        std::string path = dir.File("OSTRACAL.ini");
        if (c.existingMode) {
            WriteFile(path, "old\n");
            // chmod sets the exact mode, since the mode at creation depends on the umask the test
            // was started with.
            ASSERT_EQ(chmod(path.c_str(), c.existingMode), 0);
        }
        {
            // Only the replacement runs under the case's umask; the setup before it and the checks
            // after it use the original one.
            ScopedUmask mask(c.umask);
            int error = 0;
            ASSERT_TRUE(plat::ReplaceFileAtomically(path, "new\n", error)) << error;
        }
        EXPECT_EQ(ModeOf(path), Octal(c.expected));
        EXPECT_EQ(ReadFile(path), "new\n");
        // The temporary file is gone.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    }
}

// Following a link would overwrite a file somewhere else, and renaming over a directory entry
// would replace the link, FIFO or device itself. The checks after the loop look for both kinds of
// damage.
TEST(ReplaceFileAtomically, ALinkOrAnythingButARegularFileIsRefusedAndLeftAsItWas) {
    TempDir dir;
    WriteFile(dir.File("victim.txt"), "keep me");
    std::filesystem::create_symlink(dir.File("victim.txt"), dir.File("symlink.ini"));
    std::filesystem::create_symlink(dir.File("nowhere.txt"), dir.File("dangling.ini"));
    std::filesystem::create_directory(dir.File("directory.ini"));
    ASSERT_EQ(mkfifo(dir.File("fifo.ini").c_str(), 0644), 0);
    using plat::TranscriptFile;
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {dir.File("symlink.ini"), TranscriptFile::kRefusedLink},
        {dir.File("dangling.ini"), TranscriptFile::kRefusedLink},
        {dir.File("directory.ini"), TranscriptFile::kRefusedNotRegular},
        {dir.File("fifo.ini"), TranscriptFile::kRefusedNotRegular},
        {"/dev/full", TranscriptFile::kRefusedNotRegular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        int error = 0;
        EXPECT_FALSE(plat::ReplaceFileAtomically(c.path, "planted\n", error));
        EXPECT_EQ(error, c.error) << TranscriptFile::ErrorText(error);
    }
    EXPECT_EQ(ReadFile(dir.File("victim.txt")), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("symlink.ini")));
    // The dangling link's target must not have been created by writing through the link.
    EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere.txt")));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));

    // A second name of the file keeps the old contents: the new file takes only this name.
    WriteFile(dir.File("first.ini"), "old\n");
    std::filesystem::create_hard_link(dir.File("first.ini"), dir.File("second.ini"));
    int error = 0;
    ASSERT_TRUE(plat::ReplaceFileAtomically(dir.File("second.ini"), "new\n", error)) << error;
    EXPECT_EQ(ReadFile(dir.File("second.ini")), "new\n");
    EXPECT_EQ(ReadFile(dir.File("first.ini")), "old\n");
}

TEST(ReadConfigurationFile, OnlyARegularFileWithinTheBoundIsRead) {
    TempDir dir;
    const size_t bound = plat::kMaxConfigurationFileBytes;
    WriteFile(dir.File("small.ini"), "[S]\nk=v\n");
    std::filesystem::create_symlink(dir.File("small.ini"), dir.File("linked.ini"));
    // The bound is inclusive: exactly this many bytes are read, and one more, as in over.ini, is
    // refused.
    WriteFile(dir.File("full.ini"), std::string(bound, 'x'));
    // Sparse: the size is what counts, so nothing of it is written to disk.
    WriteFile(dir.File("huge.ini"), "");
    // 140u << 20 is 140 MiB, far above what the reader accepts.
    std::filesystem::resize_file(dir.File("huge.ini"), 140u << 20);
    WriteFile(dir.File("over.ini"), std::string(bound + 1, 'x'));
    std::filesystem::create_symlink("/dev/zero", dir.File("zero.ini"));
    std::filesystem::create_directory(dir.File("directory.ini"));
    // No writer: a blocking open of it would never return.
    ASSERT_EQ(mkfifo(dir.File("fifo.ini").c_str(), 0644), 0);

    struct Case {
        const char* name;
        int error;  // 0: read
        size_t size;
    } cases[] = {
        {"small.ini", 0, 8},
        {"linked.ini", 0, 8},  // reading through a link harms nothing; its target's kind counts
        {"full.ini", 0, bound},
        {"huge.ini", EFBIG, 0},
        {"over.ini", EFBIG, 0},
        {"zero.ini", plat::TranscriptFile::kRefusedNotRegular, 0},
        {"directory.ini", plat::TranscriptFile::kRefusedNotRegular, 0},
        {"fifo.ini", plat::TranscriptFile::kRefusedNotRegular, 0},
        {"missing.ini", ENOENT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old text shows that a failed read empties the output: the size must be 0, not the 5
        // of "stale".
        std::string content = "stale";
        int error = 0;
        EXPECT_EQ(plat::ReadConfigurationFile(dir.File(c.name), content, error), c.error == 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(content.size(), c.size);
    }
}

// The return value tells whether the error is a refusal, and it is the same on each call. Only the
// message is limited to the first time for a file, so three rounds print two lines.
TEST(ReadConfigurationFile, ARefusalIsSaidOnceNamingTheFileAndAMissingFileNotAtAll) {
    TempDir dir;
    const std::string zero = dir.File("zero.ini");
    const std::string over = dir.File("over.ini");
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(plat::ReportRefusedConfigurationFile(zero, plat::TranscriptFile::kRefusedNotRegular));
        EXPECT_TRUE(plat::ReportRefusedConfigurationFile(over, EFBIG));
        EXPECT_FALSE(plat::ReportRefusedConfigurationFile(dir.File("missing.ini"), ENOENT));
        // A file that may not be opened counts as an ordinary error here, so it is neither a
        // refusal nor reported.
        EXPECT_FALSE(plat::ReportRefusedConfigurationFile(dir.File("locked.ini"), EACCES));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, zero + ": not read: not a regular file; taken as missing\n" + over +
                        ": not read: larger than " + std::to_string(plat::kMaxConfigurationFileBytes) +
                        " bytes, more than any configuration holds; taken as missing\n");
}

// Takes at most kTaken bytes of the first write and refuses every later one, as a disk that
// fills in the middle of a block does.
constexpr long kTaken = 100;
// Counts the calls of FillingDisk, which as a plain function has no object to keep its state in. A
// test must set it to 0 before installing the writer.
int g_writes = 0;
long FillingDisk(int fd, const void* data, size_t size) {
    // The count is compared before it is raised, so the first call writes and each later one
    // fails.
    if (g_writes++ > 0) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, std::min<size_t>(size, kTaken));
}

// Installs a block writer for a scope. Passing null at the end brings back the normal one, even
// when an ASSERT leaves the test early.
class BlockWriterScope {
public:
    explicit BlockWriterScope(plat::BlockWriter writer) { plat::SetBlockWriterForTests(writer); }
    ~BlockWriterScope() { plat::SetBlockWriterForTests(nullptr); }
};

TEST(AppendToFile, ABlockThatStopsShortIsTakenBackAndTheEarlierOnesStay) {
    TempDir dir;
    const std::string file = dir.File("PvaSave.txt");
    const std::string first = "Verification - Results\r\nTimebase\tPass\r\n\r\n";
    int error = 0;
    ASSERT_TRUE(plat::AppendToFile(file, first, error)) << error;
    {
        BlockWriterScope filling(&FillingDisk);
        g_writes = 0;
        // Of the 3745 bytes the first write takes 100 and the second fails with ENOSPC. Those 100
        // bytes must be cut off again, or the next block would continue a broken line.
        EXPECT_FALSE(plat::AppendToFile(file, std::string(3745, 'x'), error));
        EXPECT_EQ(error, ENOSPC);
        // Exactly two calls: the rest is tried once after the short write, and the failure is not
        // retried.
        EXPECT_EQ(g_writes, 2);
    }
    EXPECT_EQ(ReadFile(file), first);
    // Room again: the next block starts on a line of its own.
    ASSERT_TRUE(plat::AppendToFile(file, first, error)) << error;
    EXPECT_EQ(ReadFile(file), first + first);
}

TEST(AppendToFile, OnAFullFileSystemTheFileHoldsWholeBlocksOnly) {
    TempDir dir;
    // Mounted over the temporary directory, so it is declared after dir and goes away before dir
    // is removed.
    testsupport::SmallFileSystem disk(dir.Path(), {.bytes = 16 * 1024});
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Error() << "; the stand-in of the test before covers a short write";
    const std::string file = dir.File("PvaSave.txt");
    std::string block(3745, 'r');
    // Overwrites the last two characters, so the block ends in a line break and is still 3745
    // bytes long.
    block.replace(3743, 2, "\r\n");
    int error = 0;
    int blocks = 0;
    // By size alone 16384 bytes hold four blocks and part of a fifth, so the disk fills inside a
    // block. The limit of 100 ends the loop if the size is not enforced.
    while (plat::AppendToFile(file, block, error))
        ASSERT_LT(++blocks, 100) << "the file system never filled";
    EXPECT_EQ(error, ENOSPC);
    EXPECT_GT(blocks, 0);
    std::string expected;
    for (int i = 0; i < blocks; ++i)
        expected += block;
    // Compares the whole content, so a leftover piece of the failed block would show at the end.
    EXPECT_EQ(ReadFile(file), expected);
}

}  // namespace
