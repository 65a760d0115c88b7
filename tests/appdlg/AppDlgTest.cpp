// The main dialog through the scripted display, against the virtual bench: the module list, the
// Customer rules, the fixture check and its messages, Abort during the check, the warm-up box and
// the automatic run.
#include "app/CAppDlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/ProcedureSelectionRules.h"
#include "platform/os/PrivateProfile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui_scripted/Driver.h"
#include "resources/OstracalStrings.h"
#include "resources/ResourceIds.h"
#include "resources/dialogs/AppDialogTemplates.h"
#include "resources/dialogs/OstracalDialogs.h"
#include "tests/os/FakeClock.h"
#include "tests/progress/ThreadQueueGone.h"
#include "resources/dialogs/WizardPageTemplates.h"
#include "resources/dialogs/WizardProcsPage.h"
#include "sim/core/BenchConfig.h"
#include "tests/support/ScopedBench.h"
#include "tests/wizard/ScriptedLauncher.h"
#include "wizard/CProgressDlg.h"
#include "wizard/CWizBasePage.h"

namespace {

using plat::scripted::BoxInfo;
using plat::scripted::Driver;

// Default limit in milliseconds for the driver's waits. A call can pass its own, as the
// instruction page loop in the last automatic run does with 10000.
constexpr DWORD kStepLimitMs = 30000;

// Scenario pieces.
std::string Module(int index, int slot, const char* modelCode, const char* identity) {
    // Module(0, 3, kM2xx, kM2xxId) gives a [module.0] section with slot = 3. Its frame = 0 refers
    // to the [frame.0] section that Frame() writes, so the two go into the same scenario.
    return "[module." + std::to_string(index) + "]\nframe = 0\nslot = " + std::to_string(slot) +
           "\nmodel_code = " + modelCode + "\nidentity = " + identity + "\n";
}
// Each model code belongs with the identity below it. The second comma field of the identity is
// the type the dialog is expected to list (OstraM230), and the third is the serial number in the
// wizard's header (B030117).
const char* const kM2xx = "0x5A1";
const char* const kM2xxId = "Vantrel,OstraM230,B030117,FVER:5.6.14";
const char* const kTarn = "0x5AA";
const char* const kTarnId = "Vantrel,Tarn-A,C051203,FVER:5.6.20";
const char* const kB5x = "0x2C1";
const char* const kB5xId = "Vantrel,OstraB52,B520001,FVER:2.1.0";
const char* const kM1x = "0x581";
const char* const kM1xId = "Vantrel,OstraM14,B140002,FVER:1.3.0";

std::string Frame() {
    return "[frame.0]\nhost = local\n";
}
// With the default version of -1 the scenario gets no version line. The number is written in
// decimal, so Fixture(2, 0x10) produces "version = 16". The com = 1 of the fixture and the
// PortNumber = 1 of the program have to agree for the board to be found.
std::string Fixture(int model, int version = -1) {
    std::string text = "[fixture]\ncom = 1\nmodel = " + std::to_string(model) + "\n";
    if (version >= 0)
        text += "version = " + std::to_string(version) + "\n";
    // Short monitor pauses keep the download quick on the bench.
    return text + "[ostracal.Kalder]\nMonitorSleep = 10\n[ostracal.COMPort]\nPortNumber = 1\n";
}

// What the program thread leaves behind for the test. It is filled in while the program winds
// down, so a test reads it after WaitExit, usually by way of CloseAndWait.
struct RunResult {
    std::vector<WizardLaunchSettings> launches;
    UserType finalUser = UserCustomer;
    INT_PTR modalResult = 0;
    // Stays at -1000 unless a quit message was taken, which keeps "did not quit" apart from a quit
    // with code 0.
    int quitCode = -1000;
    bool progressThreadEnded = false;
};

using DialogOptions = std::function<void(CAppDlg&)>;

// Builds the program that the driver runs. The user and options are captured by value, but result
// is captured by reference and must outlive the program.
plat::ProgramEntry MainDialog(UserType user, DialogOptions options, RunResult& result) {
    return [user, options, &result](int, char**) {
        // Strings and dialog templates are registered before the dialog is constructed, so both
        // are in place when it needs them.
        ostra::OstracalStrings::Register();
        ostra::OstracalDialogs::Register();
        // Declared outside the block because the id is needed after the dialog is destroyed: the
        // wait for the thread's end comes after the destructor has let the thread go.
        DWORD progressThread = 0;
        {
            CAppDlg dialog(user);
            progressThread = dialog.ProgressDialog()->m_nThreadID;
            // The options run between construction and DoModal, the place where a command line
            // would have set the dialog up.
            if (options)
                options(dialog);
            result.modalResult = dialog.DoModal();
            result.launches = dialog.PreparedLaunches();
            result.finalUser = dialog.GetUserType();
            // A quit ends the modal loop and stays pending for the loop around it.
            MSG msg;
            // The order of the two conditions matters: GetMessage is called just when DoModal
            // returned -1, so after a normal close with IDOK the program does not wait for a
            // message that may never come. A false return means the quit message, whose wParam
            // carries the exit code.
            if (result.modalResult == -1 && !plat::GetMessage(&msg))
                result.quitCode = static_cast<int>(msg.wParam);
        }
        // The dialog has let its progress thread go; it must really end.
        result.progressThreadEnded = WaitThreadQueueGone(progressThread, 5000);
        return 0;
    };
}

// Common course of the tests: Start brings up the bench and the program, m_driver operates the
// dialog, and CloseAndWait ends the program before m_result is examined. Automatic runs end by
// themselves and use WaitExit instead.
class AppDlgTest : public ::testing::Test {
protected:
    // Starts the bench and the dialog; false (with a failure) when either did not come up.
    bool Start(const std::string& scenario, UserType user, DialogOptions options = {}) {
        // The bench has to be up before the program starts, since the dialog's module list comes
        // from the scenario. Start returns a bool, which rules out the ASSERT macros here; callers
        // wrap the call in ASSERT_TRUE to stop the test.
        m_bench = std::make_unique<testsupport::ScopedBench>(scenario);
        if (!m_bench->Started())
            return false;
        // Written before the program starts, so the setting is already there when the program
        // first uses the port.
        if (m_handOverMs != 0) {
            EXPECT_TRUE(plat::WritePrivateProfileString("Serial", "HandOverMs",
                                                        std::to_string(m_handOverMs).c_str(),
                                                        sim::BenchConfig::kPlatformIni));
        }
        m_driver.SetDefaultTimeout(kStepLimitMs);
        // std::move hands the options over, and m_result is passed by reference and filled in from
        // the program thread.
        auto started = m_driver.Start(MainDialog(user, std::move(options), m_result));
        EXPECT_TRUE(started) << started.error();
        // The main window is recognised by its caption, and its id is kept in m_main for the later
        // caption and system menu checks.
        auto window = m_driver.WaitWindow("OSTRACAL", &m_main);
        EXPECT_TRUE(window) << window.error();
        return started && window;
    }
    // Closes the main dialog with OK and waits until the program has returned. Any wizard or box
    // must be gone first. The progress thread's end is checked here too, so each test that closes
    // this way covers it.
    void CloseAndWait() {
        auto closed = m_driver.Click(IDOK);
        EXPECT_TRUE(closed) << closed.error();
        auto exited = m_driver.WaitExit();
        EXPECT_TRUE(exited) << exited.error();
        EXPECT_TRUE(m_result.progressThreadEnded);
    }
    // Answers the boxes in order, each expected to contain its text.
    void ExpectBoxes(const std::vector<std::string>& texts) {
        // The ASSERT macros in this helper leave the helper, not the calling test, which carries
        // on after a failure. An empty list skips the loop and goes straight to the check that no
        // box is open.
        for (const std::string& text : texts) {
            BoxInfo box;
            auto seen = m_driver.WaitBox(&box, text.c_str());
            ASSERT_TRUE(seen) << "expected a box with \"" << text << "\": " << seen.error();
            // The icon is chosen by comparing the whole text, so the message about the optional
            // fixture must be passed in full. A shorter piece of it would still match the box but
            // would then be expected to have an exclamation icon.
            EXPECT_EQ(box.Icon(), text == "Optional test fixture not connected" ? "none" : "exclamation");
            auto answered = m_driver.AnswerBox(IDOK);
            ASSERT_TRUE(answered) << answered.error();
        }
        // Waiting for idle gives a surplus box the time to open, so a message beyond the expected
        // ones fails the test.
        auto idle = m_driver.WaitIdle();
        ASSERT_TRUE(idle) << idle.error();
        EXPECT_TRUE(m_driver.Display().OpenBoxes().empty());
    }
    // The wizard a launch opened: its sheet is captioned with the mode's name, and it opens on the
    // procedure selection page, which cancels without asking.
    void CancelWizard(const char* caption) {
        // The sheet's id is kept so that the wait at the end is for this very window. With the
        // caption "Adjustment" the page title is expected to read "Adjustment Procedures".
        plat::WindowId sheet = 0;
        auto shown = m_driver.WaitWindow(caption, &sheet);
        ASSERT_TRUE(shown) << shown.error();
        ASSERT_TRUE(m_driver.WaitIdle());
        EXPECT_EQ(m_driver.Text(ostra::IDC_WIZ_TITLE), CString(caption) + " Procedures");
        ASSERT_TRUE(m_driver.Wizard(plat::WizardButton::Cancel));
        // The sheet must be gone before the caller clicks in the main dialog again or closes it.
        auto gone = m_driver.WaitWindowGone(sheet);
        ASSERT_TRUE(gone) << gone.error();
        ASSERT_TRUE(m_driver.WaitIdle());
    }
    // Opens the About box from the system menu, then from its button: the version, and the time
    // scale's notice (empty at the machine's time).
    void ShowAboutBoxTwice(const std::string& timeScaleNotice);
    // Builds a list line as the dialog is expected to show it, with the slot text left-aligned in
    // 25 columns. "Slot 3-4:" has 9 characters, so 16 blanks follow before the type.
    static CString Entry(const char* slots, const char* type) {
        CString text;
        text.Format("%-25s%s", slots, type);
        return text;
    }

    // The wizard's results pages run every procedure as a pass; it outlives the program thread.
    wizardtest::ScriptedLauncher m_launcher;
    // Declared before m_driver and therefore destroyed after it, because the program started by
    // the driver holds a reference to this object.
    RunResult m_result;
    Driver m_driver;
    std::unique_ptr<testsupport::ScopedBench> m_bench;
    plat::WindowId m_main = 0;
    // The fixture device's hand-over time ([Serial] HandOverMs) for the runs started from now on;
    // 0 keeps the program's own.
    DWORD m_handOverMs = 0;
};

// Passed to Start as the options. The warm-up box depends on the clock, and skipping that check
// leaves a test with just the boxes it is about.
void NoWarmup(CAppDlg& dialog) {
    dialog.SetNoWarmupCheck();
}

TEST_F(AppDlgTest, ModulesInSlotsThreeAndFiveAreListedWithPaddedSlotText) {
    ASSERT_TRUE(
        Start(Frame() + Module(0, 3, kM2xx, kM2xxId) + Module(1, 5, kTarn, kTarnId), UserManufacturing));
    // A module in slot 3 is listed under the pair "3-4" and one in slot 5 under "5-6". The first
    // line is expected to be selected without any action by the user.
    std::vector<CString> expected = {Entry("Slot 3-4:", "OstraM230"), Entry("Slot 5-6:", "Tarn-A")};
    EXPECT_EQ(m_driver.Items(ostra::IDC_MODULE_LIST), expected);
    EXPECT_EQ(m_driver.Selection(ostra::IDC_MODULE_LIST), 0);
    EXPECT_EQ(
        m_driver.Text(ostra::IDC_INSTRUCTIONS),
        "Select a module from the list to the left. For merged set adjustments, select any module in the "
        "merged set.");
    // A Manufacturing user has all three modes, whichever module is selected first; the Customer
    // tests below show the restricted set.
    for (int id : {ostra::IDC_BUTTON_VERIFY_WIZARD, ostra::IDC_BUTTON_ADJUST_WIZARD,
                   ostra::IDC_BUTTON_CERTIFY_WIZARD}) {
        EXPECT_TRUE(m_driver.IsEnabled(id)) << id;
        EXPECT_TRUE(m_driver.IsVisible(id)) << id;
    }
    EXPECT_EQ(m_driver.Caption(m_main), "OSTRACAL");
    CloseAndWait();
    EXPECT_EQ(m_result.modalResult, IDOK);
}

TEST_F(AppDlgTest, SingleB5xModuleHasItsBareTypeAndTheShortInstruction) {
    ASSERT_TRUE(Start(Frame() + Module(0, 3, kB5x, kB5xId), UserManufacturing));
    EXPECT_EQ(m_driver.Items(ostra::IDC_MODULE_LIST), std::vector<CString>{"OstraB52"});
    // The expected text is read from the string table, so a rewording of that entry does not break
    // this check, unlike the literal merged set text in the test above.
    EXPECT_EQ(m_driver.Text(ostra::IDC_INSTRUCTIONS),
              ostra::OstracalStrings::Text(IDS_APP_DIALOG_INSTRUCTIONS));
    CloseAndWait();
}

TEST_F(AppDlgTest, NoModuleDisablesCertification) {
    ASSERT_TRUE(Start(Frame(), UserManufacturing));
    EXPECT_TRUE(m_driver.Items(ostra::IDC_MODULE_LIST).empty());
    // Without a module certification is greyed out while adjustment stays available.
    // WarmUpIsNotCheckedWithoutAModule goes on to open the wizard in that state.
    EXPECT_FALSE(m_driver.IsEnabled(ostra::IDC_BUTTON_CERTIFY_WIZARD));
    EXPECT_TRUE(m_driver.IsEnabled(ostra::IDC_BUTTON_ADJUST_WIZARD));
    CloseAndWait();
}

TEST_F(AppDlgTest, CustomerButtonsFollowTheTarnRule) {
    ASSERT_TRUE(Start(Frame() + Module(0, 3, kM2xx, kM2xxId) + Module(1, 5, kTarn, kTarnId), UserCustomer));
    // For a Customer, Verify and Adjust depend on the selected module being a Tarn, and here the
    // first line is an M2xx. Certify is hidden rather than disabled, whatever is selected.
    EXPECT_FALSE(m_driver.IsEnabled(ostra::IDC_BUTTON_VERIFY_WIZARD));
    EXPECT_FALSE(m_driver.IsEnabled(ostra::IDC_BUTTON_ADJUST_WIZARD));
    EXPECT_FALSE(m_driver.IsVisible(ostra::IDC_BUTTON_CERTIFY_WIZARD));
    ASSERT_TRUE(m_driver.Select(ostra::IDC_MODULE_LIST, 1));
    EXPECT_TRUE(m_driver.IsEnabled(ostra::IDC_BUTTON_VERIFY_WIZARD));
    EXPECT_TRUE(m_driver.IsEnabled(ostra::IDC_BUTTON_ADJUST_WIZARD));
    EXPECT_FALSE(m_driver.IsVisible(ostra::IDC_BUTTON_CERTIFY_WIZARD));
    // Going back to the first line shows that the buttons are worked out again on each change of
    // selection, in both directions.
    ASSERT_TRUE(m_driver.Select(ostra::IDC_MODULE_LIST, 0));
    EXPECT_FALSE(m_driver.IsEnabled(ostra::IDC_BUTTON_VERIFY_WIZARD));
    EXPECT_FALSE(m_driver.IsEnabled(ostra::IDC_BUTTON_ADJUST_WIZARD));
    CloseAndWait();
}

TEST_F(AppDlgTest, CustomerWithTarnFirstKeepsVerifyAndAdjust) {
    ASSERT_TRUE(Start(Frame() + Module(0, 3, kTarn, kTarnId), UserCustomer, NoWarmup));
    EXPECT_TRUE(m_driver.IsEnabled(ostra::IDC_BUTTON_VERIFY_WIZARD));
    EXPECT_TRUE(m_driver.IsEnabled(ostra::IDC_BUTTON_ADJUST_WIZARD));
    EXPECT_FALSE(m_driver.IsVisible(ostra::IDC_BUTTON_CERTIFY_WIZARD));
    // A Customer launch skips the fixture: no box at all.
    ASSERT_TRUE(m_driver.Click(ostra::IDC_BUTTON_ADJUST_WIZARD));
    EXPECT_TRUE(m_driver.Display().OpenBoxes().empty());
    CancelWizard("Adjustment");
    CloseAndWait();
    ASSERT_EQ(m_result.launches.size(), 1u);
    EXPECT_EQ(m_result.launches[0].mode, ModeAdjustment);
    // Zero here because no search for the fixture was made, which matches the absence of a box
    // above.
    EXPECT_EQ(m_result.launches[0].fixtureConnected, 0);
}

TEST_F(AppDlgTest, TheWizardOpensFromEachModeButtonWithTheModulesHeader) {
    // Static so that the lambda can use it without a capture, and so that it still exists when the
    // program thread calls the lambda.
    static int deskewOnly[kNumProcTypes] = {};
    deskewOnly[Deskew] = 1;
    auto options = [](CAppDlg& dialog) {
        dialog.SetNoWarmupCheck();
        dialog.CheckProcedures(deskewOnly);
    };
    ASSERT_TRUE(Start(Frame() + Module(0, 3, kM2xx, kM2xxId) + Fixture(2), UserManufacturing, options));
    struct Launch {
        int button;
        const char* mode;
    };
    for (const Launch& launch : {Launch{ostra::IDC_BUTTON_VERIFY_WIZARD, "Verification"},
                                 Launch{ostra::IDC_BUTTON_ADJUST_WIZARD, "Adjustment"},
                                 Launch{ostra::IDC_BUTTON_CERTIFY_WIZARD, "Certification"}}) {
        SCOPED_TRACE(launch.mode);
        // The fixture check runs between this click and the wizard, so the test waits for the
        // sheet by its caption.
        ASSERT_TRUE(plat::PostClick(m_driver.FindControl(launch.button, true)));
        plat::WindowId sheet = 0;
        ASSERT_TRUE(m_driver.WaitWindow(launch.mode, &sheet));
        ASSERT_TRUE(m_driver.WaitIdle());
        EXPECT_EQ(m_driver.Text(ostra::IDC_WIZ_SLOT_MODULE), "Slot 3-4 - OstraM230");
        EXPECT_EQ(m_driver.Text(ostra::IDC_WIZ_SERIAL), "Serial #: B030117");
        // The command line's choice, where the selection page offers it.
        const bool adjustment = std::string(launch.mode) == "Adjustment";
        EXPECT_EQ(m_driver.IsVisible(ostra::kProcedureCheckBoxIds[Deskew]), adjustment);
        // CheckProcedures ticked Deskew for the whole run, yet in Verification and Certification
        // its box must be both hidden and clear.
        EXPECT_EQ(m_driver.CheckState(ostra::kProcedureCheckBoxIds[Deskew]), adjustment ? 1 : 0);
        CancelWizard(launch.mode);
    }
    CloseAndWait();
    // A launch is recorded when it is prepared, so all three count although each wizard was
    // cancelled.
    EXPECT_EQ(m_result.launches.size(), 3u);
}

TEST_F(AppDlgTest, AB5xWizardShowsTheModuleTypeAlone) {
    // Board model 1 is the one a B5x module accepts. With model 2 the check would refuse and no
    // wizard would open, as b5x_cal1 and b5x_cal2 below show.
    ASSERT_TRUE(Start(Frame() + Module(0, 3, kB5x, kB5xId) + Fixture(1), UserManufacturing, NoWarmup));
    ASSERT_TRUE(plat::PostClick(m_driver.FindControl(ostra::IDC_BUTTON_VERIFY_WIZARD, true)));
    ASSERT_TRUE(m_driver.WaitWindow("Verification"));
    ASSERT_TRUE(m_driver.WaitIdle());
    EXPECT_EQ(m_driver.Text(ostra::IDC_WIZ_SLOT_MODULE), "OstraB52");
    EXPECT_EQ(m_driver.Text(ostra::IDC_WIZ_SERIAL), "Serial #: B520001");
    CancelWizard("Verification");
    CloseAndWait();
}

TEST_F(AppDlgTest, AboutBoxFromTheSystemMenuAndTheButton) {
    ASSERT_TRUE(Start(Frame() + Module(0, 3, kM2xx, kM2xxId), UserManufacturing));
    ShowAboutBoxTwice("");
    CloseAndWait();
}

// A run on the bench's scaled time never passes for a real one, in the About box either.
TEST_F(AppDlgTest, TheAboutBoxOfAScaledRunSaysSo) {
    ASSERT_TRUE(
        Start(Frame() + Module(0, 3, kM2xx, kM2xxId) + "[bench]\ntime_scale = 0.5\n", UserManufacturing));
    // With a time scale of 0.5 a wait lasts half as long, hence the factor 1 / 0.5 = 2 in the
    // notice.
    ShowAboutBoxTwice("time scale 0.5: every wait of the measurement method is 2 times shorter; "
                      "these results verify nothing");
    CloseAndWait();
}

void AppDlgTest::ShowAboutBoxTwice(const std::string& timeScaleNotice) {
    plat::WindowState state = m_driver.StateOf(m_main);
    // Fatal, because the next lines index both entries: a separator and then the About command.
    ASSERT_EQ(state.systemMenu.size(), 2u);
    EXPECT_TRUE(state.systemMenu[0].separator);
    EXPECT_EQ(state.systemMenu[1].id, CAppDlg::IDM_ABOUTBOX);
    EXPECT_EQ(state.systemMenu[1].text, "&About OSTRACAL");
    for (int viaButton = 0; viaButton < 2; ++viaButton) {
        SCOPED_TRACE(viaButton ? "button" : "system menu");
        if (viaButton)
            ASSERT_TRUE(m_driver.Click(ostra::IDC_BUTTON_ABOUT_HELP));
        else
            ASSERT_TRUE(m_driver.SystemMenu(CAppDlg::IDM_ABOUTBOX));
        plat::WindowId about = 0;
        ASSERT_TRUE(m_driver.WaitWindow(ostra::IDD_ABOUTBOX, &about));
        EXPECT_EQ(m_driver.Caption(about), "About OSTRACAL");
        bool versionShown = false;
        // The version is looked for among all child windows, so the check does not depend on the
        // id of the control that shows it.
        for (plat::WindowId child : plat::ChildWindows(about))
            versionShown = versionShown || m_driver.StateOf(child).text == "5.6.047.0";
        EXPECT_TRUE(versionShown);
        EXPECT_EQ(m_driver.Text(ostra::IDC_ABOUT_TIME_SCALE), timeScaleNotice.c_str());
        ASSERT_TRUE(m_driver.Click(IDOK));
        // The first box must be gone before the second pass, or WaitWindow could find it again and
        // the button would go untested.
        ASSERT_TRUE(m_driver.WaitWindowGone(about));
    }
}

// The fixture check for Manufacturing users: the messages in order, and whether the wizard is
// prepared afterwards.
struct FixtureCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char* name;
    std::string scenario;
    // Pieces of the expected messages in the order they appear; an empty list means that no box
    // may open.
    std::vector<std::string> boxes;
    bool launches;
    // Compared with the launch's fixture type, so it has no effect in rows where launches is
    // false.
    KalderType board;
};

// The shorter hand-over time is set in the constructor because Start reads m_handOverMs to write
// the setting; a change after Start would not reach the program.
class FixtureCheckTest : public AppDlgTest, public ::testing::WithParamInterface<FixtureCase> {
protected:
    // A board that falls silent after a failed download costs each of the program's reads the
    // hand-over time; the check's outcome does not depend on how long it is.
    FixtureCheckTest() { m_handOverMs = 500; }
};

TEST_P(FixtureCheckTest, MessagesAndOutcome) {
    const FixtureCase& c = GetParam();
    ASSERT_TRUE(Start(Frame() + c.scenario, UserManufacturing, NoWarmup));
    // The click is posted, which lets the test go on to ExpectBoxes and answer the messages while
    // the check is still running.
    ASSERT_TRUE(plat::PostClick(m_driver.FindControl(ostra::IDC_BUTTON_ADJUST_WIZARD, true)));
    ExpectBoxes(c.boxes);
    // The check never leaves the progress dialog behind.
    EXPECT_EQ(m_driver.FindWindowByTemplate(CProgressDlg::kTemplateId), 0u);
    // An opened wizard has to be cancelled before the main dialog can be closed.
    if (c.launches)
        CancelWizard("Adjustment");
    CloseAndWait();
    ASSERT_EQ(m_result.launches.size(), c.launches ? 1u : 0u);
    if (c.launches) {
        EXPECT_EQ(m_result.launches[0].fixtureType, c.board);
    }
}

// These texts are pieces of the messages, which is enough because ExpectBoxes looks for a box that
// contains them.
const std::string kWrongBoardTail = "This Ostra system requires use of either a OSTRACAL2 or 188-2040-00";
const std::string kNeedsCal1 =
    "This Logic Analyzer requires use of a OSTRACAL1 Performance Verification fixture.";
const std::string kMonitorFailed = "Cannot connect to the OstraCal fixture.  Check the COM A to RS232 "
                                   "connection and cycle power on the fixture.";
// Spoils the download to the board, so that the board is found but its monitor does not start.
const std::string kCorruptImage = "[fault.0]\ntarget = fixture\nkind = corrupt-record\n";
// Lets the search find the board by its prompt first and starts the babble after that, so the
// failure falls in the download and not in the search.
const std::string kBabbleAfterSearch =
    "[fault.0]\ntarget = fixture\nkind = babble\nmatch = \"Quill Monitor\"\nafter = 1\ncount = 1\n";
const std::string kNotIdentified =
    "The OstraCal fixture could not be identified, because its monitor did not start.";

// An absent fixture brings the optional message and the wizard still opens. A board that is found
// but whose monitor fails stops an M2xx launch, while a Tarn launch goes on after the first
// message. An unsuitable board stops the launch with one message: model 1 is refused for M2xx,
// M1x, Tarn and no module, and model 2 for B5x. An unsupported board version warns but does not
// stop anything.
INSTANTIATE_TEST_SUITE_P(
    AppDlg, FixtureCheckTest,
    ::testing::Values(
        FixtureCase{"missing",
                    Module(0, 3, kM2xx, kM2xxId),
                    {"Optional test fixture not connected"},
                    true,
                    KalderTypeNone},
        FixtureCase{"monitor_fails",
                    Module(0, 3, kM2xx, kM2xxId) + Fixture(2) + kCorruptImage,
                    {kMonitorFailed, kNotIdentified},
                    false,
                    KalderTypeNone},
        // Found by its prompt, then the line never falls silent again (unpaced, so the download
        // gives up on its answer without reading a paced line's worth of chunks).
        FixtureCase{"board_babbles",
                    Module(0, 3, kM2xx, kM2xxId) +
                        "[fixture]\ncom = 1\nmodel = 2\npacing = no\n"
                        "[ostracal.Kalder]\nMonitorSleep = 10\n" +
                        kBabbleAfterSearch,
                    {kMonitorFailed, kNotIdentified},
                    false,
                    KalderTypeNone},
        FixtureCase{"monitor_fails_tarn",
                    Module(0, 3, kTarn, kTarnId) + Fixture(2) + kCorruptImage,
                    {kMonitorFailed},
                    true,
                    KalderTypeNone},
        FixtureCase{
            "version_warning",
            Module(0, 3, kM2xx, kM2xxId) + Fixture(2, 0x10),
            {"Unsupported board version of OstraCal2 may affect timing tests.  Proceed at your own risk."},
            true,
            KalderTypeCal2},
        FixtureCase{
            "version_0x30", Module(0, 3, kM2xx, kM2xxId) + Fixture(2, 0x30), {}, true, KalderTypeCal2},
        FixtureCase{"no_module_cal1", Fixture(1), {kWrongBoardTail}, false, KalderTypeCal1},
        FixtureCase{"no_module_cal2", Fixture(2), {}, true, KalderTypeCal2},
        FixtureCase{
            "m2xx_cal1", Module(0, 3, kM2xx, kM2xxId) + Fixture(1), {kWrongBoardTail}, false, KalderTypeCal1},
        FixtureCase{"m2xx_cal3", Module(0, 3, kM2xx, kM2xxId) + Fixture(3), {}, true, KalderTypeCal3},
        FixtureCase{
            "m1x_cal1", Module(0, 3, kM1x, kM1xId) + Fixture(1), {kWrongBoardTail}, false, KalderTypeCal1},
        FixtureCase{
            "tarn_cal1", Module(0, 3, kTarn, kTarnId) + Fixture(1), {kWrongBoardTail}, false, KalderTypeCal1},
        FixtureCase{"tarn_cal2", Module(0, 3, kTarn, kTarnId) + Fixture(2), {}, true, KalderTypeCal2},
        FixtureCase{"b5x_cal2", Module(0, 3, kB5x, kB5xId) + Fixture(2), {kNeedsCal1}, false, KalderTypeCal2},
        FixtureCase{"b5x_cal1", Module(0, 3, kB5x, kB5xId) + Fixture(1), {}, true, KalderTypeCal1}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) { return std::string(info.param.name); });

TEST_F(AppDlgTest, ProbeVendorOnB5xWithFirstFixtureBecomesCustomer) {
    ASSERT_TRUE(Start(Frame() + Module(0, 3, kB5x, kB5xId) + Fixture(1), UserProbeVendor, NoWarmup));
    ASSERT_TRUE(m_driver.Click(ostra::IDC_BUTTON_ADJUST_WIZARD));
    // Opening this wizard means that the fixture check accepted board 1 for the B5x module without
    // a message.
    CancelWizard("Adjustment");
    // The second launch starts as Customer: no fixture search, no box.
    ASSERT_TRUE(m_driver.Click(ostra::IDC_BUTTON_VERIFY_WIZARD));
    EXPECT_TRUE(m_driver.Display().OpenBoxes().empty());
    CancelWizard("Verification");
    CloseAndWait();
    ASSERT_EQ(m_result.launches.size(), 2u);
    // The Customer default is the same in each mode, so the set for adjustment also serves for the
    // second launch, which is a verification.
    const ProcedureSet customer = DefaultProcedureSelection(UserCustomer, ModeAdjustment);
    for (const WizardLaunchSettings& launch : m_result.launches) {
        // The first launch already carries Customer, so the change of user takes place before its
        // settings are prepared and not after its wizard closes.
        EXPECT_EQ(launch.user, UserCustomer);
        for (int proc = 0; proc < kNumProcTypes; ++proc)
            EXPECT_EQ(launch.procSelected[proc], ProcedureSetHas(customer, proc) ? 1 : 0) << proc;
    }
    // The first launch still went through the fixture search because the user was a probe vendor
    // when the button was pressed; the second one skipped it.
    EXPECT_EQ(m_result.launches[0].fixtureConnected, 1);
    EXPECT_EQ(m_result.launches[1].fixtureConnected, 0);
    EXPECT_EQ(m_result.finalUser, UserCustomer);
}

TEST_F(AppDlgTest, AbortDuringTheFixtureCheckOpensNoWizardAndLeavesNoWindow) {
    // A slow download keeps the check running long enough for the progress window to appear.
    std::string scenario = Frame() + Module(0, 3, kM2xx, kM2xxId) +
                           "[fixture]\ncom = 1\nmodel = 2\n[ostracal.Kalder]\nMonitorSleep = 150\n";
    ASSERT_TRUE(Start(scenario, UserManufacturing, NoWarmup));
    ASSERT_TRUE(plat::PostClick(m_driver.FindControl(ostra::IDC_BUTTON_ADJUST_WIZARD, true)));
    plat::WindowId progress = 0;
    auto appeared = m_driver.WaitWindow(CProgressDlg::kTemplateId, &progress);
    ASSERT_TRUE(appeared) << appeared.error();
    EXPECT_EQ(m_driver.Caption(progress), "Connecting to OstraCal: ");
    // The button is looked up inside the progress window, since the main dialog is open at the
    // same time.
    ASSERT_TRUE(plat::PostClick(m_driver.FindControlIn(progress, CProgressDlg::kAbortId)));
    ASSERT_TRUE(m_driver.WaitIdle());
    EXPECT_TRUE(m_driver.Display().OpenBoxes().empty());
    // The window is expected to be hidden; its id is still used to ask for its state.
    EXPECT_FALSE(m_driver.StateOf(progress).visible);
    // Nothing comes up later either.
    std::this_thread::sleep_for(std::chrono::milliseconds(CProgressDlg::kAppearDelayMs + 700));
    // The pause was the dialog's own appear delay plus 700 ms, so a display still pending at the
    // time of Abort would have happened by now.
    EXPECT_FALSE(m_driver.StateOf(progress).visible);
    CloseAndWait();
    EXPECT_TRUE(m_result.launches.empty());
}

TEST_F(AppDlgTest, WarmUpBoxWithAnInjectedClock) {
    // The clock is replaced before the program starts, so the first launch already sees the
    // injected time.
    FakeClock clock(CAppDlg::kWarmUpMs);  // exactly thirty minutes still counts as cold
    ASSERT_TRUE(Start(Frame() + Module(0, 3, kTarn, kTarnId), UserCustomer));
    ASSERT_TRUE(plat::PostClick(m_driver.FindControl(ostra::IDC_BUTTON_VERIFY_WIZARD, true)));
    BoxInfo box;
    ASSERT_TRUE(
        m_driver.WaitBox(&box, "Your system has not been operating for the recommended thirty minutes."));
    EXPECT_EQ(box.Buttons(), "OKCancel");
    EXPECT_EQ(box.Icon(), "exclamation");
    // Cancel gives up the launch altogether: no wizard opens, and the main dialog can be used
    // again.
    ASSERT_TRUE(m_driver.AnswerBox(IDCANCEL));
    ASSERT_TRUE(m_driver.WaitIdle());
    // OK goes on to the wizard.
    ASSERT_TRUE(plat::PostClick(m_driver.FindControl(ostra::IDC_BUTTON_VERIFY_WIZARD, true)));
    ASSERT_TRUE(m_driver.WaitBox(&box, "thirty minutes"));
    ASSERT_TRUE(m_driver.AnswerBox(IDOK));
    CancelWizard("Verification");
    // Warm: no box.
    clock.Set(CAppDlg::kWarmUpMs + 1);
    // One millisecond past the limit removes the box within the same run, so the dialog reads the
    // clock at each launch and does not remember an earlier answer.
    ASSERT_TRUE(m_driver.Click(ostra::IDC_BUTTON_VERIFY_WIZARD));
    EXPECT_TRUE(m_driver.Display().OpenBoxes().empty());
    CancelWizard("Verification");
    CloseAndWait();
    // Three clicks but two launches, because the one cancelled at the box was never prepared.
    EXPECT_EQ(m_result.launches.size(), 2u);
}

TEST_F(AppDlgTest, WarmUpIsNotCheckedWithoutAModule) {
    // One second is far below the thirty minutes, and NoWarmup is deliberately not passed: the
    // missing module is the sole reason for the box to stay away.
    FakeClock clock(1000);
    ASSERT_TRUE(Start(Frame(), UserManufacturing));
    ASSERT_TRUE(plat::PostClick(m_driver.FindControl(ostra::IDC_BUTTON_ADJUST_WIZARD, true)));
    ExpectBoxes({"Optional test fixture not connected"});
    CancelWizard("Adjustment");
    CloseAndWait();
    ASSERT_EQ(m_result.launches.size(), 1u);
    EXPECT_EQ(m_result.launches[0].module, nullptr);
}

// The automatic runs go through their wizards with a short automatic-advance period.
class AutoRunTest : public AppDlgTest {
protected:
    // The period is static state of the page class, shared by all tests in the process. TearDown
    // also runs after a failed assertion, so the 100 does not carry over into later tests.
    void SetUp() override { CWizBasePage::SetAAPeriodForTests(100); }
    void TearDown() override { CWizBasePage::SetAAPeriodForTests(0); }
};

TEST_F(AutoRunTest, AutoVerifyWithAutoCalibrateRunsAdjustmentThenVerificationThenQuits) {
    static int deskewOnly[kNumProcTypes] = {};
    deskewOnly[Deskew] = 1;
    auto options = [](CAppDlg& dialog) {
        dialog.SetNoWarmupCheck();
        // The first argument asks for the adjustment run and the second for verification. (1, 1,
        // 0) gives both in that order, and (0, 1, 0) in the next test gives verification alone.
        dialog.SetAutoAdvances(1, 1, 0);
        dialog.SetNoWait();
        dialog.SetConciseInstructions();
        dialog.CheckProcedures(deskewOnly);
    };
    ASSERT_TRUE(Start(Frame() + Module(0, 3, kTarn, kTarnId), UserCustomer, options));
    // Nothing is clicked here: the program has to end by itself once both wizards are through. A
    // quitCode of 0 instead of -1000 then proves that it ended by a quit message.
    auto exited = m_driver.WaitExit();
    ASSERT_TRUE(exited) << exited.error();
    EXPECT_EQ(m_result.quitCode, 0);
    ASSERT_EQ(m_result.launches.size(), 2u);
    EXPECT_EQ(m_result.launches[0].mode, ModeAdjustment);
    EXPECT_EQ(m_result.launches[1].mode, ModeVerification);
    for (const WizardLaunchSettings& launch : m_result.launches) {
        EXPECT_EQ(launch.autoAdvance, 1);
        EXPECT_EQ(launch.noWait, 1);
        EXPECT_EQ(launch.conciseInstructions, 1);
        EXPECT_EQ(launch.noWarmupCheck, 1);
        // The procedures chosen with CheckProcedures replace the default selection in both
        // launches, not just in the first.
        for (int proc = 0; proc < kNumProcTypes; ++proc)
            EXPECT_EQ(launch.procSelected[proc], proc == Deskew ? 1 : 0) << proc;
    }
}

TEST_F(AutoRunTest, AutoVerifyAloneRunsVerificationWithTheDefaultSelection) {
    auto options = [](CAppDlg& dialog) {
        dialog.SetNoWarmupCheck();
        dialog.SetNoWait();  // no effect without automatic advance
        dialog.SetAutoAdvances(0, 1, 0);
    };
    // The thresholds need the multimeter.
    ASSERT_TRUE(Start(Frame() + Module(0, 3, kM2xx, kM2xxId) + Fixture(2) + "[dmm]\naddress = 22\n",
                      UserManufacturing, options));
    // The automatic run has started on its timer. Without NoWait every instruction page waits
    // for the technician; the other pages go on by themselves, the last one to Finish.
    int instructionPages = 0;
    // The count goes up after Next has been pressed, so it equals the pages answered however the
    // loop ends: by the program's exit or by 10 seconds without an instruction page. The bound of
    // 40 stops a wizard that keeps showing pages.
    for (; instructionPages < 40 && !m_driver.Ended(); ++instructionPages) {
        if (!m_driver.WaitWindow(ostra::IDD_WIZ_INSTRUCTION_PAGE, nullptr, 10000))
            break;
        auto next = m_driver.Wizard(plat::WizardButton::Next);
        ASSERT_TRUE(next) << next.error();
    }
    // Gain and offset, and timing: four sections each. The selection page offers no certification
    // in Verification, and the QX-21 leaves out setup and hold.
    EXPECT_EQ(instructionPages, 8);
    auto exited = m_driver.WaitExit();
    ASSERT_TRUE(exited) << exited.error();
    ASSERT_EQ(m_result.launches.size(), 1u);
    const WizardLaunchSettings& launch = m_result.launches[0];
    EXPECT_EQ(launch.mode, ModeVerification);
    EXPECT_EQ(launch.user, UserManufacturing);
    EXPECT_EQ(launch.autoAdvance, 1);
    // The launch settings hold the full default selection, including the procedures that the
    // wizard itself leaves out, so this does not contradict the eight pages counted above.
    const ProcedureSet expected = DefaultProcedureSelection(UserManufacturing, ModeVerification);
    for (int proc = 0; proc < kNumProcTypes; ++proc)
        EXPECT_EQ(launch.procSelected[proc], ProcedureSetHas(expected, proc) ? 1 : 0) << proc;
}

}  // namespace
