// The start-up of OSTRACAL through the scripted display, on the bench: host selection, the
// status dialog's answers, the command line reaching the main dialog, the system directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/CAppDlg.h"
#include "app/CAppMain.h"
#include "platform/frame/FrameDialogTemplates.h"
#include "platform/frame/OstraFrame.h"
#include "platform/os/Paths.h"
#include "platform/os/PrivateProfile.h"
#include "platform/ui_scripted/Driver.h"
#include "programs/ostracal/OstracalMain.h"
#include "resources/dialogs/AppDialogTemplates.h"
#include "tests/support/ScopedBench.h"
#include "tests/support/TextFiles.h"

namespace {

using plat::scripted::Driver;

// What the main dialog was handed, seen when the start-up runs it.
struct SeenDialog {
    // Counts across boots, so a case loop puts a fresh SeenDialog in place before each run.
    int runs = 0;
    UserType userType = UserCustomer;
    std::vector<int> flags;  // in the order of kFlagNames
    // Separates a null procedureChecks, which leaves `checks` empty, from an array whose entries
    // are zero.
    bool checksGiven = false;
    std::vector<int> checks;
    // Stays -1 when the main dialog never ran; 0 means it ran without a session.
    int activeSession = -1;
    std::string currentDirectory;
};

// The real start-up, with the main dialog observed; `modal` runs it as the program would.
class RecordingApp : public CAppMain {
public:
    RecordingApp(SeenDialog& seen, bool modal) : m_seen(seen), m_modal(modal) {}

protected:
    // Called once the start-up has chosen a host and read the command line, so what is captured
    // here is their outcome. Without `modal` the dialog is not shown and IDOK stands for its
    // result.
    INT_PTR RunMainDialog(CAppDlg& dialog) override {
        ++m_seen.runs;
        m_seen.userType = dialog.GetUserType();
        const CAppDlg::Options& options = dialog.GetOptions();
        // The command-line cases compare by position: index 5 is autoCalibrate and index 9 is
        // concise.
        m_seen.flags = {options.characterization, options.activityMonitor, options.noWarmupCheck,
                        options.fastDGOAdjust,    options.autoVerify,      options.autoCalibrate,
                        options.autoCertify,      options.noWait,          options.noDMMWarn,
                        options.concise};
        m_seen.checksGiven = options.procedureChecks != nullptr;
        if (options.procedureChecks)
            m_seen.checks.assign(options.procedureChecks, options.procedureChecks + kNumProcTypes);
        // Has to be read during the run, because the session is closed by the time the program has
        // ended.
        m_seen.activeSession = OstraFrameGetActiveSession();
        m_seen.currentDirectory = plat::GetCurrentDirectory();
        return m_modal ? CAppMain::RunMainDialog(dialog) : IDOK;
    }

private:
    SeenDialog& m_seen;
    bool m_modal;
};

// Gives the host list three entries: the local frame at 0, lab2 at 1 and closed at 2, which
// refuses connections. Its fault is numbered 9, so kLocalRefuses can be appended with its own
// [fault.0].
constexpr const char* kBench = R"(
[frame.0]
[frame.1]
host = lab2
[module.0]
[module.1]
frame = 1
[host.closed]
[fault.9]
target = frame
host = closed
kind = refuse
)";

// Names no host, so the refusal meets the local frame, while lab2 can still be opened.
constexpr const char* kLocalRefuses = R"(
[fault.0]
target = frame
kind = refuse
)";

// Boot starts a bench and then the program on it; the test drives the dialogs through d(), and
// ExitCode waits for the end. m_seen is read after ExitCode, since the program may still be
// filling it before that.
class Startup : public ::testing::Test {
protected:
    using Result = plat::scripted::Result;

    // `systemPath`, when given, replaces the bench's "SystemPath" in the registry.
    void Boot(const std::string& extra, std::vector<std::string> args, bool modal = false,
              const char* systemPath = nullptr) {
        // One program run per driver; a case that boots again ends the previous run first.
        m_driver.reset();
        // A run moves the whole process into the system directory, so the first boot notes where
        // the test began and later boots go back there.
        if (m_startDirectory.empty())
            m_startDirectory = plat::GetCurrentDirectory();
        else
            (void)plat::SetCurrentDirectory(m_startDirectory);
        // Emptied before the next bench is made. A plain assignment would build the new bench
        // first, and the old one's destructor would then put old environment values over the new
        // ones.
        m_bench.reset();
        m_bench = std::make_unique<testsupport::ScopedBench>(std::string(kBench) + extra);
        ASSERT_TRUE(m_bench->Started());
        // Null keeps the bench's own entry, whereas an empty string is a value like any other and
        // blanks it.
        if (systemPath) {
            const std::string file = m_bench->context().dirs().registryFile;
            // The pattern stops at the line end, so the entries after it are kept. The path serves
            // as a regex replacement text, in which a `$` would have a special meaning.
            const std::string registry =
                std::regex_replace(testsupport::ReadFile(file), std::regex("\"SystemPath\"=sz:[^\n]*"),
                                   std::string("\"SystemPath\"=sz:") + systemPath);
            // regex_replace returns its input unchanged when nothing matches, so a registry
            // without the entry is caught here. The newline makes the whole value count; without
            // it an empty systemPath would match any value.
            ASSERT_NE(registry.find(std::string("\"SystemPath\"=sz:") + systemPath + "\n"),
                      std::string::npos);
            testsupport::WriteFile(file, registry);
        }
        ostra::RegisterOstracalResources();
        SeenDialog* seen = &m_seen;
        m_driver = std::make_unique<Driver>();
        // The program is still running when Boot returns, so the lambda holds `modal` by value and
        // a pointer to the fixture's record, not references to Boot's locals.
        Result started = m_driver->Start(
            [seen, modal](int argc, char** argv) {
                RecordingApp app(*seen, modal);
                return plat::RunApp(app, argc, argv);
            },
            args);
        ASSERT_TRUE(started) << started.error();
    }

    void TearDown() override {
        // The program run goes first, before the directory and the session it uses are touched.
        m_driver.reset();
        if (!m_startDirectory.empty())
            (void)plat::SetCurrentDirectory(m_startDirectory);
        // Closes a session that a run left active. The bench is still up at this point, as m_bench
        // goes with the fixture after TearDown.
        int active = OstraFrameGetActiveSession();
        if (active != 0)
            (void)OstraFrameClose(active);
    }

    int ExitCode() {
        // Not 0, so a wait that fails to deliver a code cannot pass for a normal end.
        int code = -1;
        Result ended = m_driver->WaitExit(&code);
        EXPECT_TRUE(ended) << ended.error();
        return code;
    }

    void Expect(const Result& result) { EXPECT_TRUE(result) << result.error(); }

    Driver& d() { return *m_driver; }

    // Reset in TearDown, because members are destroyed in reverse order and the driver would
    // otherwise go last, after the record and the bench its program uses.
    std::unique_ptr<Driver> m_driver;
    SeenDialog m_seen;
    std::unique_ptr<testsupport::ScopedBench> m_bench;
    // Empty until the first Boot, which TearDown takes as nothing to restore.
    std::string m_startDirectory;
};

TEST_F(Startup, LocalFrameAnsweringNeedsNoDialogAndTheSystemDirectoryIsCurrent) {
    Boot("", {});
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_EQ(m_seen.runs, 1);
    EXPECT_GT(m_seen.activeSession, 0);
    EXPECT_EQ(m_seen.currentDirectory + "/", m_bench->context().dirs().systemDir + "/");
    // The session was closed after the main dialog.
    EXPECT_EQ(OstraFrameGetActiveSession(), 0);
}

TEST_F(Startup, HostSelectionCancelledEndsWithoutTheMainDialog) {
    Boot(kLocalRefuses, {});
    Expect(d().WaitWindow(plat::IDD_FRAME_HOST_SELECT));
    Expect(d().Click(IDCANCEL));
    // Cancelling also ends with code 0, so it is the count of main dialog runs that tells it from
    // a full run.
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_EQ(m_seen.runs, 0);
}

TEST_F(Startup, PickedHostIsOpenedAndRemembered) {
    Boot(kLocalRefuses, {});
    Expect(d().WaitWindow(plat::IDD_FRAME_HOST_SELECT));
    // Fixes the order that the tests rely on when they select a host by index.
    EXPECT_EQ(d().Items(plat::IDC_FRAME_HOST_LIST),
              (std::vector<CString>{plat::kLocalFrameEntry, "lab2", "closed"}));
    Expect(d().Select(plat::IDC_FRAME_HOST_LIST, 1));
    // Selecting an entry copies its name into the edit field.
    EXPECT_EQ(d().Text(plat::IDC_FRAME_HOST_EDIT), "lab2");
    Expect(d().Click(IDOK));
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_EQ(m_seen.runs, 1);
    EXPECT_GT(m_seen.activeSession, 0);
    char lastHost[64] = {};
    // The default is empty, so a LastHost that was never written fails the comparison below.
    plat::GetPrivateProfileString("Frame", "LastHost", "", lastHost, sizeof lastHost, "OstraPlatform.ini");
    EXPECT_STREQ(lastHost, "lab2");
}

TEST_F(Startup, RetryOpensTheSameHostAgain) {
    Boot(kLocalRefuses, {});
    Expect(d().WaitWindow(plat::IDD_FRAME_HOST_SELECT));
    // No host of this name is configured yet, so opening it fails and brings up the status dialog.
    Expect(d().Type(plat::IDC_FRAME_HOST_EDIT, "later"));
    Expect(d().Click(IDOK));
    Expect(d().WaitWindow(plat::IDD_FRAME_STATUS));
    EXPECT_NE(std::string(d().Text(plat::IDC_FRAME_STATUS_TEXT)).find("\"later\""), std::string::npos);
    // The host becomes reachable; Retry reaches it without the host list.
    std::string lab2 = *m_bench->context().config().Ini("OstraPlatform.ini", "Frame", "Host.lab2");
    // Gives "later" the same value as lab2 while the program waits in the status dialog. The retry
    // succeeds only if the entry is looked up again.
    ASSERT_TRUE(plat::WritePrivateProfileString("Frame", "Host.later", lab2.c_str(), "OstraPlatform.ini"));
    Expect(d().Click(IDRETRY));
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_EQ(m_seen.runs, 1);
    EXPECT_GT(m_seen.activeSession, 0);
}

TEST_F(Startup, StatusDialogAnswers) {
    struct Case {
        int answer;
        int mainDialogRuns;
        bool hostListAgain;
    };
    const Case cases[] = {
        {IDABORT, 1, false},   // go on without a session
        {IDCANCEL, 0, false},  // end
        {IDYES, 0, true},      // another host: the host list, then cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Without this the runs would add up: after the IDABORT case, the IDCANCEL case would see
        // 1 where it expects 0.
        m_seen = SeenDialog{};
        Boot(kLocalRefuses, {});
        Expect(d().WaitWindow(plat::IDD_FRAME_HOST_SELECT));
        // Index 2 is "closed", whose refusal leads to the status dialog.
        Expect(d().Select(plat::IDC_FRAME_HOST_LIST, 2));
        Expect(d().Click(IDOK));
        Expect(d().WaitWindow(plat::IDD_FRAME_STATUS));
        Expect(d().Click(c.answer));
        // The program waits in the reopened host list, so it has to be cancelled before ExitCode
        // can return.
        if (c.hostListAgain) {
            Expect(d().WaitWindow(plat::IDD_FRAME_HOST_SELECT));
            Expect(d().Click(IDCANCEL));
        }
        EXPECT_EQ(ExitCode(), 0);
        EXPECT_EQ(m_seen.runs, c.mainDialogRuns);
        // Without a main dialog run the field still holds -1, so it is checked just for the case
        // that goes on.
        if (c.mainDialogRuns) {
            EXPECT_EQ(m_seen.activeSession, 0);
        }
    }
}

TEST_F(Startup, CommandLineReachesTheMainDialog) {
    struct Case {
        std::vector<std::string> args;
        UserType userType;
        std::vector<int> flags;
        std::vector<int> checked;  // procedure entries set; empty: CheckProcedures not called
    };
    const std::vector<int> none(10, 0);
    // Together the cases show that a word counts with "/", "-" or no prefix and in any letter
    // case, but not when cut short: "Manufacture" leaves UserCustomer. Of two user types the later
    // one wins, unknown words are passed over, and a repeated word has the effect of one.
    const Case cases[] = {
        {{}, UserCustomer, none, {}},
        {{"/manufacturing"}, UserManufacturing, none, {}},
        {{"-MANUFACTURING"}, UserManufacturing, none, {}},
        {{"Manufacturing"}, UserManufacturing, none, {}},
        {{"Manufacture"}, UserCustomer, none, {}},
        {{"ProbeVendor", "Manufacturing"}, UserManufacturing, none, {}},
        {{"Manufacturing", "ProbeVendor"}, UserProbeVendor, none, {}},
        {{"Deskew"}, UserCustomer, none, {Deskew}},
        {{"/deskew", "-SetupAndHold", "nonsense", "Deskew"}, UserCustomer, none, {Deskew, SetupAndHold}},
        {{"characterization", "/ActivityMonitor", "-NoWarmupCheck", "FastDGOAdjust", "AutoVerify",
          "AutoCalibrate", "AutoCertify", "NoWait", "NoDMMWarn", "Concise"},
         UserCustomer,
         std::vector<int>(10, 1),
         {}},
        {{"AutoCalibrate", "concise", "Concise"}, UserCustomer, {0, 0, 0, 0, 0, 1, 0, 0, 0, 1}, {}},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& arg : c.args)
            trace += arg + " ";
        SCOPED_TRACE(trace);
        m_seen = SeenDialog{};
        Boot("", c.args);
        EXPECT_EQ(ExitCode(), 0);
        // Stops here when the dialog did not run, since the comparisons below would only look at
        // default values.
        ASSERT_EQ(m_seen.runs, 1);
        EXPECT_EQ(m_seen.userType, c.userType);
        EXPECT_EQ(m_seen.flags, c.flags);
        EXPECT_EQ(m_seen.checksGiven, !c.checked.empty());
        if (!c.checked.empty()) {
            // Builds the full array from the listed entries: {Deskew, SetupAndHold} becomes
            // kNumProcTypes zeros with a 1 at those two indices. A stray extra check therefore
            // fails too.
            std::vector<int> expected(kNumProcTypes, 0);
            for (int proc : c.checked)
                expected[static_cast<size_t>(proc)] = 1;
            EXPECT_EQ(m_seen.checks, expected);
        }
    }
}

TEST_F(Startup, MainDialogRunsUntilClosed) {
    // Passing true runs the real dialog, which then waits until the test clicks it closed.
    Boot("", {"Manufacturing"}, true);
    Expect(d().WaitWindow(ostra::IDD_OSTRACAL_DIALOG));
    EXPECT_EQ(d().Caption(d().FindWindowByTemplate(ostra::IDD_OSTRACAL_DIALOG)), "OSTRACAL");
    Expect(d().Click(IDOK));
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_EQ(OstraFrameGetActiveSession(), 0);
}

TEST_F(Startup, AnEmptyOrAbsentSystemDirectoryIsSaidAndTheProgramGoesOnWhereItStarted) {
    // The second message ends the path with a slash that the registry value lacks, so the text
    // expected is not simply the input.
    struct Case {
        const char* systemPath;
        const char* said;
    } cases[] = {
        {"", "OSTRACAL: no system directory"},
        {"/nonexistent/ostracal-system",
         "OSTRACAL: the system directory /nonexistent/ostracal-system/ cannot be entered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.systemPath);
        // Capturing starts before the boot and ends after the exit, so the message is caught
        // whenever the run writes it.
        testing::internal::CaptureStderr();
        Boot("", {}, false, c.systemPath);
        const int code = ExitCode();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(m_seen.currentDirectory, m_startDirectory);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // The line end is part of the search, so a longer path that merely begins with the start
        // directory does not match.
        EXPECT_NE(said.find("; working in " + m_startDirectory + "\n"), std::string::npos) << said;
    }
}

TEST_F(Startup, MissingSystemPathIsShownAndTheProgramGoesOn) {
    // Here the bench is told to provide no system path, unlike the empty value above, and the
    // program answers with a message box.
    Boot("[bench]\nsystem_path = no\n", {});
    plat::scripted::BoxInfo box;
    Expect(d().WaitBox(&box));
    // The box holds up the start-up until it is answered, so this must come before ExitCode.
    Expect(d().AnswerBox(IDOK));
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_EQ(m_seen.runs, 1);
    EXPECT_EQ(m_seen.currentDirectory, m_startDirectory);
}

}  // namespace
