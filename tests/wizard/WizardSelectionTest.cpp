// The procedure selection page and the finish page through the scripted display, against the
// bench: which procedures a table of (user, mode, module kind, fixture board, probe) cases shows
// and enables, with the texts, the looping controls and the probe list; the layout; the click
// rules and their messages; the loop count's range; the bench instruments the chosen procedures
// need; the pages built for a selection. The finish page: its text, Save As with the suggested
// name kept a plain file name, appending, the edited operator name, the question when leaving
// unsaved, a file that cannot be opened, and the unattended save to PvaSave.txt; beside each save
// the run's records and the history, their failures said; Report... and its certificate.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "fixture/CKalder.h"
#include "module/CAcqModuleArray.h"
#include "platform/ui/CFileDialog.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui_scripted/Driver.h"
#include "resources/dialogs/WizardFinishPage.h"
#include "resources/dialogs/WizardPageTemplates.h"
#include "resources/dialogs/WizardProcsPage.h"
#include "results/SqliteResultsStore.h"
#include "tests/harness/WizardProgram.h"
#include "tests/support/ScopedBench.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "wizard/CWizBasePage.h"
#include "wizard/CWizData.h"
#include "wizard/CWizFinishPage.h"
#include "wizard/CWizInstructionPage.h"
#include "wizard/CWizProcsPage.h"
#include "wizard/CWizSheet.h"

namespace {

using plat::WizardButton;
using plat::scripted::BoxInfo;
using plat::scripted::Driver;
using Procs = std::vector<ProcType>;

// Time limit in milliseconds handed to the Driver that Start makes; the waits in this fixture set
// no limit of their own.
constexpr DWORD kStepLimitMs = 30000;

// Builds one module section of the scenario text. The identity is a comma-separated string of
// maker, model, serial number and firmware, and the tests meet its parts again: B030117 from
// module 0 is the serial number BlockPattern expects in a saved file.
std::string Module(int index, int slot, const char* code, const std::string& identity, const char* weld,
                   int width) {
    // The section ends with a line break, so the results of several calls can be joined directly
    // and the next section header starts on a line of its own.
    return "[module." + std::to_string(index) + "]\nslot = " + std::to_string(slot) +
           "\nmodel_code = " + code + "\nidentity = " + identity + "\nweld = " + weld +
           "\nwidth = " + std::to_string(width) + "\n";
}

// A merged set of three OstraM230 in slots 3, 5 and 7, an OstraM120 in slot 9, two welded Tarn
// modules in slots 11 and 13, a B52 in slot 15, a Tarn module on its own in slot 17, and a fixture
// board of the given model; the multimeter and the oscilloscope on the GPIB bus.
std::string BenchScenario(int fixtureModel, const std::string& more = "") {
    // The welds must agree along a merged set: the leftmost module says right, the middle one
    // both, the last one left. Slots 3, 5 and 7 form one set that way and slots 11 and 13 another,
    // while "none" leaves a module on its own. The text in more comes last, so a test can add
    // fault or bus sections without touching the rest.
    return "[frame.0]\n" + Module(0, 3, "0x5A1", "Vantrel,OstraM230,B030117,FVER:5.6.14", "right", 136) +
           Module(1, 5, "0x5A1", "Vantrel,OstraM230,B050002,FVER:5.6.14", "both", 136) +
           Module(2, 7, "0x5A1", "Vantrel,OstraM230,B070003,FVER:5.6.14", "left", 136) +
           Module(3, 9, "0x581", "Vantrel,OstraM120,D090004,FVER:3.2.1", "none", 68) +
           Module(4, 11, "0x5AA", "Vantrel,Tarn-A,C110005,FVER:5.7.0", "right", 68) +
           Module(5, 13, "0x5AA", "Vantrel,Tarn-A,C130006,FVER:5.7.0", "left", 68) +
           Module(6, 15, "0x2C1", "Vantrel,OstraB52,B520007,FVER:2.1.0", "none", 68) +
           Module(7, 17, "0x5AA", "Vantrel,Tarn-A,C170008,FVER:5.7.0", "none", 68) +
           "[fixture]\ncom = 1\nmodel = " + std::to_string(fixtureModel) +
           "\n[ostracal.Kalder]\nMonitorSleep = 10\n[ostracal.COMPort]\nPortNumber = 1\n"
           "[dmm]\naddress = 22\n[scope]\naddress = 1\n" +
           more;
}

// Each value is the index of a module section in BenchScenario, because RunWizard passes it
// straight to GetAt. A module added to the scenario must take the same place here. NoModule stands
// last, outside the indexes, and becomes a null module pointer.
enum ModuleAt {
    M2xxSlot3,
    M2xxSlot5,
    M2xxSlot7,
    M1xSlot9,
    TarnSlot11,
    TarnSlot13,
    B5xSlot15,
    TarnSlot17,
    NoModule
};

// One wizard run: the settings of its wizard data, and whether it is the selection page's wizard
// or a finish page alone over results prepared by the test.
struct RunCase {
    // The defaults describe a plain Verification run on the first module. Case sets the five
    // settings that vary most, and tests change the remaining fields on the returned copy.
    ModuleAt module = M2xxSlot3;
    OperMode mode = ModeVerification;
    UserType user = UserManufacturing;
    ProbeType probe = QX_21;
    // The procedures selected before the page opens. The page's own rules may hide, disable or
    // deselect some of them, so this is the input of a case and not what the page ends up showing.
    Procs procs;
    bool fixtureIdentified = true;  // false: the board is not identified (KalderTypeNone)
    int characterize = 0;
    // Sets both AutoAdvance and NoWait in the wizard data, so a value of 1 gives a run that moves
    // on without a user.
    int autoAdvance = 0;
    int noDmmWarn = 0;
    bool finishOnly = false;
    // Called after the other settings are applied and before the pages are made, so it can fill in
    // results or override a setting. It may stay empty.
    std::function<void(CWizData&)> prepare;
};

// What a run left behind.
struct RunOutcome {
    // What DoModal returned; a wizard left through Finish gives ID_WIZFINISH.
    INT_PTR result = 0;
    // Counts the page the sheet started with as well, so a selection page followed directly by the
    // finish page gives 2.
    int pages = 0;
    std::vector<std::pair<int, int>> steps;  // (set-up, section) of each instruction page built
    bool endsWithFinishPage = false;
    // The looping settings and the probe are read back from the wizard data after the sheet has
    // closed, so they show what the page stored even when the wizard was cancelled.
    LoopType looping = LoopSingleShot;
    int loopLimit = 0;
    ProbeType probe = QX_21;
    std::string byName;
};

// Takes the procedures by value and moves them in, so a table can pass a braced list directly.
RunCase Case(ModuleAt module, OperMode mode, UserType user, ProbeType probe, Procs procs) {
    RunCase c;
    c.module = module;
    c.mode = mode;
    c.user = user;
    c.probe = probe;
    c.procs = std::move(procs);
    return c;
}

// Start launches a program that runs the cases in order, one modal wizard after another, while the
// test body drives the display from outside. A test must therefore meet the sheets in the order of
// its cases and close each one before waiting for the next. The outcomes are complete once WaitEnd
// has seen the program exit, so tests read them after it.
class WizardSelectionTest : public testsupport::TestDirectoryTest {
protected:
    void TearDown() override {
        // The driver goes before the bench, because the program it runs works with the bench's
        // instruments and directories.
        m_driver.reset();
        m_bench.reset();
        // The period is static and would carry over into the next test, so the value set by the
        // unattended test is cleared here for every test.
        CWizBasePage::SetAAPeriodForTests(0);
        TestDirectoryTest::TearDown();
    }

    // A failed assertion in here returns from this function alone. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE so that the test stops too, instead of going on with a null driver.
    void Start(std::vector<RunCase> cases, const std::string& scenario) {
        m_cases = std::move(cases);
        // Sized before the program starts, because RunWizards writes each outcome by the index of
        // its case.
        m_outcomes.assign(m_cases.size(), RunOutcome{});
        // The bench has to be up before the driver starts the program, which looks for its modules
        // and fixture board as it runs.
        m_bench = std::make_unique<testsupport::ScopedBench>(scenario);
        ASSERT_TRUE(m_bench->Started());
        m_driver = std::make_unique<Driver>(kStepLimitMs);
        auto started = m_driver->Start([this](int, char**) { return RunWizards(); });
        ASSERT_TRUE(started) << started.error();
    }

    // Runs in the driven program, not in the test body. The cases share one module array and one
    // fixture object, so a case must not count on finding them untouched by those before it.
    int RunWizards() {
        return harness::RunWizardProgram([this](harness::WizardProgramContext& program) {
            // Takes the place of the program's fixture object in cases that ask for an
            // unidentified board. The bench's own board stays connected, so one scenario can serve
            // both kinds of case.
            CKalder unidentified(FALSE);
            for (size_t i = 0; i < m_cases.size(); ++i) {
                const RunCase& c = m_cases[i];
                RunWizard(program.modules, c.fixtureIdentified ? program.fixture : unidentified, c,
                          m_outcomes[i]);
            }
            return 0;
        });
    }

    // As the main dialog runs the wizard: the selection page alone, which builds the rest.
    static void RunWizard(CAcqModuleArray& modules, CKalder& fixture, const RunCase& c, RunOutcome& outcome) {
        // The module and the fixture are passed as pointers to objects owned by the running
        // program; the wizard data is local to this run and starts afresh for the next case.
        CWizData data(c.module == NoModule ? nullptr : modules.GetAt(c.module), &modules, &fixture, nullptr);
        data.Mode(c.mode);
        data.User(c.user);
        data.ProbeFlavor(c.probe);
        data.Characterize(c.characterize);
        // Clears every procedure first, so that the selection is exactly the case's list and does
        // not depend on what new wizard data selects by itself.
        for (int proc = 0; proc < kNumProcTypes; ++proc)
            data.SelectProcedure(proc, 0);
        for (ProcType proc : c.procs)
            data.SelectProcedure(proc, 1);
        data.AutoAdvance(c.autoAdvance);
        data.NoWait(c.autoAdvance);
        data.NoDMMWarn(c.noDmmWarn);
        // An empty std::function tests as false, so a case without preparation skips this.
        if (c.prepare)
            c.prepare(data);

        CWizSheet sheet(nullptr, c.mode, c.user);
        CWizProcsPage procs(&data);
        CWizFinishPage finish(&data);
        // Both pages are constructed, but one of them is added. The cast gives the two branches of
        // the conditional a common type, since pointers to two different page classes would not
        // compile there.
        sheet.AddPage(c.finishOnly ? static_cast<CPropertyPage*>(&finish) : &procs);
        sheet.SetWizardMode();
        outcome.result = sheet.DoModal();
        outcome.pages = sheet.GetPageCount();
        // Page 0 is the page the run began with, so the search starts at 1. The cast picks out the
        // instruction pages and passes over the procedure pages between them; this is why steps
        // can hold 5 entries when pages is 12.
        for (int i = 1; i < sheet.GetPageCount(); ++i) {
            if (auto* page = dynamic_cast<CWizInstructionPage*>(sheet.GetPage(i)))
                outcome.steps.emplace_back(page->Setup(), page->Section());
        }
        // The pointer converts to bool: true when the last page is a finish page. With a finish
        // page alone, the last page is also page 0.
        outcome.endsWithFinishPage = dynamic_cast<CWizFinishPage*>(sheet.GetPage(sheet.GetPageCount() - 1));
        outcome.looping = data.Looping();
        outcome.loopLimit = data.LoopLimit();
        outcome.probe = data.ProbeFlavor();
        outcome.byName = data.ByName().GetString();
        // The outcome must be complete by now, since this call deletes the pages that were built
        // after the selection page. Page 0 is a local object destroyed before the sheet, as locals
        // go in reverse order, so it is taken out of the sheet first and no pointer to it is left
        // behind.
        procs.DeleteLaterPages();
        sheet.RemovePage(0);
    }

    // Valid once Start has succeeded; before that there is no driver to refer to.
    Driver& D() { return *m_driver; }
    // The history database of finished runs in the bench's save directory.
    std::string HistoryPath() const { return m_bench->dir() + "/results/ostracal-results.sqlite"; }

    // Returns the window's id and so cannot use the ASSERT macros, which need a void function. A
    // sheet that does not appear is recorded as a failure and gives 0. Waiting for idle lets the
    // page finish its first layout before a test reads controls from it.
    plat::WindowId WaitSheet(const char* caption) {
        plat::WindowId sheet = 0;
        auto shown = D().WaitWindow(caption, &sheet);
        EXPECT_TRUE(shown) << shown.error();
        if (shown) {
            EXPECT_TRUE(D().WaitIdle());
        }
        return sheet;
    }
    void Press(WizardButton button) {
        auto pressed = D().Wizard(button);
        ASSERT_TRUE(pressed) << pressed.error();
    }
    void WaitGone(plat::WindowId sheet) {
        auto gone = D().WaitWindowGone(sheet);
        ASSERT_TRUE(gone) << gone.error();
    }
    // The selection page cancels without a question.
    void CancelSelection(plat::WindowId sheet) {
        // Waiting for the window to go matters because the next case may have the same caption,
        // and WaitSheet could otherwise find the sheet that is still closing.
        Press(WizardButton::Cancel);
        WaitGone(sheet);
    }
    // Later pages ask first.
    void CancelLater(plat::WindowId sheet) {
        Press(WizardButton::Cancel);
        ASSERT_TRUE(D().WaitBox(nullptr, "Are you sure you want to cancel?"));
        ASSERT_TRUE(D().AnswerBox(IDYES));
        WaitGone(sheet);
    }
    // Waits for a box with this text and answers it.
    void Answer(const char* containing, int answer, BoxInfo* info = nullptr) {
        // The box is copied out before it is answered, so the caller can still check its text,
        // icon and buttons when it is gone. The closing wait for idle lets the page react to the
        // answer before the test looks at it.
        BoxInfo box;
        auto asked = D().WaitBox(&box, containing);
        ASSERT_TRUE(asked) << asked.error();
        if (info)
            *info = box;
        ASSERT_TRUE(D().AnswerBox(answer));
        ASSERT_TRUE(D().WaitIdle());
    }
    // Returns after the last case's wizard has closed, because the program ends when RunWizards
    // has gone through its list. The code starts at -1, so an exit that reports nothing does not
    // pass as 0.
    void WaitEnd() {
        int code = -1;
        auto exited = D().WaitExit(&code);
        ASSERT_TRUE(exited) << exited.error();
        EXPECT_EQ(code, 0);
    }
    std::string Title() { return D().Text(ostra::IDC_WIZ_TITLE).GetString(); }
    // Gives the sheet's caption, which also begins the page titles. A mode that is neither
    // Adjustment nor Certification counts as Verification.
    static const char* ModeCaption(OperMode mode) {
        return mode == ModeAdjustment      ? "Adjustment"
               : mode == ModeCertification ? "Certification"
                                           : "Verification";
    }
    // The procedures whose boxes are visible, or visible and enabled.
    Procs Visible() {
        // The boxes are asked for in ProcType order, so the result is ascending and the expected
        // lists must be written in that order too. The comparison is of whole vectors, and the
        // same procedures in another order would fail.
        Procs procs;
        for (int proc = 0; proc < kNumProcTypes; ++proc) {
            if (D().IsVisible(ostra::kProcedureCheckBoxIds[proc]))
                procs.push_back(static_cast<ProcType>(proc));
        }
        return procs;
    }
    Procs Enabled() {
        Procs procs;
        // Starts from the visible boxes, so a box that is enabled but hidden is left out. An
        // expected enabled list is therefore a subset of the shown one.
        for (ProcType proc : Visible()) {
            if (D().IsEnabled(ostra::kProcedureCheckBoxIds[proc]))
                procs.push_back(proc);
        }
        return procs;
    }
    std::vector<int> VisibleHeadings() {
        std::vector<int> setups;
        // The heading ids are indexed by set-up, and the result is ascending like the one from
        // Visible.
        for (int setup = 0; setup < 8; ++setup) {
            if (D().IsVisible(ostra::kGroupHeadingIds[setup]))
                setups.push_back(setup);
        }
        return setups;
    }
    // Control rectangles are measured from the page's corner: the layout test compares a bottom
    // edge directly with the height of the page.
    CRect Rect(int id) {
        plat::WindowState state;
        EXPECT_TRUE(D().State(id, state));
        return state.rect;
    }

    // Read by the running program through a reference while a wizard is open, so it must not be
    // changed between Start and WaitEnd.
    std::vector<RunCase> m_cases;
    std::vector<RunOutcome> m_outcomes;
    // Declared before the driver, so that plain destruction would also take the driver down first.
    std::unique_ptr<testsupport::ScopedBench> m_bench;
    std::unique_ptr<Driver> m_driver;
};

// One selection page as it first shows.
struct RuleCase {
    // Names the case in failure messages, since many cases run within one test.
    const char* name;
    RunCase run;
    // The lists from here to headings are compared in order and must be ascending by their enum
    // values.
    Procs shown;
    Procs enabled;
    std::vector<int> headings;
    bool looping;
    // The number of entries when the list is visible. It also decides the expected height of the
    // list.
    int listEntries;     // -1: the list is hidden
    int shownText;       // the explanatory text shown, 0 for none
    // A case that leaves this out expects no visible box to be checked. A procedure selected at
    // the start but hidden by the rules does not belong here.
    Procs checked = {};  // selected boxes that are shown
};

// Takes and returns a copy, so it can be wrapped around Case inside a table.
RunCase Unidentified(RunCase c) {
    c.fixtureIdentified = false;
    return c;
}

RunCase Characterizing(RunCase c) {
    c.characterize = 1;
    return c;
}

// The cases are grouped by the model of the fixture board, because the board is part of the bench
// scenario and the cases of one group share one bench. As an example, customer_tarn_adjustment
// starts with Deskew and SetupAndHold selected; Adjustment does not show SetupAndHold, so Deskew
// alone is expected to be checked.
const std::vector<std::pair<int, std::vector<RuleCase>>>& RuleCases() {
    // Built on the first call and kept, so the reference returned stays valid for the loops over
    // it.
    static const std::vector<std::pair<int, std::vector<RuleCase>>> cases = {
        {2,
         {
             {"no_module",
              Case(NoModule, ModeAdjustment, UserManufacturing, QX_21, {ProbeGainAndOffset}),
              {ProbeGainAndOffset},
              {ProbeGainAndOffset},
              {SetupProbePIC},
              true,
              9,
              0,
              {ProbeGainAndOffset}},
             {"customer_tarn_adjustment",
              Unidentified(Case(TarnSlot11, ModeAdjustment, UserCustomer, QX_31, {Deskew, SetupAndHold})),
              {Deskew, MergeDeskew, RestoreDefaults},
              {Deskew, MergeDeskew, RestoreDefaults},
              {SetupModuleProbeTiming, SetupMergedDeskew, SetupRestoreDefaults},
              false,
              -1,
              ostra::IDC_TEXT_TARN_ADJUSTMENT,
              {Deskew}},
             {"customer_tarn_verification",
              Unidentified(Case(TarnSlot11, ModeVerification, UserCustomer, QX_31, {Deskew, SetupAndHold})),
              {SetupAndHold},
              {SetupAndHold},
              {SetupSetupHold},
              false,
              -1,
              ostra::IDC_TEXT_TARN_VERIFICATION,
              {SetupAndHold}},
             // The QX-21 rule leaves out setup and hold: deselected and disabled.
             {"m2xx_verification",
              Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_21,
                   {PulseWidth, Timebase, SetupAndHold}),
              {InputResistance, DigitalGainAndOffset, AnalogGainAndOffset, ProbeGainAndOffset, Thresholds,
               AnalogDCLevels, PulseWidth, Timebase, AnalogMux, SetupAndHold},
              {InputResistance, DigitalGainAndOffset, AnalogGainAndOffset, ProbeGainAndOffset, Thresholds,
               AnalogDCLevels, PulseWidth, Timebase, AnalogMux},
              {SetupProbePIC, SetupModuleMIC, SetupModuleProbeGO, SetupModuleProbeTiming, SetupSetupHold},
              true,
              9,
              0,
              {PulseWidth, Timebase}},
             {"m2xx_verification_cable_head",
              Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_41HCD, {Timebase, InputResistance}),
              {InputResistance, DigitalGainAndOffset, AnalogGainAndOffset, ProbeGainAndOffset, Thresholds,
               AnalogDCLevels, PulseWidth, Timebase, AnalogMux, SetupAndHold},
              {InputResistance, DigitalGainAndOffset, AnalogGainAndOffset, ProbeGainAndOffset},
              {SetupProbePIC, SetupModuleMIC, SetupModuleProbeGO, SetupModuleProbeTiming, SetupSetupHold},
              true,
              9,
              0,
              {InputResistance}},
             {"tarn_characterization",
              Characterizing(Case(TarnSlot11, ModeVerification, UserManufacturing, QX_21, {})),
              {InputResistance, DigitalGainAndOffsetCharacterization, AnalogGainAndOffsetCharacterization,
               DigitalGainAndOffset, AnalogGainAndOffset, ProbeGainAndOffset, Thresholds, AnalogDCLevels,
               ThreshCharacterization, AnalogCharacterization, PulseWidth, Timebase, AnalogMux, SetupAndHold},
              {InputResistance, DigitalGainAndOffsetCharacterization, AnalogGainAndOffsetCharacterization,
               DigitalGainAndOffset, AnalogGainAndOffset, ProbeGainAndOffset, Thresholds, AnalogDCLevels,
               ThreshCharacterization, AnalogCharacterization},
              {SetupProbePIC, SetupModuleMIC, SetupModuleProbeGO, SetupModuleProbeTiming, SetupSetupHold},
              true,
              11,
              0},
             {"tarn_adjustment_deskew_fixture",
              Case(TarnSlot11, ModeAdjustment, UserManufacturing, MFG_DESKEW_FIXT,
                   {Deskew, ProbeGainAndOffset}),
              {InputResistance, DigitalGainAndOffset, AnalogGainAndOffset, ProbeGainAndOffset, Deskew,
               MergeDeskew, RestoreDefaults},
              {InputResistance, DigitalGainAndOffset, AnalogGainAndOffset, Deskew, MergeDeskew,
               RestoreDefaults},
              {SetupProbePIC, SetupModuleMIC, SetupModuleProbeTiming, SetupMergedDeskew,
               SetupRestoreDefaults},
              true,
              11,
              0,
              {Deskew}},
             // A Tarn module on its own has no merged set to deskew.
             {"lone_tarn",
              Case(TarnSlot17, ModeAdjustment, UserManufacturing, MFG_DESKEW_FIXT, {MergeDeskew}),
              {InputResistance, DigitalGainAndOffset, AnalogGainAndOffset, ProbeGainAndOffset, Deskew,
               MergeDeskew, RestoreDefaults},
              {InputResistance, DigitalGainAndOffset, AnalogGainAndOffset, Deskew, RestoreDefaults},
              {SetupProbePIC, SetupModuleMIC, SetupModuleProbeTiming, SetupMergedDeskew,
               SetupRestoreDefaults},
              true,
              11,
              0},
             {"probe_vendor_without_module",
              Case(NoModule, ModeVerification, UserProbeVendor, QX_31, {ProbeGainAndOffset}),
              {ProbeGainAndOffset},
              {ProbeGainAndOffset},
              {SetupProbePIC},
              false,
              9,
              ostra::IDC_TEXT_PROBE_VENDOR,
              {ProbeGainAndOffset}},
             {"m2xx_adjustment",
              Case(M2xxSlot3, ModeAdjustment, UserManufacturing, QX_21, {Deskew}),
              {InputResistance, DigitalGainAndOffset, AnalogGainAndOffset, ProbeGainAndOffset, Deskew},
              {InputResistance, DigitalGainAndOffset, AnalogGainAndOffset, ProbeGainAndOffset, Deskew},
              {SetupProbePIC, SetupModuleMIC, SetupModuleProbeTiming},
              true,
              9,
              0,
              {Deskew}},
         }},
        {1,
         {
             // Deskew keeps its selection on a B5x analyzer, but is not the user's choice.
             {"b5x_adjustment",
              Case(B5xSlot15, ModeAdjustment, UserManufacturing, QX_12, {Deskew}),
              {Deskew},
              {},
              {SetupModuleProbeTiming},
              true,
              2,
              0,
              {Deskew}},
         }},
        {3,
         {
             {"m1x_certification",
              Case(M1xSlot9, ModeCertification, UserManufacturing, QX_41, {CertifyThresholds}),
              {CertifyThresholds},
              {},
              {SetupCertification},
              true,
              8,
              0,
              {CertifyThresholds}},
             {"tarn_many_probe_types",
              Case(TarnSlot11, ModeAdjustment, UserManufacturing, QX_43, {Deskew, InputResistance}),
              {InputResistance, DigitalGainAndOffset, AnalogGainAndOffset, ProbeGainAndOffset, Deskew,
               MergeDeskew, RestoreDefaults},
              {InputResistance, DigitalGainAndOffset, AnalogGainAndOffset, ProbeGainAndOffset,
               RestoreDefaults},
              {SetupProbePIC, SetupModuleMIC, SetupModuleProbeTiming, SetupMergedDeskew,
               SetupRestoreDefaults},
              true,
              15,
              0,
              {InputResistance}},
         }},
    };
    return cases;
}

// Checks each page as it first opens, without a click, and then cancels it. The cases of a group
// run in one program, so the loop over the cases and the program's own loop must keep in step.
TEST_F(WizardSelectionTest, ShownAndEnabledProceduresFollowTheRules) {
    for (const auto& [fixtureModel, cases] : RuleCases()) {
        std::vector<RunCase> runs;
        for (const RuleCase& c : cases)
            runs.push_back(c.run);
        // A new bench and program for each group, since the fixture board cannot be changed in a
        // running scenario.
        ASSERT_NO_FATAL_FAILURE(Start(runs, BenchScenario(fixtureModel)));
        for (const RuleCase& c : cases) {
            SCOPED_TRACE(c.name);
            plat::WindowId sheet = WaitSheet(ModeCaption(c.run.mode));
            EXPECT_EQ(Title(), std::string(ModeCaption(c.run.mode)) + " Procedures");
            EXPECT_EQ(Visible(), c.shown);
            EXPECT_EQ(Enabled(), c.enabled);
            EXPECT_EQ(VisibleHeadings(), c.headings);
            Procs checked;
            // Walks the visible boxes only, to match what RuleCase::checked promises. Disabled
            // boxes count: with a B5x module, Deskew is checked although the user cannot change
            // it.
            for (ProcType proc : Visible()) {
                if (D().CheckState(ostra::kProcedureCheckBoxIds[proc]))
                    checked.push_back(proc);
            }
            EXPECT_EQ(checked, c.checked);
            // The looping controls show or hide together, so one flag covers the group.
            for (int id : {ostra::IDC_LOOPING_GROUP, ostra::IDC_LOOP_SINGLE_SHOT, ostra::IDC_LOOP_CONTINUOUS,
                           ostra::IDC_LOOP_COUNT})
                EXPECT_EQ(D().IsVisible(id), c.looping) << id;
            EXPECT_EQ(D().IsVisible(ostra::IDC_PROBE_LIST), c.listEntries >= 0);
            EXPECT_EQ(D().IsVisible(ostra::IDC_PROBE_LIST_LABEL), c.listEntries >= 0);
            if (c.listEntries >= 0) {
                EXPECT_EQ(static_cast<int>(D().Items(ostra::IDC_PROBE_LIST).size()), c.listEntries);
                plat::WindowState list;
                ASSERT_TRUE(D().State(ostra::IDC_PROBE_LIST, list));
                // The list grows with its entries up to 13 rows and then scrolls; the 5 is a fixed
                // addition to the height. With rows 16 high, 9 entries give 149, while 15 entries
                // are held at 13 rows and give 213.
                EXPECT_EQ(list.rect.Height(), list.itemHeight * std::min(c.listEntries, 13) + 5);
            }
            // At most one of the texts may be visible. A shownText of 0 equals none of their ids,
            // so then the three must be hidden.
            for (int text : {ostra::IDC_TEXT_TARN_ADJUSTMENT, ostra::IDC_TEXT_TARN_VERIFICATION,
                             ostra::IDC_TEXT_PROBE_VENDOR})
                EXPECT_EQ(D().IsVisible(text), text == c.shownText) << text;
            // Next stays available even when nothing is checked or no box is enabled; an empty
            // selection leads straight to the finish page. There is no page to go back to.
            EXPECT_TRUE(D().IsVisible(ID_WIZNEXT));
            EXPECT_TRUE(D().IsEnabled(ID_WIZNEXT));
            EXPECT_FALSE(D().IsEnabled(ID_WIZBACK));
            CancelSelection(sheet);
        }
        WaitEnd();
        // A customer works with the customer's deskew fixture.
        for (size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].run.user == UserCustomer) {
                // The customer cases begin with QX_31, so this value shows that the page itself
                // replaced the probe and stored it in the wizard data, even though it was
                // cancelled.
                EXPECT_EQ(m_outcomes[i].probe, CUST_DESKEW_FIXT) << cases[i].name;
            }
        }
        // Start creates the new bench before the new driver, which would replace the old bench
        // under the old driver. Resetting here keeps the order driver first, then bench.
        m_driver.reset();
        m_bench.reset();
    }
}

// Uses the characterization case on a Tarn module because it shows 14 boxes in five groups, the
// longest page in the table of cases, while other groups stay hidden and must leave no gap.
TEST_F(WizardSelectionTest, HeadingsAndBoxesStandOneStepApartAndEmptyGroupsTakeNoRoom) {
    ASSERT_NO_FATAL_FAILURE(
        Start({Characterizing(Case(TarnSlot11, ModeVerification, UserManufacturing, QX_21, {}))},
              BenchScenario(2)));
    plat::WindowId sheet = WaitSheet("Verification");
    // Two hidden controls in the page's template act as markers: the first gives the left edge and
    // top of the headings, the second the indent of the boxes, and the distance between their tops
    // is one step.
    const CRect pos1 = Rect(ostra::IDC_POS1);
    const CRect pos2 = Rect(ostra::IDC_POS2);
    const int step = pos2.top - pos1.top;
    ASSERT_GT(step, 0);
    EXPECT_FALSE(D().IsVisible(ostra::IDC_POS1));
    // Probe+PIC: heading, one box; Module+MIC three steps below; Certification is hidden.
    const struct {
        int id;
        int left;
        int line;
    } expected[] = {
        {ostra::kGroupHeadingIds[SetupProbePIC], pos1.left, 0},
        {ostra::kProcedureCheckBoxIds[ProbeGainAndOffset], pos2.left, 1},
        {ostra::kGroupHeadingIds[SetupModuleMIC], pos1.left, 3},
        {ostra::kProcedureCheckBoxIds[InputResistance], pos2.left, 4},
        {ostra::kProcedureCheckBoxIds[AnalogGainAndOffset], pos2.left, 8},
        {ostra::kGroupHeadingIds[SetupModuleProbeGO], pos1.left, 10},
        {ostra::kProcedureCheckBoxIds[AnalogCharacterization], pos2.left, 14},
        {ostra::kGroupHeadingIds[SetupModuleProbeTiming], pos1.left, 16},
        {ostra::kProcedureCheckBoxIds[PulseWidth], pos2.left, 17},
        {ostra::kProcedureCheckBoxIds[AnalogMux], pos2.left, 19},
        {ostra::kGroupHeadingIds[SetupSetupHold], pos1.left, 21},
        {ostra::kProcedureCheckBoxIds[SetupAndHold], pos2.left, 22},
    };
    for (const auto& e : expected) {
        // The positions are computed from the markers and not written as pixels, so moving the
        // markers in the template does not break the test.
        const CRect rect = Rect(e.id);
        EXPECT_EQ(rect.left, e.left) << e.id;
        EXPECT_EQ(rect.top, pos1.top + e.line * step) << e.id;
    }
    // Everything fits on the page.
    plat::WindowState page = D().StateOf(D().FindWindowByTemplate(ostra::IDD_WIZ_PROCS_PAGE));
    // Setup and hold is the lowest box shown in this case, so if it fits, the boxes above it do
    // too.
    EXPECT_LE(Rect(ostra::kProcedureCheckBoxIds[SetupAndHold]).bottom, page.rect.Height());
    CancelSelection(sheet);
    WaitEnd();
}

// Two kinds of clash are resolved differently: between PIC and MIC the box just clicked loses,
// while between Restore Defaults and the deskews the box just clicked wins and the older choices
// are cleared.
TEST_F(WizardSelectionTest, ClickRulesUndoAClashWithAMessage) {
    ASSERT_NO_FATAL_FAILURE(
        Start({Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_21, {ProbeGainAndOffset}),
               Case(TarnSlot11, ModeAdjustment, UserManufacturing, MFG_DESKEW_FIXT, {Deskew, MergeDeskew}),
               Case(TarnSlot11, ModeAdjustment, UserManufacturing, QX_21, {Deskew, InputResistance})},
              BenchScenario(2)));
    const int ir = ostra::kProcedureCheckBoxIds[InputResistance];
    const int pgo = ostra::kProcedureCheckBoxIds[ProbeGainAndOffset];
    plat::WindowId sheet = WaitSheet("Verification");
    // A MIC procedure checked while the PIC procedure is: the MIC box is unchecked again.
    ASSERT_TRUE(D().Click(ir));
    BoxInfo box;
    Answer("PIC and MIC procedures cannot be run together.", IDOK, &box);
    EXPECT_EQ(box.Buttons(), "OK");
    EXPECT_EQ(D().CheckState(ir), 0);
    EXPECT_EQ(D().CheckState(pgo), 1);
    // The PIC procedure checked while a MIC one is: the PIC box is unchecked.
    ASSERT_TRUE(D().Check(pgo, 0));
    ASSERT_TRUE(D().Check(ir, 1));
    ASSERT_TRUE(D().Click(pgo));
    Answer("PIC and MIC procedures cannot be run together.", IDOK);
    EXPECT_EQ(D().CheckState(ir), 1);
    EXPECT_EQ(D().CheckState(pgo), 0);
    CancelSelection(sheet);

    const int deskew = ostra::kProcedureCheckBoxIds[Deskew];
    const int merged = ostra::kProcedureCheckBoxIds[MergeDeskew];
    const int restore = ostra::kProcedureCheckBoxIds[RestoreDefaults];
    sheet = WaitSheet("Adjustment");
    // The newer choice stays: restore clears both deskews; a deskew then clears restore.
    ASSERT_TRUE(D().Click(restore));
    Answer("Restore Factory Defaults cannot be run with Deskew nor Merged Deskew.", IDOK);
    EXPECT_EQ(D().CheckState(restore), 1);
    EXPECT_EQ(D().CheckState(deskew), 0);
    EXPECT_EQ(D().CheckState(merged), 0);
    ASSERT_TRUE(D().Click(merged));
    Answer("Restore Factory Defaults cannot be run with Deskew nor Merged Deskew.", IDOK);
    EXPECT_EQ(D().CheckState(restore), 0);
    EXPECT_EQ(D().CheckState(merged), 1);
    // Undoing restore does not bring back the deskew that restore had cleared; the clicked box is
    // the only one checked.
    EXPECT_EQ(D().CheckState(deskew), 0);
    CancelSelection(sheet);

    // Another probe type changes what may be chosen at once.
    sheet = WaitSheet("Adjustment");
    // With the QX_21 probe the deskew box starts out disabled, which makes the change after the
    // selection visible.
    EXPECT_FALSE(D().IsEnabled(deskew));
    const std::vector<CString> probes = D().Items(ostra::IDC_PROBE_LIST);
    // The entry is looked up by name, so the test does not depend on the order of the probe list.
    const auto mfg = std::find(probes.begin(), probes.end(), CString("MFG_DESKEW_FIXT"));
    ASSERT_NE(mfg, probes.end());
    ASSERT_TRUE(D().Select(ostra::IDC_PROBE_LIST, static_cast<int>(mfg - probes.begin())));
    // The rules are applied again as soon as the list's selection changes: the deskew fixture
    // allows Deskew and rules out the probe's gain and offset.
    EXPECT_TRUE(D().IsEnabled(deskew));
    EXPECT_FALSE(D().IsEnabled(pgo));
    EXPECT_TRUE(D().Check(deskew, 1));
    CancelSelection(sheet);
    WaitEnd();
    // The choice in the list goes into the wizard data at once and survives the cancel.
    EXPECT_EQ(m_outcomes[2].probe, MFG_DESKEW_FIXT);
}

TEST_F(WizardSelectionTest, TheLoopCountIsCheckedAndTheLoopingModeKept) {
    ASSERT_NO_FATAL_FAILURE(
        Start({Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_21, {Timebase})}, BenchScenario(2)));
    plat::WindowId sheet = WaitSheet("Verification");
    EXPECT_EQ(D().Text(ostra::IDC_LOOP_COUNT), "1");
    EXPECT_EQ(D().CheckState(ostra::IDC_LOOP_SINGLE_SHOT), 1);
    // The count is checked on Next while this mode is chosen.
    ASSERT_TRUE(D().Check(ostra::IDC_LOOP_FOR_COUNT, 1));
    // One below the lower end of the range, one above the upper end 9999999, and text that is no
    // number. The wording of the messages is left open; what counts is that one appears and the
    // page stays.
    for (const char* wrong : {"0", "10000000", "many"}) {
        ASSERT_TRUE(D().Type(ostra::IDC_LOOP_COUNT, wrong));
        Press(WizardButton::Next);
        ASSERT_TRUE(D().WaitBox(nullptr)) << wrong;
        ASSERT_TRUE(D().AnswerBox(IDOK));
        ASSERT_TRUE(D().WaitIdle());
        EXPECT_EQ(Title(), "Verification Procedures") << wrong;
    }
    ASSERT_TRUE(D().Type(ostra::IDC_LOOP_COUNT, "9999999"));
    Press(WizardButton::Next);
    EXPECT_EQ(Title(), "Verification - Module+Probe Timing C0/C1/C2/C3 Instructions");
    CancelLater(sheet);
    WaitEnd();
    // Next stored the mode and the count, and cancelling on a later page does not take them back.
    EXPECT_EQ(m_outcomes[0].looping, LoopForCount);
    EXPECT_EQ(m_outcomes[0].loopLimit, 9999999);
}

// Counts the pages each selection leads to. An instruction page is followed by the page that
// carries out its procedures, so a step adds two pages.
TEST_F(WizardSelectionTest, NextBuildsAStepPairPerConnectionAndRebuildsOnEachPass) {
    RunCase nothing = Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_21, {});
    ASSERT_NO_FATAL_FAILURE(
        Start({Case(M2xxSlot3, ModeAdjustment, UserManufacturing, QX_21, {Deskew}),
               Case(M2xxSlot3, ModeVerification, UserManufacturing, LNK3X, {ProbeGainAndOffset}), nothing},
              BenchScenario(2)));
    // A module of four sections in Adjustment: a step per section and one that saves.
    plat::WindowId sheet = WaitSheet("Adjustment");
    Press(WizardButton::Next);
    EXPECT_EQ(Title(), "Adjustment - Module+Probe Timing C0/C1/C2/C3 Instructions");
    // Going back and pressing Next again builds the later pages a second time. If the first set
    // were left in the sheet, the page count checked at the end would be higher than 12.
    Press(WizardButton::Back);
    EXPECT_EQ(Title(), "Adjustment Procedures");
    Press(WizardButton::Next);
    CancelLater(sheet);

    sheet = WaitSheet("Verification");
    Press(WizardButton::Next);
    EXPECT_EQ(Title(), "Verification - Probe+PIC Instructions");
    CancelLater(sheet);

    // Nothing chosen: the finish page follows at once.
    sheet = WaitSheet("Verification");
    Press(WizardButton::Next);
    EXPECT_EQ(Title(), "Verification - Results");
    EXPECT_TRUE(D().IsVisible(ID_WIZFINISH));
    // On the finish page Cancel asks about unsaved results, unlike the instruction pages, where it
    // asks whether to cancel. Answering No leaves without saving.
    Press(WizardButton::Cancel);
    Answer("Results have not been saved.", IDNO);
    WaitGone(sheet);
    WaitEnd();

    // The section number runs from 0 to 3 for the four sections; step 4 is the saving step that
    // Adjustment adds.
    const std::vector<std::pair<int, int>> timing = {{SetupModuleProbeTiming, 0},
                                                     {SetupModuleProbeTiming, 1},
                                                     {SetupModuleProbeTiming, 2},
                                                     {SetupModuleProbeTiming, 3},
                                                     {SetupModuleProbeTiming, 4}};
    EXPECT_EQ(m_outcomes[0].steps, timing);
    // The selection page, two pages for each of the five steps, and the finish page: 12 in total.
    EXPECT_EQ(m_outcomes[0].pages, 1 + 2 * 5 + 1);
    EXPECT_TRUE(m_outcomes[0].endsWithFinishPage);
    // Here one connection serves the whole measurement, so there is a single step with section 0.
    EXPECT_EQ(m_outcomes[1].steps, (std::vector<std::pair<int, int>>{{SetupProbePIC, 0}}));
    EXPECT_EQ(m_outcomes[2].pages, 2);
    EXPECT_TRUE(m_outcomes[2].endsWithFinishPage);
}

// The number of steps follows the probe and not just the module: QX_43 takes four probe interface
// steps where LNK3X takes one on the same module.
TEST_F(WizardSelectionTest, AProbeWithFourModuleEndsTakesFourProbeInterfaceSteps) {
    ASSERT_NO_FATAL_FAILURE(
        Start({Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_43, {ProbeGainAndOffset}),
               Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_41,
                    {Timebase, SetupAndHold, CertifyThresholds})},
              BenchScenario(3)));
    plat::WindowId sheet = WaitSheet("Verification");
    Press(WizardButton::Next);
    CancelLater(sheet);
    sheet = WaitSheet("Verification");
    Press(WizardButton::Next);
    CancelLater(sheet);
    WaitEnd();
    const std::vector<std::pair<int, int>> pic = {
        {SetupProbePIC, 0}, {SetupProbePIC, 1}, {SetupProbePIC, 2}, {SetupProbePIC, 3}};
    EXPECT_EQ(m_outcomes[0].steps, pic);
    // Hidden procedures build nothing (certification in Verification); the groups go in order.
    ASSERT_FALSE(m_outcomes[1].steps.empty());
    // CertifyThresholds is selected too but hidden in Verification, so it must not lead to a step.
    // The first step belongs to the timing group, and setup and hold is found at index 4, after
    // the timing steps.
    EXPECT_EQ(m_outcomes[1].steps.front(), std::make_pair(int(SetupModuleProbeTiming), 0));
    EXPECT_EQ(m_outcomes[1].steps[4].first, SetupSetupHold);
    // Pairs compare by set-up first and then by section, so a sorted list means that the groups
    // are in order and that the sections within each group are as well.
    EXPECT_TRUE(std::is_sorted(m_outcomes[1].steps.begin(), m_outcomes[1].steps.end()));
}

// Both instruments are absent throughout, so the message shows which one a procedure needs:
// Thresholds asks for the multimeter, AnalogMux for the oscilloscope and Timebase for neither.
TEST_F(WizardSelectionTest, MissingBenchInstrumentsKeepThePage) {
    ASSERT_NO_FATAL_FAILURE(
        Start({Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_21, {Thresholds}),
               Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_21, {AnalogMux}),
               Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_21, {Timebase})},
              BenchScenario(2, "[gpib]\ntimeout_ms = 200\n[fault.0]\ntarget = dmm\nkind = absent\n"
                               "[fault.1]\ntarget = scope\nkind = absent\n")));
    plat::WindowId sheet = WaitSheet("Verification");
    Press(WizardButton::Next);
    BoxInfo box;
    Answer("Failure connecting to the DMM. ", IDOK, &box);
    EXPECT_EQ(box.Icon(), "exclamation");
    // The message must be longer than its fixed beginning, so that a reason follows it; the
    // reason's wording is not checked here.
    EXPECT_GT(box.text.GetLength(), CString("Failure connecting to the DMM. ").GetLength());
    EXPECT_EQ(Title(), "Verification Procedures");
    CancelSelection(sheet);

    sheet = WaitSheet("Verification");
    Press(WizardButton::Next);
    Answer("Failure connecting to the oscilloscope. ", IDOK, &box);
    EXPECT_EQ(box.Icon(), "exclamation");
    EXPECT_EQ(Title(), "Verification Procedures");
    CancelSelection(sheet);

    // Procedures without bench instruments do not look for them.
    sheet = WaitSheet("Verification");
    Press(WizardButton::Next);
    EXPECT_EQ(Title(), "Verification - Module+Probe Timing C0/C1/C2/C3 Instructions");
    CancelLater(sheet);
    WaitEnd();
}

// The multimeter answers but reports its rear terminals. That is a warning and not an error: once
// the message is answered, the wizard goes on to the next page.
TEST_F(WizardSelectionTest, RearTerminalsWarnUnlessToldNotTo) {
    RunCase quiet = Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_21, {Thresholds});
    quiet.noDmmWarn = 1;
    ASSERT_NO_FATAL_FAILURE(
        Start({Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_21, {Thresholds}), quiet},
              BenchScenario(2, "[fault.0]\ntarget = dmm\nkind = rear\n")));
    plat::WindowId sheet = WaitSheet("Verification");
    Press(WizardButton::Next);
    Answer(
        "The DMM Terminals switch is set to \"Rear\". Make sure the input leads and switch settings match.",
        IDOK);
    // The page changes after the message box has closed, so the test waits for the new title
    // instead of reading it once.
    ASSERT_TRUE(D().WaitText(ostra::IDC_WIZ_TITLE,
                             "Verification - Module+Probe Gain and Offset C0/C1/C2/C3 Instructions"));
    CancelLater(sheet);

    sheet = WaitSheet("Verification");
    Press(WizardButton::Next);
    EXPECT_EQ(Title(), "Verification - Module+Probe Gain and Offset C0/C1/C2/C3 Instructions");
    // Both checks are needed: the title shows that the page moved on, and the empty list shows
    // that it did so without a message.
    EXPECT_TRUE(D().Display().OpenBoxes().empty());
    CancelLater(sheet);
    WaitEnd();
}

TEST_F(WizardSelectionTest, CertificationWithoutTheFixtureSaysSo) {
    ASSERT_NO_FATAL_FAILURE(Start(
        {Unidentified(Case(M2xxSlot3, ModeCertification, UserManufacturing, QX_21, {CertifyThresholds}))},
        BenchScenario(2)));
    // The message appears before the page is shown, so it has to be answered before waiting for
    // the sheet.
    Answer("No Certification tests are possible without the optional test fixture", IDOK);
    plat::WindowId sheet = WaitSheet("Certification");
    // The procedure was selected at the start, but without an identified board the user cannot
    // choose it.
    EXPECT_FALSE(D().IsEnabled(ostra::kProcedureCheckBoxIds[CertifyThresholds]));
    CancelSelection(sheet);
    WaitEnd();
}

// The finish page over prepared results: two steps of the probe interface card and the MIC group.
void PrepareResults(CWizData& data) {
    // The results are added out of order on purpose: input resistance first, then section 1 before
    // section 0. The finish page has to put them in the order of kResultLines. The index -1 is
    // used for a result that belongs to no section.
    data.ProcedureStrings(InputResistance, -1).Add("Input Resistance\tPass");
    // An empty string becomes the blank line that separates one procedure's results from the next.
    data.ProcedureStrings(InputResistance, -1).Add("");
    data.ProcedureStrings(ProbeGainAndOffset, 1).Add("Probe Gain and Offset B\tFail");
    data.ProcedureStrings(ProbeGainAndOffset, 1).Add("");
    data.ProcedureStrings(ProbeGainAndOffset, 0).Add("Probe Gain and Offset A\tPass");
    data.ProcedureStrings(ProbeGainAndOffset, 0).Add("");
    // The date is set once here, so two saves of the same run carry the same date.
    data.UpdateDateString();
    data.ByName("Ann");
    // Holds a slash and a control character, neither of which may reach the file dialog. Each is
    // replaced by an underscore, which gives pv_Ostra_M230_B03_.txt.
    data.SuggestedSaveFileName("pv_Ostra/M230_B03\x01.txt");
    // Two judged quantities, found and left.
    for (MeasurementPhase phase : {MeasurementPhase::AsFound, MeasurementPhase::AsLeft}) {
        MeasurementRecord m;
        m.slot = 3;
        m.model = "OstraM230";
        m.serial = "B030117";
        m.procedure = ProbeGainAndOffset;
        m.procedureName = "Probe Gain and Offset";
        m.section = 0;
        m.sectionName = "A";
        m.channel = "A3";
        m.quantity = "gain error";
        m.unit = "%";
        m.value = phase == MeasurementPhase::AsFound ? 1.5 : 0.25;
        m.lower = -1;
        m.upper = 1;
        m.verdict = phase == MeasurementPhase::AsFound ? MeasurementVerdict::Fail : MeasurementVerdict::Pass;
        m.phase = phase;
        data.RunRecord().Add(m, ModeAdjustment);
    }
}

// No procedures are selected, because the results come from PrepareResults and not from a
// measurement. With autoAdvance the page has to save and finish by itself.
RunCase FinishOnly(bool autoAdvance = false) {
    RunCase c = Case(M2xxSlot3, ModeAdjustment, UserManufacturing, QX_21, {});
    c.finishOnly = true;
    c.autoAdvance = autoAdvance ? 1 : 0;
    c.prepare = PrepareResults;
    return c;
}

// The text expected both on the page and in the saved file: the probe interface sections A and B
// in order, then the MIC group. It goes into a regular expression unescaped, so new lines must not
// contain characters with a special meaning there.
const char* kResultLines = "Probe Gain and Offset A\tPass\r\n\r\nProbe Gain and Offset B\tFail\r\n\r\nInput "
                           "Resistance\tPass\r\n\r\n";

// The block a save writes, the date matched by pattern.
std::regex BlockPattern(const std::string& by) {
    // Matched with regex_match, which has to cover the whole text, so anything missing or extra in
    // a block fails. The name in by is inserted unescaped and must be plain text. The module in
    // slot 3 is two slots wide, hence 3-4.
    return std::regex("Adjustment - Results\r\nSlot 3-4 - OstraM230\t\tDate: \\d\\d/\\d\\d/\\d\\d "
                      "\\d\\d:\\d\\d:\\d\\d\r\nSerial #: B030117\t\tBy: " +
                      by + "\r\n" + kResultLines);
}

TEST_F(WizardSelectionTest, SaveAsAppendsTheBlockWithTheSuggestedPlainName) {
    ASSERT_NO_FATAL_FAILURE(Start({FinishOnly()}, BenchScenario(2)));
    plat::WindowId sheet = WaitSheet("Adjustment");
    EXPECT_EQ(Title(), "Adjustment - Results");
    EXPECT_EQ(D().Text(ostra::IDC_WIZ_TEXT), kResultLines);
    EXPECT_TRUE(std::regex_match(std::string(D().Text(ostra::IDC_FINISH_DATE).GetString()),
                                 std::regex("\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d")));
    EXPECT_EQ(D().Text(ostra::IDC_FINISH_BY), "Ann");
    EXPECT_EQ(D().Text(IDCANCEL), "Close");
    EXPECT_TRUE(D().IsVisible(ID_WIZFINISH));
    EXPECT_FALSE(D().IsVisible(ID_WIZNEXT));

    // Typed before the first save, so the block, the records and the history must take the name
    // from the edit field and not the prepared "Ann".
    ASSERT_TRUE(D().Type(ostra::IDC_FINISH_BY, "Bob"));
    const std::string file = File("chosen.txt");
    // Saves twice to the same file to show that the second save adds a block and does not replace
    // the first.
    for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(D().Click(ostra::IDC_FINISH_SAVE_AS));
        plat::scripted::FileDialogInfo dialog;
        ASSERT_TRUE(D().WaitFileDialog(&dialog));
        EXPECT_FALSE(dialog.request.open);
        EXPECT_EQ(dialog.request.fileName, "pv_Ostra_M230_B03_.txt");
        EXPECT_EQ(dialog.request.defaultExtension, "txt");
        EXPECT_EQ(dialog.request.filter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||");
        // Choosing an existing file adds to it and loses nothing, so the dialog must not ask about
        // overwriting.
        EXPECT_EQ(dialog.request.flags & OFN_OVERWRITEPROMPT, 0u);
        ASSERT_TRUE(D().AnswerSaveAs(file.c_str()));
        ASSERT_TRUE(D().WaitIdle());
    }
    // Saved: Finish asks nothing.
    Press(WizardButton::Finish);
    WaitGone(sheet);
    WaitEnd();
    EXPECT_EQ(m_outcomes[0].result, ID_WIZFINISH);
    EXPECT_EQ(m_outcomes[0].byName, "Bob");
    const std::string text = testsupport::ReadFile(file);
    // The two blocks have the same length, because the date has a fixed width and the rest is
    // identical. The file can therefore be cut in the middle and each half matched as a complete
    // block.
    const size_t half = text.size() / 2;
    EXPECT_EQ(text.substr(0, half).size(), text.substr(half).size());
    EXPECT_TRUE(std::regex_match(text.substr(0, half), BlockPattern("Bob"))) << text;
    EXPECT_TRUE(std::regex_match(text.substr(half), BlockPattern("Bob"))) << text;
    // Beside it, each save appended the run's header and its two records; the history holds the
    // run once, with the edited name.
    const std::vector<std::string> records = testsupport::ReadLines(File("chosen.jsonl"));
    // Two saves with three lines each: the run's header, the record as found and the record as
    // left. The headers are at 0 and 3.
    ASSERT_EQ(records.size(), 6u);
    for (size_t i : {0u, 3u}) {
        EXPECT_NE(records[i].find("\"record\":\"run\""), std::string::npos) << records[i];
        EXPECT_NE(records[i].find("\"operator\":\"Bob\""), std::string::npos) << records[i];
        EXPECT_NE(records[i + 1].find("\"phase\":\"as found\""), std::string::npos) << records[i + 1];
        EXPECT_NE(records[i + 2].find("\"phase\":\"as left\""), std::string::npos) << records[i + 2];
    }
    // The header describes the run and not the save, so saving again must repeat it unchanged.
    EXPECT_EQ(records[0], records[3]);
    results::SqliteResultsStore::Options reading;
    // The test opens the database for reading, so that checking it cannot change or create it.
    reading.access = results::SqliteResultsStore::Access::ReadOnly;
    std::string error;
    auto history = results::SqliteResultsStore::Open(HistoryPath(), reading, error);
    ASSERT_TRUE(history) << error;
    std::vector<results::RunSummary> runs;
    ASSERT_TRUE(history->ListRuns({}, runs, error)) << error;
    // Unlike the text and the records, the history does not grow with a second save of the same
    // run.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].header.byName, "Bob");
    EXPECT_EQ(runs[0].header.mode, "Adjustment");
    EXPECT_EQ(std::tie(runs[0].passed, runs[0].failed), std::make_tuple(1, 1));
}

TEST_F(WizardSelectionTest, ReportWritesTheCertificateAndAHistoryThatCannotBeStoredIsSaid) {
    ASSERT_NO_FATAL_FAILURE(Start({FinishOnly()}, BenchScenario(2)));
    // A damaged file where the history database belongs.
    const std::string damaged(4096, 'x');
    // Written after Start, because the path lies in the bench's directory. The content is no
    // database, so storing the run must fail and leave the file as it is.
    ASSERT_TRUE(testsupport::WriteFile(HistoryPath(), damaged));
    plat::WindowId sheet = WaitSheet("Adjustment");
    EXPECT_EQ(D().Text(ostra::IDC_FINISH_REPORT), "Report...");
    EXPECT_TRUE(D().IsVisible(ostra::IDC_FINISH_REPORT));

    // Save As beside a FIFO of the records' name: the text is written; the records are refused
    // without waiting on the FIFO, and the history says why it cannot store the run.
    ASSERT_EQ(::mkfifo(File("saved.jsonl").c_str(), 0644), 0);
    ASSERT_TRUE(D().Click(ostra::IDC_FINISH_SAVE_AS));
    ASSERT_TRUE(D().WaitFileDialog());
    ASSERT_TRUE(D().AnswerSaveAs(File("saved.txt").c_str()));
    BoxInfo box;
    // The two failures are told in separate messages, the records first and then the history, and
    // the test has to answer them in that order.
    Answer("The run's records could not be added beside the result file.", IDOK, &box);
    EXPECT_EQ(box.Icon(), "exclamation");
    EXPECT_NE(box.text.Find((File("saved.jsonl") + ": not a regular file").c_str()), -1)
        << box.text.GetString();
    Answer("This run could not be stored in the results history.", IDOK, &box);
    EXPECT_EQ(box.Icon(), "exclamation");
    EXPECT_NE(
        box.text.Find(
            (HistoryPath() + ": cannot be read: the file is damaged or is not a results database").c_str()),
        -1)
        << box.text.GetString();
    EXPECT_NE(box.text.Find("The result file was saved; the runs stored before are unchanged."), -1);
    // The damaged file is neither repaired nor replaced: its bytes are the same as before.
    EXPECT_EQ(testsupport::ReadFile(HistoryPath()), damaged);
    // The text file is complete although both companions failed, and it bears the prepared name
    // since nobody edited it.
    EXPECT_TRUE(std::regex_match(testsupport::ReadFile(File("saved.txt")), BlockPattern("Ann")));

    // Report: the certificate of the run, under the suggested name made an HTML file's.
    ASSERT_TRUE(D().Click(ostra::IDC_FINISH_REPORT));
    plat::scripted::FileDialogInfo dialog;
    ASSERT_TRUE(D().WaitFileDialog(&dialog));
    EXPECT_FALSE(dialog.request.open);
    EXPECT_EQ(dialog.request.fileName, "pv_Ostra_M230_B03_.html");
    EXPECT_EQ(dialog.request.defaultExtension, "html");
    EXPECT_EQ(dialog.request.filter, "HTML Files (*.html)|*.html|All Files (*.*)|*.*||");
    // A report replaces the file it is written to, so here the dialog does ask before overwriting,
    // unlike Save As.
    EXPECT_NE(dialog.request.flags & OFN_OVERWRITEPROMPT, 0u);
    ASSERT_TRUE(D().AnswerSaveAs(File("report.html").c_str()));
    ASSERT_TRUE(D().WaitIdle());
    const std::string report = testsupport::ReadFile(File("report.html"));
    EXPECT_NE(report.find("<h1>Calibration certificate \u2014 OstraM230 B030117</h1>"), std::string::npos)
        << report;
    EXPECT_NE(report.find("<tr><th>Operator</th><td>Ann</td></tr>"), std::string::npos);
    // The value as found is marked as failed because 1.5 exceeds the limit of 1; the value as left
    // stands beside it in the same row without that mark.
    EXPECT_NE(report.find("<td>gain error</td><td>A3</td><td class=\"number value-fail\">1.5 % (Fail)</td>"
                          "<td class=\"number\">0.25 %"),
              std::string::npos);
    // A report that cannot be written says why.
    ASSERT_TRUE(D().Click(ostra::IDC_FINISH_REPORT));
    ASSERT_TRUE(D().WaitFileDialog());
    // The directory does not exist, so the file cannot be created and the message must carry the
    // system's reason.
    ASSERT_TRUE(D().AnswerSaveAs(File("missing/report.html").c_str()));
    Answer("The report could not be written.", IDOK, &box);
    EXPECT_NE(box.text.Find((File("missing/report.html") + ": No such file or directory").c_str()), -1)
        << box.text.GetString();

    // Finish closes without a question: the result file was saved, and neither the failed records
    // and history nor the failed report makes the run count as unsaved.
    Press(WizardButton::Finish);
    WaitGone(sheet);
    WaitEnd();
}

// The first run leaves without saving; the second goes through a cancelled dialog and a failed
// save before one that works.
TEST_F(WizardSelectionTest, LeavingUnsavedAsksAndAFailedSaveKeepsTheWizard) {
    ASSERT_NO_FATAL_FAILURE(Start({FinishOnly(), FinishOnly()}, BenchScenario(2)));
    // Finish, No: closes without a file.
    plat::WindowId sheet = WaitSheet("Adjustment");
    Press(WizardButton::Finish);
    BoxInfo box;
    Answer("Results have not been saved. Do you want to save first?", IDNO, &box);
    EXPECT_EQ(box.Buttons(), "YesNo");
    EXPECT_EQ(box.Icon(), "question");
    WaitGone(sheet);

    // Close, Yes, and the dialog cancelled: the wizard stays. A file that cannot be opened says
    // why and stays too. Then a save that works lets it close.
    sheet = WaitSheet("Adjustment");
    Press(WizardButton::Cancel);
    Answer("Results have not been saved.", IDYES);
    ASSERT_TRUE(D().WaitFileDialog());
    // Answering Yes and then cancelling the dialog means that nothing was saved, so the wizard
    // must stay open or the results would be lost.
    ASSERT_TRUE(D().CancelSaveAs());
    ASSERT_TRUE(D().WaitIdle());
    EXPECT_EQ(Title(), "Adjustment - Results");
    const std::string missing = File("missing/results.txt");
    ASSERT_TRUE(D().Click(ostra::IDC_FINISH_SAVE_AS));
    ASSERT_TRUE(D().WaitFileDialog());
    ASSERT_TRUE(D().AnswerSaveAs(missing.c_str()));
    ASSERT_TRUE(D().WaitBox(&box));
    EXPECT_EQ(box.Icon(), "exclamation");
    // Compared as a whole: the path, a colon and the system's reason, with nothing added.
    EXPECT_EQ(box.text.str(), missing + ": The system cannot find the path specified.");
    ASSERT_TRUE(D().AnswerBox(IDOK));
    ASSERT_TRUE(D().WaitIdle());
    // The failed save did not mark the results as saved, so Finish asks again.
    Press(WizardButton::Finish);
    Answer("Results have not been saved.", IDYES);
    ASSERT_TRUE(D().WaitFileDialog());
    const std::string file = File("results.txt");
    // This save was started by leaving, so the wizard closes by itself once the file is written;
    // no second press of Finish is needed.
    ASSERT_TRUE(D().AnswerSaveAs(file.c_str()));
    WaitGone(sheet);
    WaitEnd();
    EXPECT_EQ(m_outcomes[0].result, ID_WIZFINISH);
    EXPECT_EQ(m_outcomes[1].result, ID_WIZFINISH);
    // Reading the missing path gives an empty text: the failed save left no content there.
    EXPECT_EQ(testsupport::ReadFile(missing), "");
    EXPECT_TRUE(std::regex_match(testsupport::ReadFile(file), BlockPattern("Ann")));
}

TEST_F(WizardSelectionTest, AnUnattendedRunAppendsToPvaSaveInTheSaveDirectoryAndFinishes) {
    // Set before Start, because the program begins running the wizards at once. TearDown sets it
    // back to 0.
    CWizBasePage::SetAAPeriodForTests(100);
    ASSERT_NO_FATAL_FAILURE(Start({FinishOnly(true), FinishOnly(true)}, BenchScenario(2)));
    // Nothing is pressed or answered between Start and the end. A question or message on the way
    // would keep the program from exiting, and this wait would fail.
    WaitEnd();
    EXPECT_EQ(m_outcomes[0].result, ID_WIZFINISH);
    EXPECT_EQ(m_outcomes[1].result, ID_WIZFINISH);
    const std::string text = testsupport::ReadFile(m_bench->dir() + "/results/PvaSave.txt");
    // The two runs share one file, and the second adds its block after the first. The blocks are
    // of equal length here too, so the halves can be matched separately.
    const size_t half = text.size() / 2;
    EXPECT_TRUE(std::regex_match(text.substr(0, half), BlockPattern("Ann"))) << text;
    EXPECT_TRUE(std::regex_match(text.substr(half), BlockPattern("Ann"))) << text;
    EXPECT_TRUE(D().Display().OpenBoxes().empty());
}

}  // namespace
