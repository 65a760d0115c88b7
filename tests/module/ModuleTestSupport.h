#pragma once
// Shared by the module tests: a private current directory (module transcripts land there) and
// the program's string table.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "resources/OstracalStrings.h"
#include "tests/os/TestEnvironment.h"

namespace moduletest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the test in a fresh temporary directory, so transcripts of one test never meet another's.
// A death test runs the test again in a child process that ends at once, without TearDown or
// destructors; TMPDIR names this directory while the test runs, so the child's own temporary
// directories (this one, a bench's) are made inside it and removed with it.
class TempDirTest : public testing::Test {
protected:
    void SetUp() override {
        ostra::OstracalStrings::Register();
        std::string pattern = (std::filesystem::temp_directory_path() / "ostra-module-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_tmpdir = std::make_unique<ScopedEnv>("TMPDIR", m_dir);
        char previous[PATH_MAX] = {};
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        m_previous = previous;
        ASSERT_EQ(chdir(m_dir.c_str()), 0);
    }
    void TearDown() override {
        if (!m_previous.empty())
            (void)chdir(m_previous.c_str());
        m_tmpdir.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir;
    std::string m_previous;
    std::unique_ptr<ScopedEnv> m_tmpdir;
};

}  // namespace moduletest
