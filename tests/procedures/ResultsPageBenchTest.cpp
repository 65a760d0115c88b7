// The results pages running the real procedures through the scripted display, against the bench:
// a verification of the timebase on an OstraM230 (four sections, the probe's clock CK3 on the
// first) and on a Tarn module with its deskew test fixture, each page showing its summary line,
// the time stamps and the times; Pass where the section's probe carries CK3, Not Run elsewhere.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "fixture/CKalder.h"
#include "module/CAcqModuleArray.h"
#include "platform/gpib/Gpib488.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui_scripted/Driver.h"
#include "procedures/CProcedureDispatch.h"
#include "resources/dialogs/WizardPageTemplates.h"
#include "tests/harness/WizardProgram.h"
#include "tests/procedures/ProcedureBench.h"
#include "tests/support/ScopedBench.h"
#include "tests/support/TempDir.h"
#include "wizard/CProgressDlg.h"
#include "wizard/CWizBasePage.h"
#include "wizard/CWizData.h"
#include "wizard/CWizSheet.h"
#include "wizard/WizGroupPages.h"

namespace {

using plat::WizardButton;
using plat::scripted::Driver;

std::string Scenario() {
    return "[frame.0]\n" + proctest::M2xx(0, 3) + proctest::Tarn(1, 5) +
           "[cabling.0]\nmodule = module.0\nsection.0 = probe QX-41\nsection.1 = probe QX-41\n"
           "section.2 = probe QX-41\nsection.3 = probe QX-41\n"
           "[cabling.1]\nmodule = module.1\nsection.0 = fixture\n" +
           proctest::FixtureAndMeter();
}

class ResultsPageBenchTest : public testsupport::TestDirectoryTest {
protected:
    void TearDown() override {
        m_driver.reset();
        m_bench.reset();
        TestDirectoryTest::TearDown();
    }

    void Start() {
        m_bench = std::make_unique<testsupport::ScopedBench>(Scenario());
        ASSERT_TRUE(m_bench->Started());
        m_driver = std::make_unique<Driver>(60000);
        auto started = m_driver->Start([this](int, char**) { return RunWizards(); });
        ASSERT_TRUE(started) << started.error();
    }

    int RunWizards() {
        CProgressDlg* progress = new CProgressDlg;
        const int code = harness::RunWizardProgram([progress](harness::WizardProgramContext& program) {
            if (!program.monitorStarted)
                return 3;
            RunWizard(program.modules.GetAt(0), program.modules, program.fixture, progress, QX_41);
            RunWizard(program.modules.GetAt(1), program.modules, program.fixture, progress, MFG_DESKEW_FIXT);
            return 0;
        });
        progress->Shutdown(1000);
        plat::GpibUnbind();
        return code;
    }

    static void RunWizard(CAcqModule* module, CAcqModuleArray& modules, CKalder& fixture,
                          CProgressDlg* progress, ProbeType probe) {
        CWizData data(module, &modules, &fixture, progress);
        data.Mode(ModeVerification);
        data.User(UserManufacturing);
        data.ProbeFlavor(probe);
        for (int proc = 0; proc < kNumProcTypes; ++proc)
            data.SelectProcedure(proc, proc == Timebase);
        data.InitGPIBInstruments(TRUE, FALSE);
        harness::RunStandInWizard(data, ModeVerification, UserManufacturing);
    }

    Driver& D() { return *m_driver; }
    void Press(WizardButton button) {
        auto pressed = D().Wizard(button);
        ASSERT_TRUE(pressed) << pressed.error();
        auto idle = D().WaitIdle();
        ASSERT_TRUE(idle) << idle.error();
    }
    std::string Title() { return D().Text(ostra::IDC_WIZ_TITLE).GetString(); }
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
    // Next from an instruction page to its results page, which runs the timebase.
    void NextToResults(const std::string& title) {
        ASSERT_NO_FATAL_FAILURE(Press(WizardButton::Next));
        auto shown = D().WaitText(ostra::IDC_WIZ_TITLE, title.c_str());
        ASSERT_TRUE(shown) << shown.error() << " (title: " << Title() << ")";
        auto done = D().WaitState(
            ID_WIZBACK, [](const plat::WindowState& s) { return s.enabled; }, "the procedures to end");
        ASSERT_TRUE(done) << done.error();
    }
    void ExpectText(const std::string& pattern) {
        const std::string text = Text();
        EXPECT_TRUE(std::regex_match(text, std::regex(pattern))) << text;
    }

    // Installed for the program's whole run, as the program installs it.
    CProcedureDispatch m_dispatch;
    struct Install {
        explicit Install(CProcedureLauncher* launcher) { GblSetProcedureLauncher(launcher); }
        ~Install() { GblSetProcedureLauncher(nullptr); }
    } m_install{&m_dispatch};
    std::unique_ptr<testsupport::ScopedBench> m_bench;
    std::unique_ptr<Driver> m_driver;
};

const char* const kTimes =
    "Total \\d+\\.\\d{3}, Kalder \\d+\\.\\d{3}, Mod \\d+\\.\\d{3}, Dmm \\d+\\.\\d{3}, Scope 0\\.000\n";

TEST_F(ResultsPageBenchTest, TimebasePassesWhereTheProbeCarriesCK3AndIsNotRunElsewhere) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(D().WaitWindow("Verification"));
    const char* const sections[] = {"C0/C1/C2/C3", "D0/D1/A0/A1", "D2/D3/A2/A3", "E0/E1/E2/E3"};
    for (int section = 0; section < 4; ++section) {
        SCOPED_TRACE(testing::Message() << "section " << section);
        const std::string name = sections[section];
        ASSERT_NO_FATAL_FAILURE(NextToResults("Verification - Module+Probe Timing " + name + " Results"));
        if (section == 0) {
            ExpectText("Timebase " + name +
                       "\tPass\nTimestamp0: 1000, Timestamp1: 159793270, delta: 159792270 \\(PASS\\)\n" +
                       kTimes + "\n");
            EXPECT_EQ(D().Text(ostra::IDC_WIZ_STATUS), "Pass");
        } else {
            ExpectText("Timebase " + name + "\tNot Run\n" + kTimes + "\n");
            EXPECT_EQ(D().Text(ostra::IDC_WIZ_STATUS), "Not Run");
        }
        if (section < 3) {
            ASSERT_NO_FATAL_FAILURE(Press(WizardButton::Next));
        }
    }
    ASSERT_TRUE(D().Wizard(WizardButton::Finish));

    // The Tarn module: its clock comes from the deskew test fixture on the first connector.
    ASSERT_TRUE(D().WaitWindow("Verification"));
    ASSERT_NO_FATAL_FAILURE(NextToResults("Verification - Module+Probe Timing A2/A3/C2/C3 Results"));
    ExpectText(
        "Timebase A2/A3/C2/C3\tPass\nTimestamp0: 1000, Timestamp1: 153601000, delta: 153600000 \\(PASS\\)\n" +
        std::string(kTimes) + "\n");
    ASSERT_NO_FATAL_FAILURE(Press(WizardButton::Next));
    ASSERT_NO_FATAL_FAILURE(NextToResults("Verification - Module+Probe Timing D0/D1/A0/A1 Results"));
    ExpectText("Timebase D0/D1/A0/A1\tNot Run\n" + std::string(kTimes) + "\n");
    ASSERT_TRUE(D().Wizard(WizardButton::Finish));
    int code = -1;
    auto exited = D().WaitExit(&code);
    ASSERT_TRUE(exited) << exited.error();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

}  // namespace
