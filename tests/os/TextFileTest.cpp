#include "platform/os/TextFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Sets the process umask for a scope.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_old(umask(mask)) {}
    ~ScopedUmask() { umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

std::string Octal(unsigned mode) {
    char text[16];
    std::snprintf(text, sizeof text, "0%o", mode);
    return text;
}

std::string ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return Octal(info.st_mode & 07777);
}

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
            ASSERT_EQ(chmod(path.c_str(), c.existingMode), 0);
        }
        {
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

}  // namespace
