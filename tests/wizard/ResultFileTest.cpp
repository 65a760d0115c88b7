// The result file without windows: the order of the result lines (groups, then sections, then
// procedures, whatever order they were written in), the block of one save, the suggested name
// kept a plain file name, the unattended file's path, and appending with CR LF.
#include "wizard/ResultFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/os/ScaledClock.h"
#include "resources/OstracalStrings.h"
#include "tests/support/ConfigSandbox.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "wizard/CWizData.h"

namespace {

class ResultFileTest : public testing::Test {
protected:
    void SetUp() override { ostra::OstracalStrings::Register(); }
    testsupport::ConfigSandbox m_config;
};

std::string Joined(const CStringArray& lines) {
    std::string text;
    for (int i = 0; i < lines.GetSize(); ++i)
        text += std::string(lines[i].GetString()) + "|";
    return text;
}

TEST_F(ResultFileTest, LinesGoByGroupThenSectionThenProcedure) {
    CWizData data(nullptr, nullptr, nullptr, nullptr);
    // Written out of order: a timing procedure, the MIC group (no section), the second and first
    // steps of the probe interface card, and a later procedure of the timing group.
    data.ProcedureStrings(Timebase, 1).Add("Timebase D\tPass");
    data.ProcedureStrings(InputResistance, -1).Add("Input Resistance\tFail");
    data.ProcedureStrings(InputResistance, -1).Add("\tError: no answer");
    data.ProcedureStrings(ProbeGainAndOffset, 1).Add("Probe Gain and Offset B\tPass");
    data.ProcedureStrings(ProbeGainAndOffset, 0).Add("Probe Gain and Offset A\tPass");
    data.ProcedureStrings(Deskew, 1).Add("Deskew D\tPass");
    data.ProcedureStrings(RestoreDefaults, -1).Add("\tRestored");
    data.ProcedureStrings(Deskew, 0).Add("Deskew C\tPass");
    CStringArray lines;
    CollectResultLines(data, lines);
    EXPECT_EQ(Joined(lines),
              "Probe Gain and Offset A\tPass|Probe Gain and Offset B\tPass|Input Resistance\tFail|"
              "\tError: no answer|Deskew C\tPass|Deskew D\tPass|Timebase D\tPass|\tRestored|");
}

TEST_F(ResultFileTest, ABlockIsThePurposeTheHeaderLinesAndTheResults) {
    CStringArray lines;
    lines.Add("Timebase\tPass");
    lines.Add("");
    EXPECT_EQ(ResultFileBlock("Verification - Results", "Slot 3-4 - OstraM230", "1/2/26 10:11:12",
                              "Serial #: B030117", "Jo", lines),
              CString("Verification - Results\r\nSlot 3-4 - OstraM230\t\tDate: 1/2/26 10:11:12\r\n"
                      "Serial #: B030117\t\tBy: Jo\r\nTimebase\tPass\r\n\r\n"));
    // Without a module both header lines start with the tabs.
    EXPECT_EQ(ResultFileBlock("Adjustment - Results", "", "d", "", "", CStringArray()),
              CString("Adjustment - Results\r\n\t\tDate: d\r\n\t\tBy: \r\n"));
}

TEST_F(ResultFileTest, AScaledRunSaysSoRightAfterTheHeader) {
    CStringArray lines;
    lines.Add("Timebase\tPass");
    plat::ScaledClock clock(0.01);
    plat::SetClock(&clock);
    const CString block =
        ResultFileBlock("Verification - Results", "Slot 3", "d", "Serial #: B", "Jo", lines);
    plat::SetClock(nullptr);
    EXPECT_EQ(block, CString("Verification - Results\r\nSlot 3\t\tDate: d\r\nSerial #: B\t\tBy: Jo\r\n"
                             "time scale 0.01: every wait of the measurement method is 100 times shorter; "
                             "these results verify nothing\r\nTimebase\tPass\r\n"));
}

TEST_F(ResultFileTest, SuggestedNamesStayPlainFileNames) {
    const struct {
        const char* name;
        const char* plain;
    } cases[] = {
        {"pv_OstraM230_B030117.txt", "pv_OstraM230_B030117.txt"},
        {"pv_../../etc_x.txt", "pv_.._.._etc_x.txt"},
        {"pv_C:\\Windows\\x.txt", "pv_C:_Windows_x.txt"},
        {"pv_A\tB\r\n\x7F.txt", "pv_A_B___.txt"},
        {"pv_QX-43 probe #1.txt", "pv_QX-43 probe #1.txt"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlainFileName(c.name), CString(c.plain)) << c.name;
}

TEST_F(ResultFileTest, TheUnattendedFileLiesInTheSaveDirectory) {
    EXPECT_EQ(UnattendedResultPath("/data/results"), CString("/data/results\\PvaSave.txt"));
    EXPECT_EQ(UnattendedResultPath("/data/results/"), CString("/data/results\\PvaSave.txt"));
    EXPECT_EQ(UnattendedResultPath("C:\\Results\\\\"), CString("C:\\Results\\PvaSave.txt"));
    // No directory configured: the root, as the root of the drive was.
    EXPECT_EQ(UnattendedResultPath(""), CString("\\PvaSave.txt"));
}

TEST_F(ResultFileTest, SavesAppendWithCrLfAndAFailureSaysWhy) {
    testsupport::TempDir dir;
    const std::string file = dir.File("results.txt");
    CString error;
    ASSERT_TRUE(AppendResultFile(file.c_str(), "A\r\nB\n", error)) << error.GetString();
    ASSERT_TRUE(AppendResultFile(file.c_str(), "C\r\n", error)) << error.GetString();
    EXPECT_EQ(testsupport::ReadFile(file), "A\r\nB\r\nC\r\n");

    EXPECT_FALSE(AppendResultFile(dir.File("missing/results.txt").c_str(), "A\r\n", error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(testsupport::ReadFile(dir.File("missing/results.txt")), "");
}

// A directory the user may not write: root writes anywhere, so the save is made by a child that
// has become "nobody". The box names the file and says the reason.
TEST_F(ResultFileTest, AnUnwritableDirectoryIsSaidAsSuch) {
    testsupport::TempDir dir;
    const std::string locked = dir.File("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
    ::chmod(dir.Path().c_str(), 0755);
    const std::string said = dir.File("said.txt");
    ::close(::open(said.c_str(), O_WRONLY | O_CREAT, 0666));
    ::chmod(said.c_str(), 0666);
    const passwd* nobody = ::getpwnam("nobody");
    const bool asRoot = ::geteuid() == 0;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (asRoot && (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
            ::_exit(97);
        CString error;
        const bool saved = AppendResultFile((locked + "\\PvaSave.txt").c_str(), "A\r\n", error);
        const bool written = testsupport::WriteFile(said, error.str());
        ::_exit(!saved && written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 97)
        GTEST_SKIP() << "cannot become nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(testsupport::ReadFile(said), locked + "/PvaSave.txt: Access is denied.");
}

}  // namespace
