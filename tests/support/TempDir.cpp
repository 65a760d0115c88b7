/*
 * Makes the directories that tests work in and removes them again. TestDirectory points the
 * temporary-directory variables at its own directory, so a TempDir made later nests inside it. At
 * the end it leaves the directory, then its members restore the variables, and the directory is
 * removed last.
 */
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "tests/support/ScopedEnv.h"

namespace testsupport {

TempDir::TempDir(const std::string& prefix) {
    std::string pattern = testing::TempDir() + prefix + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        ADD_FAILURE() << "cannot create a temporary directory like " << pattern;
        return;
    }
    m_path = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!m_path.empty() && !m_kept)
        std::filesystem::remove_all(m_path, ignored);
}

TestDirectory::TestDirectory(CurrentDirectory current) {
    if (Path().empty())
        return;
    m_tmpdir = std::make_unique<ScopedEnv>("TMPDIR", Path());
    // testing::TempDir() prefers this variable to TMPDIR, so when set it has to be redirected as
    // well.
    if (std::getenv("TEST_TMPDIR"))
        m_testTmpdir = std::make_unique<ScopedEnv>("TEST_TMPDIR", Path());
    if (current != EnterIt)
        return;
    std::error_code error;
    m_previousCurrent = std::filesystem::current_path(error).string();
    std::filesystem::current_path(Path(), error);
    if (error) {
        ADD_FAILURE() << "cannot enter " << Path() << ": " << error.message();
        m_previousCurrent.clear();
    }
}

TestDirectory::~TestDirectory() {
    // Out of the directory before it goes.
    std::error_code ignored;
    if (!m_previousCurrent.empty())
        std::filesystem::current_path(m_previousCurrent, ignored);
}

void TestDirectoryTest::SetUp() {
    m_dir = std::make_unique<TestDirectory>(TestDirectory::EnterIt);
    ASSERT_FALSE(m_dir->Path().empty());
}

void TestDirectoryTest::TearDown() {
    m_dir.reset();
}

}  // namespace testsupport
