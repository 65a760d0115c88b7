// The results page through the scripted display, with a launcher of scripted statuses in place of
// the procedures: the summary lines, the looping modes (a single shot, a count, until a fail,
// continuous until Abort), a cycle that ends on Aborted or Error leaving the rest Not Run, the
// busy state while procedures run, and Back and Next rerunning a group from zero counts.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/CPropertySheet.h"
#include "platform/ui_scripted/Driver.h"
#include "resources/OstracalStrings.h"
#include "resources/dialogs/OstracalDialogs.h"
#include "resources/dialogs/WizardPageTemplates.h"
#include "tests/support/ConfigSandbox.h"
#include "tests/support/TempDir.h"
#include "tests/wizard/ScriptedLauncher.h"
#include "wizard/CProgressDlg.h"
#include "wizard/CWizData.h"
#include "wizard/CWizInstructionPage.h"
#include "wizard/CWizResultPage.h"
#include "wizard/CWizSheet.h"

namespace {

using plat::WizardButton;
using plat::scripted::Driver;
using wizardtest::ScriptedLauncher;

// One wizard: an instruction page and the results page of the Module+MIC group (no section), then
// a results page without procedures, last in the sheet.
struct WizardRun {
    LoopType looping = LoopSingleShot;
    int loopLimit = 1;
    std::vector<ProcType> selected;
    std::vector<ProcType> hidden;
};

// What the wizard left in its data when it ended.
struct Outcome {
    std::vector<int> loops = std::vector<int>(kNumProcTypes, -1);
    std::vector<int> fails = std::vector<int>(kNumProcTypes, -1);
    int globalFail = -1;
    bool progressShownAtEnd = true;
    CString finishDate;
};

class ResultPageTest : public testsupport::TestDirectoryTest {
protected:
    void TearDown() override {
        m_driver.reset();
        TestDirectoryTest::TearDown();
    }

    void Start(const WizardRun& run) {
        m_run = run;
        m_driver = std::make_unique<Driver>(20000);
        auto started = m_driver->Start([this](int, char**) { return RunWizard(); });
        ASSERT_TRUE(started) << started.error();
        auto shown = m_driver->WaitWindow(ostra::IDD_WIZ_INSTRUCTION_PAGE);
        ASSERT_TRUE(shown) << shown.error();
    }

    int RunWizard() {
        ostra::OstracalStrings::Register();
        ostra::OstracalDialogs::Register();
        CProgressDlg* progress = new CProgressDlg;
        m_progress = progress;
        {
            CWizData data(nullptr, nullptr, nullptr, progress);
            data.Mode(ModeAdjustment);
            data.Looping(m_run.looping);
            data.LoopLimit(m_run.loopLimit);
            for (int proc = 0; proc < kNumProcTypes; ++proc)
                data.SelectProcedure(proc, 0);
            for (ProcType proc : m_run.selected)
                data.SelectProcedure(proc, 1);
            for (ProcType proc : m_run.hidden)
                data.ShowProcedure(proc, 0);
            CWizInstructionPage instructions(&data, SetupModuleMIC, -1);
            CWizResultPage results(&data, SetupModuleMIC, -1);
            CWizResultPage last(&data, -1, -1);
            CWizSheet sheet(nullptr, ModeAdjustment, UserManufacturing);
            sheet.AddPage(&instructions);
            sheet.AddPage(&results);
            sheet.AddPage(&last);
            sheet.SetWizardMode();
            sheet.DoModal();
            while (sheet.GetPageCount() > 0)
                sheet.RemovePage(sheet.GetPageCount() - 1);
            for (int proc = 0; proc < kNumProcTypes; ++proc) {
                m_outcome.loops[proc] = data.ProcedureLoopCount(proc);
                m_outcome.fails[proc] = data.ProcedureFailCount(proc);
            }
            m_outcome.globalFail = data.GlobalFail();
            m_outcome.progressShownAtEnd = progress->IsShown() != 0;
            m_outcome.finishDate = data.FinishDate();
        }
        progress->Shutdown(1000);
        return 0;
    }

    Driver& D() { return *m_driver; }
    void Press(WizardButton button) {
        auto pressed = D().Wizard(button);
        ASSERT_TRUE(pressed) << pressed.error();
        auto idle = D().WaitIdle();
        ASSERT_TRUE(idle) << idle.error();
    }
    // The results page's text, one "\n" per line.
    std::string Text() {
        std::string text = D().Text(ostra::IDC_WIZ_TEXT).GetString();
        std::string lines;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            lines += text.substr(start, end - start) + "\n";
            start = end + 2;
        }
        return lines;
    }
    std::vector<ProcType> Order() const {
        std::vector<ProcType> order;
        for (const ScriptedLauncher::Launch& launch : m_launcher.Launches())
            order.push_back(launch.procedure);
        return order;
    }
    void Finish() {
        Press(WizardButton::Next);
        auto finished = D().Wizard(WizardButton::Finish);
        ASSERT_TRUE(finished) << finished.error();
        auto exited = D().WaitExit();
        ASSERT_TRUE(exited) << exited.error();
    }

    testsupport::ConfigSandbox m_config;
    // Outlives the program thread.
    ScriptedLauncher m_launcher;
    WizardRun m_run;
    Outcome m_outcome;
    CProgressDlg* m_progress = nullptr;
    std::unique_ptr<Driver> m_driver;
};

TEST_F(ResultPageTest, SingleShotRunsEachSelectedProcedureOnceWithItsStatusInTheSummary) {
    m_launcher.Script(DigitalGainAndOffset, {StatusFail});
    ASSERT_NO_FATAL_FAILURE(Start({LoopSingleShot, 1, {InputResistance, DigitalGainAndOffset}, {}}));
    Press(WizardButton::Next);
    EXPECT_EQ(D().Text(ostra::IDC_WIZ_TITLE), "Adjustment - Module+MIC Results");
    EXPECT_EQ(Order(), (std::vector<ProcType>{InputResistance, DigitalGainAndOffset}));
    EXPECT_EQ(Text(), "Input Resistance\tPass\nrun 1\n\nDigital Gain and Offset\tFail\nrun 2\n\n");
    EXPECT_EQ(D().Text(ostra::IDC_WIZ_STATUS), "Fail");
    EXPECT_TRUE(D().IsEnabled(ID_WIZBACK));
    EXPECT_TRUE(D().IsEnabled(ID_WIZNEXT));
    ASSERT_NO_FATAL_FAILURE(Finish());
    EXPECT_EQ(m_outcome.globalFail, 1);
    EXPECT_EQ(m_outcome.fails[DigitalGainAndOffset], 1);
    EXPECT_FALSE(m_outcome.finishDate.IsEmpty());
}

TEST_F(ResultPageTest, ForCountThreeRunsBothProceduresThreeTimesInTurn) {
    m_launcher.Script(DigitalGainAndOffset, {StatusFail, StatusPass, StatusFail});
    ASSERT_NO_FATAL_FAILURE(Start({LoopForCount, 3, {InputResistance, DigitalGainAndOffset}, {}}));
    Press(WizardButton::Next);
    EXPECT_EQ(Order(), (std::vector<ProcType>{InputResistance, DigitalGainAndOffset, InputResistance,
                                              DigitalGainAndOffset, InputResistance, DigitalGainAndOffset}));
    EXPECT_EQ(Text(), "Input Resistance\tLoops: 3\tFails: 0\nrun 1\n\nrun 3\n\nrun 5\n\n"
                      "Digital Gain and Offset\tLoops: 3\tFails: 2\nrun 2\n\nrun 4\n\nrun 6\n\n");
    ASSERT_NO_FATAL_FAILURE(Finish());
    EXPECT_EQ(m_outcome.loops[InputResistance], 3);
    EXPECT_EQ(m_outcome.loops[DigitalGainAndOffset], 3);
    EXPECT_EQ(m_outcome.fails[DigitalGainAndOffset], 2);
}

TEST_F(ResultPageTest, UntilFailEndsAtTheFirstFailBeforeTheLaterProceduresOfThatPass) {
    m_launcher.Script(DigitalGainAndOffset, {StatusPass, StatusFail});
    ASSERT_NO_FATAL_FAILURE(
        Start({LoopUntilFail, 1, {InputResistance, DigitalGainAndOffset, AnalogGainAndOffset}, {}}));
    Press(WizardButton::Next);
    EXPECT_EQ(Order(), (std::vector<ProcType>{InputResistance, DigitalGainAndOffset, AnalogGainAndOffset,
                                              InputResistance, DigitalGainAndOffset}));
    ASSERT_NO_FATAL_FAILURE(Finish());
    EXPECT_EQ(m_outcome.loops[InputResistance], 2);
    EXPECT_EQ(m_outcome.loops[DigitalGainAndOffset], 2);
    EXPECT_EQ(m_outcome.fails[DigitalGainAndOffset], 1);
    EXPECT_EQ(m_outcome.loops[AnalogGainAndOffset], 1);
    EXPECT_EQ(m_outcome.globalFail, 1);
}

// Aborted and Error end the cycle; every later procedure that is shown, selected or not, reads
// Not Run. A hidden one has no line.
TEST_F(ResultPageTest, AbortedOrErrorLeavesEveryLaterShownProcedureNotRun) {
    for (StatusType ending : {StatusAborted, StatusError}) {
        SCOPED_TRACE(ending);
        m_launcher.Script(InputResistance, {ending});
        ASSERT_NO_FATAL_FAILURE(Start({LoopContinuous,
                                       1,
                                       {InputResistance, DigitalGainAndOffset, AnalogGainAndOffset},
                                       {AnalogGainAndOffsetCharacterization}}));
        Press(WizardButton::Next);
        const std::string status = ending == StatusAborted ? "Aborted" : "Error";
        EXPECT_EQ(Text(), "Input Resistance\tLoops: 1\tFails: 0\nrun 1\n\n"
                          "Digital G/O Characterization\tLoops: 0\tFails: 0\n\n"
                          "Digital Gain and Offset\tLoops: 0\tFails: 0\n\n"
                          "Analog Gain and Offset\tLoops: 0\tFails: 0\n\n");
        EXPECT_EQ(D().Text(ostra::IDC_WIZ_STATUS), "Not Run");
        ASSERT_NO_FATAL_FAILURE(Finish());
        EXPECT_EQ(m_launcher.Launches().size(), 1u);
        EXPECT_EQ(m_outcome.globalFail, 0);
        m_driver.reset();
        m_launcher.Reset();
    }
}

TEST_F(ResultPageTest, NotRunSummariesInSingleShotEndInTheStatusName) {
    m_launcher.Script(InputResistance, {StatusAborted});
    ASSERT_NO_FATAL_FAILURE(
        Start({LoopSingleShot,
               1,
               {InputResistance, DigitalGainAndOffset},
               {DigitalGainAndOffsetCharacterization, AnalogGainAndOffsetCharacterization}}));
    Press(WizardButton::Next);
    EXPECT_EQ(Text(), "Input Resistance\tAborted\nrun 1\n\nDigital Gain and Offset\tNot Run\n\n"
                      "Analog Gain and Offset\tNot Run\n\n");
    ASSERT_NO_FATAL_FAILURE(Finish());
}

// A continuous run of procedures that never look at Abort still stops at the next step once the
// technician pressed it.
TEST_F(ResultPageTest, AbortPressedDuringAContinuousRunEndsItAfterTheRunningProcedure) {
    m_launcher.SetDuring([this](CWizResultPage&, int run) {
        if (run == 4)
            m_progress->OnUserAbort();
    });
    ASSERT_NO_FATAL_FAILURE(
        Start({LoopContinuous,
               1,
               {InputResistance, DigitalGainAndOffset},
               {DigitalGainAndOffsetCharacterization, AnalogGainAndOffsetCharacterization}}));
    Press(WizardButton::Next);
    EXPECT_EQ(Order(), (std::vector<ProcType>{InputResistance, DigitalGainAndOffset, InputResistance,
                                              DigitalGainAndOffset, InputResistance}));
    // The procedures after the aborted one are marked with an empty line each, below what their
    // earlier runs left.
    EXPECT_EQ(Text(), "Input Resistance\tLoops: 3\tFails: 0\nrun 1\n\nrun 3\n\nrun 5\n\n"
                      "Digital Gain and Offset\tLoops: 2\tFails: 0\nrun 2\n\nrun 4\n\n\n"
                      "Analog Gain and Offset\tLoops: 0\tFails: 0\n\n");
    ASSERT_NO_FATAL_FAILURE(Finish());
}

// While the procedures run, Back and Next are off and Cancel only beeps; the progress dialog is
// hidden completely when the cycle ends, however often procedures showed it.
TEST_F(ResultPageTest, BusyWhileRunningCancelRefusedProgressHiddenAfterwards) {
    struct Seen {
        DWORD buttons = 0xFFFF;
        BOOL cancelAllowed = TRUE;
    };
    std::mutex lock;
    std::vector<Seen> seen;
    m_launcher.SetDuring([&](CWizResultPage& page, int) {
        page.ShowProgressDlg("Input Resistance", "");
        page.ShowProgressDlg("nested", "");
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back({page.GetSheet()->GetWizardButtons(), page.OnQueryCancel()});
    });
    ASSERT_NO_FATAL_FAILURE(Start({LoopSingleShot, 1, {InputResistance}, {}}));
    Press(WizardButton::Next);
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].buttons, 0u);
    EXPECT_FALSE(seen[0].cancelAllowed);
    EXPECT_TRUE(m_launcher.Launches()[0].busy);
    EXPECT_TRUE(D().IsEnabled(ID_WIZBACK));
    EXPECT_TRUE(D().IsEnabled(ID_WIZNEXT));
    // Idle, Cancel asks; No keeps the wizard.
    ASSERT_TRUE(D().Wizard(WizardButton::Cancel));
    ASSERT_TRUE(D().WaitBox(nullptr, "Are you sure you want to cancel?"));
    ASSERT_TRUE(D().AnswerBox(IDNO));
    ASSERT_TRUE(D().WaitIdle());
    EXPECT_EQ(D().Text(ostra::IDC_WIZ_TITLE), "Adjustment - Module+MIC Results");
    ASSERT_NO_FATAL_FAILURE(Finish());
    EXPECT_FALSE(m_outcome.progressShownAtEnd);
}

TEST_F(ResultPageTest, BackAndNextRerunFromZeroCountsAndBackFromLaterOnlyShows) {
    m_launcher.Script(DigitalGainAndOffset, {StatusFail});
    ASSERT_NO_FATAL_FAILURE(Start({LoopForCount, 2, {InputResistance, DigitalGainAndOffset}, {}}));
    Press(WizardButton::Next);
    const std::string first = Text();
    EXPECT_EQ(first, "Input Resistance\tLoops: 2\tFails: 0\nrun 1\n\nrun 3\n\n"
                     "Digital Gain and Offset\tLoops: 2\tFails: 2\nrun 2\n\nrun 4\n\n");
    // On to the last page and back: the results stay, nothing runs.
    Press(WizardButton::Next);
    Press(WizardButton::Back);
    EXPECT_EQ(Text(), first);
    EXPECT_EQ(m_launcher.Launches().size(), 4u);
    // Back to the instructions and Next again: the group runs anew from zero.
    Press(WizardButton::Back);
    Press(WizardButton::Next);
    EXPECT_EQ(m_launcher.Launches().size(), 8u);
    EXPECT_EQ(Text(), "Input Resistance\tLoops: 2\tFails: 0\nrun 5\n\nrun 7\n\n"
                      "Digital Gain and Offset\tLoops: 2\tFails: 2\nrun 6\n\nrun 8\n\n");
    ASSERT_NO_FATAL_FAILURE(Finish());
    EXPECT_EQ(m_outcome.loops[InputResistance], 2);
    EXPECT_EQ(m_outcome.fails[DigitalGainAndOffset], 2);
}

// A looping mode on a page whose group has nothing selected ends at once instead of spinning.
TEST_F(ResultPageTest, LoopingWithNothingToRunEnds) {
    ASSERT_NO_FATAL_FAILURE(Start({LoopContinuous, 1, {}, {}}));
    Press(WizardButton::Next);
    EXPECT_TRUE(m_launcher.Launches().empty());
    EXPECT_EQ(Text(), "");
    EXPECT_TRUE(D().IsEnabled(ID_WIZNEXT));
    ASSERT_NO_FATAL_FAILURE(Finish());
}

}  // namespace
