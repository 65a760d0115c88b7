// An unattended run whose result file cannot be written: each refusal is said once, in its box
// and on standard error, naming the file and the reason; the run finishes within its limit with
// the exit code of results not saved (4), and the file keeps what it held byte for byte, nothing
// of the new block in it. OSTRACAL's own entry, in process, on the bench at its time scale.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/TextFile.h"
#include "platform/os/TranscriptFile.h"
#include "tests/harness/WizardRun.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

const std::vector<std::string> kWords = {"Manufacturing", "AutoVerify", "NoWait", "NoWarmupCheck",
                                         "Timebase"};
// A block an earlier run left: it must come through every refusal as it was.
const std::string kEarlierBlock =
    "Verification - Results\r\nSlot 3-4 - OstraM230\t\tDate: 01/02/26 10:00:00\r\n"
    "Serial #: B030117\t\tBy: \r\nTimebase C0/C1/C2/C3\tPass\r\n\r\n";

// Refuses every write, as a disk with no room left does.
long NoRoom(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

class BlockWriterScope {
public:
    explicit BlockWriterScope(plat::BlockWriter writer) { plat::SetBlockWriterForTests(writer); }
    ~BlockWriterScope() { plat::SetBlockWriterForTests(nullptr); }
};

class UnsavedResultsTest : public testsupport::TestDirectoryTest {
protected:
    void SetUp() override {
        TestDirectoryTest::SetUp();
        harness::WizardRun run;
        run.scenario = testsupport::ReadFile(std::string(OSTRA_SCENARIO_DIR) + "/timebase.scenario");
        m_bench = std::make_unique<harness::InProcessBench>(run, Dir());
        ASSERT_EQ(m_bench->Error(), "");
    }

    std::string Results() const { return m_bench->Bench().dir() + "/results"; }

    harness::WizardRunResult Run(std::string& said) {
        harness::WizardRun run;
        run.words = kWords;
        run.limit = std::chrono::seconds(60);
        testing::internal::CaptureStderr();
        harness::WizardRunResult result = m_bench->Run(run);
        said = testing::internal::GetCapturedStderr();
        return result;
    }

    std::unique_ptr<harness::InProcessBench> m_bench;
};

TEST_F(UnsavedResultsTest, EachRefusalIsSaidOnceAndTheRunEndsWithItsOwnCodeLeavingTheFileAsItWas) {
    const std::string results = Results();
    const std::string file = results + "/PvaSave.txt";
    const bool root = ::geteuid() == 0;

    struct Case {
        const char* name;
        std::function<bool()> prepare;  // makes the refusal (the file then holds `before`); false: not here
        std::string before;
        const char* reason;
    };
    std::unique_ptr<testsupport::SmallFileSystem> disk;
    std::unique_ptr<BlockWriterScope> filling;
    auto smallDisk = [&](size_t bytes) {
        disk = std::make_unique<testsupport::SmallFileSystem>(results,
                                                              testsupport::SmallFileSystem::Options{bytes});
        return disk->Mounted();
    };
    const std::string link = plat::TranscriptFile::ErrorText(plat::TranscriptFile::kRefusedLink) + ".";
    const std::string notRegular =
        plat::TranscriptFile::ErrorText(plat::TranscriptFile::kRefusedNotRegular) + ".";
    std::string nearlyAPage;
    while (nearlyAPage.size() + kEarlierBlock.size() < 4000)
        nearlyAPage += kEarlierBlock;
    std::vector<Case> cases = {
        {"missing directory", [&] { return std::filesystem::remove_all(results) > 0; }, "",
         "The system cannot find the path specified."},
        {"read-only",
         [&] {
             // Without a mount of its own there is no read-only disk to be had.
             if (!smallDisk(64 * 1024))
                 return false;
             EXPECT_TRUE(testsupport::WriteFile(file, kEarlierBlock));
             EXPECT_TRUE(disk->MakeReadOnly()) << disk->Error();
             return true;
         },
         kEarlierBlock, "The media is write protected."},
        {"full",
         [&] {
             // The earlier blocks fill the file's page nearly, the other pages are taken: the
             // new block (four sections' lines) does not fit.
             if (smallDisk(16 * 1024)) {
                 EXPECT_TRUE(testsupport::WriteFile(file, nearlyAPage));
                 int error = 0;
                 while (plat::AppendToFile(results + "/filler", std::string(1024, 'f'), error)) {
                 }
                 return error == ENOSPC;
             }
             // No mount allowed: a stand-in that refuses the block's writes.
             EXPECT_TRUE(testsupport::WriteFile(file, nearlyAPage));
             filling = std::make_unique<BlockWriterScope>(&NoRoom);
             return true;
         },
         nearlyAPage, "There is not enough space on the disk."},
        {"a directory at the name", [&] { return std::filesystem::create_directory(file); }, "",
         "An operation is not supported on a directory."},
        {"a link at the name",
         [&] {
             EXPECT_TRUE(testsupport::WriteFile(results + "/elsewhere.txt", kEarlierBlock));
             std::filesystem::create_symlink(results + "/elsewhere.txt", file);
             return true;
         },
         kEarlierBlock, link.c_str()},
        {"a FIFO at the name", [&] { return ::mkfifo(file.c_str(), 0644) == 0; }, "", notRegular.c_str()},
    };
    // Root may write anywhere: a directory without write permission stops only other users (the
    // reason's text is held in tests/wizard/ResultFileTest.cpp, as another user).
    if (!root) {
        cases.push_back({"unwritable directory",
                         [&] {
                             EXPECT_TRUE(testsupport::WriteFile(file, kEarlierBlock));
                             return ::chmod(results.c_str(), 0555) == 0;
                         },
                         kEarlierBlock, "Access is denied."});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(results);
        std::filesystem::create_directories(results);
        if (!c.prepare()) {
            std::printf("not run here: %s (%s)\n", c.name, disk ? disk->Error().c_str() : "");
            disk.reset();
            continue;
        }
        std::string said;
        const harness::WizardRunResult run = Run(said);
        filling.reset();
        ::chmod(results.c_str(), 0755);

        ASSERT_EQ(run.error, "");
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 4);
        const std::string message = file + ": " + c.reason;
        const std::vector<std::string> boxes = harness::BoxTexts(run.trace);
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), message), 1) << testing::PrintToString(boxes);
        EXPECT_NE(said.find("OSTRACAL: the results were not saved: " + message + "\n"), std::string::npos)
            << said;
        // Byte for byte as it was (through a link: where the link points).
        const std::string kept = std::filesystem::is_symlink(file)
                                     ? testsupport::ReadFile(results + "/elsewhere.txt")
                                     : run.resultFile;
        EXPECT_EQ(kept, c.before);
        disk.reset();
    }
}

// The same bench, the refusal gone: the next run saves and ends with 0.
TEST_F(UnsavedResultsTest, ARunAfterARefusalSavesAgain) {
    std::filesystem::remove_all(Results());
    std::string said;
    EXPECT_EQ(Run(said).exitCode, 4);
    std::filesystem::create_directories(Results());
    const harness::WizardRunResult again = Run(said);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.resultFile.find("Timebase C0/C1/C2/C3\tPass\r\n"), std::string::npos);
}

// The result text saved but the run's record not: a journal that cannot be written (a directory
// at its name) ends the run with 5, a history that cannot be stored (a file that is no database)
// with 6; each is said, and the text block is there.
TEST_F(UnsavedResultsTest, ARecordNotWrittenEndsTheRunWithItsOwnCodeAndTheTextIsSaved) {
    const std::string results = Results();
    struct Case {
        const char* name;
        const char* file;  // made at this name in the save directory
        bool directory;
        int code;
        const char* said;
    };
    const Case cases[] = {
        {"journal", "PvaSave.jsonl", true, 5, "OSTRACAL: the run's journal was not written: "},
        {"history", "ostracal-results.sqlite", false, 6,
         "OSTRACAL: this run was not stored in the results history: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(results);
        std::filesystem::create_directories(results);
        const std::string path = results + "/" + c.file;
        if (c.directory)
            std::filesystem::create_directory(path);
        else
            ASSERT_TRUE(testsupport::WriteFile(path, std::string(4096, 'x')));
        std::string said;
        const harness::WizardRunResult run = Run(said);
        ASSERT_EQ(run.error, "");
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, c.code) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(run.resultFile.find("Timebase C0/C1/C2/C3\tPass\r\n"), std::string::npos);
    }
}

}  // namespace
