#pragma once
// Shared by the module tests: a private current directory (module transcripts land there) and
// the program's string table.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "resources/OstracalStrings.h"

namespace moduletest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the test in a fresh temporary directory, so transcripts of one test never meet another's.
class TempDirTest : public testing::Test {
protected:
    void SetUp() override {
        ostra::OstracalStrings::Register();
        char pattern[] = "/tmp/ostra-module-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        char previous[PATH_MAX] = {};
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        m_previous = previous;
        ASSERT_EQ(chdir(m_dir.c_str()), 0);
    }
    void TearDown() override {
        if (!m_previous.empty())
            (void)chdir(m_previous.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir;
    std::string m_previous;
};

}  // namespace moduletest
