#pragma once
// Temporary directories for tests. Every one lies under the test's temporary directory
// (testing::TempDir(): TEST_TMPDIR, else TMPDIR, else the system's), never at a fixed path.
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testsupport {

class ScopedEnv;

// A fresh directory, removed with everything in it when the object goes. A directory that
// cannot be made fails the test (Path() is then empty).
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "ostra-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Leaves the directory in place, to look at what a test left there.
    void Keep() { m_kept = true; }

private:
    std::string m_path;
    bool m_kept = false;
};

// The test's own directory while it lives: TMPDIR (and TEST_TMPDIR when set) name it, so every
// temporary directory made meanwhile lies inside it and goes with it. That includes those of a
// death test's child, which runs the test again from its start and ends without destructors,
// and those of programs the test starts. With EnterIt, it is also the current directory.
class TestDirectory {
public:
    enum CurrentDirectory { KeepCurrent, EnterIt };
    explicit TestDirectory(CurrentDirectory current = KeepCurrent);
    ~TestDirectory();
    TestDirectory(const TestDirectory&) = delete;
    TestDirectory& operator=(const TestDirectory&) = delete;

    const std::string& Path() const { return m_dir.Path(); }
    std::string File(const std::string& name) const { return m_dir.File(name); }

private:
    TempDir m_dir;
    std::unique_ptr<ScopedEnv> m_tmpdir;
    std::unique_ptr<ScopedEnv> m_testTmpdir;
    std::string m_previousCurrent;
};

// Runs each test in its own TestDirectory, entered as the current directory: files a test
// leaves in its current directory never meet another test's.
class TestDirectoryTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& Dir() const { return m_dir->Path(); }
    std::string File(const std::string& name) const { return m_dir->File(name); }

private:
    std::unique_ptr<TestDirectory> m_dir;
};

}  // namespace testsupport
