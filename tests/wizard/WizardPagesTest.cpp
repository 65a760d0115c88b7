// The wizard's pages through the scripted display, against the bench: the header texts, the titles,
// the instruction texts with their placeholders filled for a table of probes, groups, sections,
// modes, module kinds and the concise option; leaving with Next (the oscilloscope pause, the probe
// vendor's page), Cancel, the Probe Activity Monitor button (it opens the monitor), the highlight
// of waiting pages and the automatic advance.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixture/CKalder.h"
#include "module/CAcqModuleArray.h"
#include "platform/os/MessageBoxHook.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui_scripted/Driver.h"
#include "resources/OstracalStrings.h"
#include "resources/ResourceIds.h"
#include "resources/dialogs/ProbeActivity.h"
#include "resources/dialogs/ProbeFlashDialog.h"
#include "resources/dialogs/ScopePauseDialog.h"
#include "resources/dialogs/WizardPageTemplates.h"
#include "tests/harness/WizardProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/ScopedBench.h"
#include "tests/wizard/ScriptedLauncher.h"
#include "wizard/CWizBasePage.h"
#include "wizard/CWizData.h"
#include "wizard/CWizSheet.h"
#include "wizard/WizGroupPages.h"

namespace {

using plat::WizardButton;
using plat::scripted::Driver;

constexpr DWORD kStepLimitMs = 30000;
// A private message the tests post to a page: it records the page's automatic-advance timer.
constexpr UINT kRecordTimer = WM_USER + 90;

// The bench: a merged set of three OstraM230 in slots 3, 5 and 7, an OstraM120 of two sections in
// slot 9, two welded Tarn modules in slots 11 and 13, a B52 in slot 15 and an OstraCal2 board.
std::string Module(int index, int slot, const char* code, const std::string& identity, const char* weld,
                   int width) {
    // The third field of the identity is the serial number that the page header shows. The width
    // is 34 per section, so 136 stands for four sections and 68 for two.
    return "[module." + std::to_string(index) + "]\nslot = " + std::to_string(slot) +
           "\nmodel_code = " + code + "\nidentity = " + identity + "\nweld = " + weld +
           "\nwidth = " + std::to_string(width) + "\n";
}

// Without a version the line is left out altogether and the bench uses its own default. The tests
// of an older or a different board pass their model or version here.
std::string BenchScenario(int fixtureModel = 2, const char* fixtureVersion = nullptr) {
    return "[frame.0]\n" + Module(0, 3, "0x5A1", "Vantrel,OstraM230,B030117,FVER:5.6.14", "right", 136) +
           Module(1, 5, "0x5A1", "Vantrel,OstraM230,B050002,FVER:5.6.14", "both", 136) +
           Module(2, 7, "0x5A1", "Vantrel,OstraM230,B070003,FVER:5.6.14", "left", 136) +
           Module(3, 9, "0x581", "Vantrel,OstraM120,D090004,FVER:3.2.1", "none", 68) +
           Module(4, 11, "0x5AA", "Vantrel,Tarn-A,C110005,FVER:5.7.0", "right", 68) +
           Module(5, 13, "0x5AA", "Vantrel,Tarn-A,C130006,FVER:5.7.0", "left", 68) +
           Module(6, 15, "0x2C1", "Vantrel,OstraB52,B520007,FVER:2.1.0", "none", 68) +
           "[fixture]\ncom = 1\nmodel = " + std::to_string(fixtureModel) +
           (fixtureVersion ? std::string("\nversion = ") + fixtureVersion : std::string()) +
           "\n[ostracal.Kalder]\nMonitorSleep = 10\n[ostracal.COMPort]\nPortNumber = 1\n";
}

// The values are used as indices into the module collection, so their order has to follow the
// modules of BenchScenario. NoModule comes after the last one and is turned into a null pointer,
// not looked up.
enum ModuleAt { M2xxSlot3, M2xxSlot5, M2xxSlot7, M1xSlot9, TarnSlot11, TarnSlot13, B5xSlot15, NoModule };

// One wizard run: the module it is launched on and the settings of the wizard data.
struct WizardCase {
    // A case that sets nothing but its procedures is a manufacturing adjustment with a QX-21 on
    // the first module of the merged set.
    ModuleAt module = M2xxSlot3;
    OperMode mode = ModeAdjustment;
    UserType user = UserManufacturing;
    ProbeType probe = QX_21;
    // The run selects exactly these procedures, and they decide which pages the wizard gets.
    std::vector<ProcType> procs;
    int concise = 0;
    int autoAdvance = 0;
    int noWait = 0;
    int activityButton = 0;
};

// What a run left in its wizard data.
struct WizardOutcome {
    INT_PTR result = 0;
    int pages = 0;
    PauseScopeType pauseScope = PauseScopeNever;
    // The value -1 is neither direction (1 is forward, 0 is back), so a run that never finished
    // cannot pass for one that did.
    int directionNext = -1;
    std::vector<UINT_PTR> timers;  // recorded on kRecordTimer
};

// Two threads meet here. The driver runs the program with its wizards on one thread while the test
// body presses buttons and reads the display from its own. The cases are filled in before the
// program starts, and the tests read the outcomes after WaitEnd, so neither needs a lock.
class WizardPagesTest : public testsupport::TestDirectoryTest {
protected:
    void TearDown() override {
        // The driver goes first because its program still uses the modules and the fixture board
        // of the bench.
        m_driver.reset();
        m_bench.reset();
        // The period is static, so a value set by one test would otherwise stay for the next, and
        // the test of the real period depends on it being back to normal.
        CWizBasePage::SetAAPeriodForTests(0);
        TestDirectoryTest::TearDown();
    }

    // Starts the bench and a program that runs one wizard per case, in order.
    void Start(std::vector<WizardCase> cases, const std::string& scenario = BenchScenario()) {
        m_cases = std::move(cases);
        // There is one outcome per case from the start. The program thread keeps references to
        // them, so the vector must not grow during the run.
        m_outcomes.assign(m_cases.size(), WizardOutcome{});
        m_bench = std::make_unique<testsupport::ScopedBench>(scenario);
        // A failed assertion leaves this helper alone and not the test that called it, which is
        // why the tests wrap Start in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(m_bench->Started());
        m_driver = std::make_unique<Driver>(kStepLimitMs);
        auto started = m_driver->Start([this](int, char**) { return RunWizards(); });
        ASSERT_TRUE(started) << started.error();
    }

    // This is the body of the program and runs on its thread. The cases share one module
    // collection and one fixture, and the next wizard opens when the one before has closed. The
    // returned 0 is the exit code that WaitEnd expects.
    int RunWizards() {
        return harness::RunWizardProgram([this](harness::WizardProgramContext& program) {
            for (size_t i = 0; i < m_cases.size(); ++i)
                RunWizard(program.modules, program.fixture, m_cases[i], m_outcomes[i]);
            return 0;
        });
    }

    // Sets up the wizard data for one case, runs its wizard to the end and copies what the test
    // wants to know before the data is destroyed.
    static void RunWizard(CAcqModuleArray& modules, CKalder& fixture, const WizardCase& c,
                          WizardOutcome& outcome) {
        // The constructor is given the whole collection besides the module itself, because the
        // merged set is found among the other modules.
        CWizData data(c.module == NoModule ? nullptr : modules.GetAt(c.module), &modules, &fixture, nullptr);
        data.Mode(c.mode);
        data.User(c.user);
        data.ProbeFlavor(c.probe);
        // New wizard data has the procedures selected, so they are cleared first; otherwise the
        // pages of unwanted procedures would be in the wizard too.
        for (int proc = 0; proc < kNumProcTypes; ++proc)
            data.SelectProcedure(proc, 0);
        for (ProcType proc : c.procs)
            data.SelectProcedure(proc, 1);
        data.ConciseInstructions(c.concise);
        data.AutoAdvance(c.autoAdvance);
        data.NoWait(c.noWait);
        data.DisplayProbeActivityButton(c.activityButton);

        // The callback is given the pages of the wizard one at a time. It may keep a reference to
        // the outcome, since the call returns after the wizard has ended.
        outcome.result = harness::RunStandInWizard(data, c.mode, c.user, [&outcome](CWizBasePage& page) {
            CWizBasePage* p = &page;
            // The handler reads the timer id on the page's own thread when the test posts the
            // message, so the test never touches the page object itself.
            p->MapMessage(kRecordTimer, [p, &outcome](WPARAM, LPARAM) {
                outcome.timers.push_back(p->AATimer());
                return LRESULT{0};
            });
            ++outcome.pages;
        });
        // These two are read while the data still exists, after the last page has had its say.
        outcome.pauseScope = data.PauseScope();
        outcome.directionNext = data.DirectionNext();
    }

    Driver& D() { return *m_driver; }

    // Waits for the wizard of the next case: its sheet, captioned with the mode's name.
    plat::WindowId WaitSheet(const char* caption) {
        // A function that returns a value cannot use ASSERT, so a sheet that does not appear is
        // recorded as a failure and 0 is returned.
        plat::WindowId sheet = 0;
        auto shown = D().WaitWindow(caption, &sheet);
        EXPECT_TRUE(shown) << shown.error();
        return sheet;
    }
    // Instruction and results pages alternate, so two presses lead from one section's instructions
    // to the next one's. A failed press ends this helper; callers that must stop as well check for
    // it.
    void Next(int times = 1) {
        for (int i = 0; i < times; ++i) {
            auto pressed = D().Wizard(WizardButton::Next);
            ASSERT_TRUE(pressed) << pressed.error();
        }
    }
    // Cancels the wizard (answering Yes) and waits until it is gone.
    void CancelWizard(plat::WindowId sheet) {
        ASSERT_TRUE(D().Wizard(WizardButton::Cancel));
        plat::scripted::BoxInfo box;
        auto asked = D().WaitBox(&box, "Are you sure you want to cancel?");
        ASSERT_TRUE(asked) << asked.error();
        // The question has just these two buttons, and the answer below has to be one of them.
        EXPECT_EQ(box.Buttons(), "YesNo");
        ASSERT_TRUE(D().AnswerBox(IDYES));
        // Waiting until the sheet is gone matters when the next case has the same caption:
        // WaitSheet could otherwise find the old sheet again.
        auto gone = D().WaitWindowGone(sheet);
        ASSERT_TRUE(gone) << gone.error();
    }
    void WaitEnd() {
        // The starting value differs from the expected 0, so an exit code that was never filled in
        // does not pass.
        int code = -1;
        auto exited = D().WaitExit(&code);
        ASSERT_TRUE(exited) << exited.error();
        EXPECT_EQ(code, 0);
    }
    // The active page's text box, without the line ends the page adds.
    std::string PageText() {
        std::string text = D().Text(ostra::IDC_WIZ_TEXT).GetString();
        std::string lines;
        // Each line is copied and closed with a single line feed, the last one too. For example
        // "ab\r\ncd" becomes "ab\ncd\n", while "ab\r\n" becomes "ab\n" with no extra empty line.
        // An empty box gives an empty string.
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            lines += text.substr(start, end - start) + "\n";
            // Steps over the two characters of the line end. After a last line without one this
            // lands beyond the text, which ends the loop.
            start = end + 2;
        }
        return lines;
    }
    std::string Title() { return D().Text(ostra::IDC_WIZ_TITLE).GetString(); }

    // The results pages run every procedure as a pass; it outlives the program thread.
    wizardtest::ScriptedLauncher m_launcher;
    std::vector<WizardCase> m_cases;
    std::vector<WizardOutcome> m_outcomes;
    std::unique_ptr<testsupport::ScopedBench> m_bench;
    // Declared last, so it is also the first to be destroyed, before the bench and the vectors
    // that its program uses.
    std::unique_ptr<Driver> m_driver;
};

std::string Loaded(UINT id) {
    // A std::string must not be made from a null pointer, so a missing text becomes an empty one.
    const char* text = ostra::OstracalStrings::Text(id);
    return text ? text : "";
}

TEST_F(WizardPagesTest, HeadersTitlesAndTheStepsOfASelection) {
    WizardCase adjust;
    adjust.procs = {Deskew, PulseWidth};
    WizardCase b5x;
    b5x.module = B5xSlot15;
    b5x.mode = ModeVerification;
    b5x.probe = QX_12;
    b5x.procs = {PulseWidth};
    WizardCase none;
    none.module = NoModule;
    none.mode = ModeCertification;
    none.procs = {ProbeGainAndOffset};
    // The sheets appear in the order of this list, and the three parts below follow it.
    ASSERT_NO_FATAL_FAILURE(Start({adjust, b5x, none}));

    // Deskew on a four-section module: one step per section and the step that saves.
    plat::WindowId sheet = WaitSheet("Adjustment");
    // The module in slot 3 is shown with the slot above it as well.
    EXPECT_EQ(D().Text(ostra::IDC_WIZ_SLOT_MODULE), "Slot 3-4 - OstraM230");
    EXPECT_EQ(D().Text(ostra::IDC_WIZ_SERIAL), "Serial #: B030117");
    EXPECT_EQ(Title(), "Adjustment - Module+Probe Timing C0/C1/C2/C3 Instructions");
    EXPECT_EQ(D().Text(ostra::IDC_WIZ_STATUS), "Not Run");
    // The case leaves activityButton at 0, and the button is hidden.
    EXPECT_FALSE(D().IsVisible(ostra::IDC_BUTTON_PROBE_ACTIVITY));
    Next();
    EXPECT_EQ(Title(), "Adjustment - Module+Probe Timing C0/C1/C2/C3 Results");
    // The procedures run when the results page is shown, so its text is complete only after the
    // program has become idle.
    ASSERT_TRUE(D().WaitIdle());
    // Deskew and PulseWidth belong to the same group, so they share one results page per section.
    // Each adds its result line, its run number and an empty line.
    EXPECT_EQ(PageText(), "Deskew C0/C1/C2/C3\tPass\nrun 1\n\nPulse Width C0/C1/C2/C3\tPass\nrun 2\n\n");
    // This starts on the second page. Six presses pass the pages up to the fourth section's
    // results, and the seventh reaches the ninth page, the instructions for saving, which belong
    // to no section.
    Next(7);
    EXPECT_EQ(Title(), "Adjustment - Module+Probe Timing Instructions");
    EXPECT_EQ(PageText(), "1. Click \"Next>\" to save the deskew values to the module.\n");
    Next();
    // The last page offers Finish in place of Next.
    EXPECT_FALSE(D().IsVisible(ID_WIZNEXT));
    EXPECT_TRUE(D().IsVisible(ID_WIZFINISH));
    ASSERT_TRUE(D().Wizard(WizardButton::Finish));
    ASSERT_TRUE(D().WaitWindowGone(sheet));

    // A B5x analyzer shows its type alone; its timing text has no step that asks for Next.
    sheet = WaitSheet("Verification");
    EXPECT_EQ(D().Text(ostra::IDC_WIZ_SLOT_MODULE), "OstraB52");
    EXPECT_EQ(D().Text(ostra::IDC_WIZ_SERIAL), "Serial #: B520007");
    EXPECT_EQ(Title(), "Verification - Module+Probe Timing A2/A3 and C2/C3 Instructions");
    const std::string timing = PageText();
    // Searching backwards from position 0 can match at the very beginning alone, so this checks
    // how the text starts.
    EXPECT_EQ(
        timing.rfind("1. Connect probes from A2/A3 and C2/C3 on the Ostra to the OstraCal2 fixture's", 0), 0u)
        << timing;
    EXPECT_NE(timing.find("For QX-12 or QX-13 probes,"), std::string::npos);
    EXPECT_NE(timing.find("For QX-14 probes,"), std::string::npos);
    // The instruction to press Next is the part this text lacks, so the word must not occur at
    // all.
    EXPECT_EQ(timing.find("Click"), std::string::npos);
    CancelWizard(sheet);

    // Without a module the header is empty and the probe's step has no section name.
    sheet = WaitSheet("Certification");
    EXPECT_EQ(D().Text(ostra::IDC_WIZ_SLOT_MODULE), "");
    EXPECT_EQ(D().Text(ostra::IDC_WIZ_SERIAL), "");
    EXPECT_EQ(Title(), "Certification - Probe+PIC Instructions");
    CancelWizard(sheet);
    WaitEnd();
    // Four sections with an instruction and a results page each make eight, and the pair for
    // saving makes ten.
    EXPECT_EQ(m_outcomes[0].pages, 10);
    EXPECT_EQ(m_outcomes[0].result, ID_WIZFINISH);
    EXPECT_EQ(m_outcomes[1].result, IDCANCEL);
}

// One instruction page: the case, how many times Next leads to it, and its title and text.
struct InstructionCase {
    const char* name;
    WizardCase wizard;
    // Instruction pages come at even distances from the start, so 2 leads to the second step and 4
    // to the third.
    int nexts;
    const char* title;
    std::vector<std::string> contains;  // every one in the text; "<" never
};

// Fills in the settings that the instruction cases vary; automatic advance, no-wait and the
// activity button keep their defaults of 0.
WizardCase Case(ModuleAt module, OperMode mode, UserType user, ProbeType probe, std::vector<ProcType> procs,
                int concise = 0) {
    WizardCase c;
    c.module = module;
    c.mode = mode;
    c.user = user;
    c.probe = probe;
    c.procs = std::move(procs);
    c.concise = concise;
    return c;
}

// The table is built once, on the first call, and both loops of the test read the same one, so the
// wizards and the expected texts stay in step.
const std::vector<InstructionCase>& InstructionCases() {
    static const std::vector<InstructionCase> cases = {
        {"pic_lnk4x_s2",
         Case(NoModule, ModeAdjustment, UserManufacturing, LNK4X, {ProbeGainAndOffset}),
         4,
         "Adjustment - Probe+PIC LNK4X_S2 Instructions",
         {"1. Leave the input end of the SYSLNK4X cable connected to the MIC.\n",
          "Disconnect the LNK4X_S1 output end from the PIC and connect the LNK4X_S2 output end to the PIC."}},
        {"pic_dual_connector",
         Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_42DBL, {ProbeGainAndOffset}),
         4,
         "Verification - Probe+PIC Instructions",
         {"1. Connect the DMM leads to the DMM test point on the OstraCal2 fixture.\n",
          "Connect the QX-42DBL probe head",
          "Connect the QX-42xxx 'B1' module end connector of the probe to the PIC"}},
        {"mic_concise",
         Case(M2xxSlot3, ModeAdjustment, UserManufacturing, QX_21, {InputResistance}, 1),
         0,
         "Adjustment - Module+MIC Instructions",
         {Loaded(IDS_INSTRUCTIONS_MIC_CONCISE) + "\n"}},
        {"mic_m1x",
         Case(M1xSlot9, ModeVerification, UserManufacturing, QX_21, {InputResistance}),
         0,
         "Verification - Module+MIC Instructions",
         {"--- OstraCal2 Fixture Setup ---\n", "and the OstraCal2 fixture.  (If the ribbon",
          "--- Ostra Module Setup ---\n"}},
        {"certification_m1x_without_analog_outputs",
         Case(M1xSlot9, ModeCertification, UserManufacturing, QX_21, {CertifyThresholds}),
         2,
         "Certification - Certification D0/D1/A0/A1 Instructions",
         {"2. Connect a probe from D0/D1/A0/A1 on the Ostra module", "3. For QX-21 probes,",
          "\n4. Click \"Next >\".\n"}},
        {"gain_offset_dual_probe_pairs",
         Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_41DBL, {Thresholds}),
         4,
         "Verification - Module+Probe Gain and Offset D2/D3/A2/A3 Instructions",
         {"Connect the QX-41DBL probe head",
          "module connector A of the probe to the module at the D2/D3/A2/A3 socket and module connector B of "
          "the "
          "probe at the E0/E1/E2/E3 socket.",
          "\n3. Click \"Next >\".\n"}},
        {"gain_offset_first_section_adds_the_analog_outputs",
         Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_21, {Thresholds}),
         0,
         "Verification - Module+Probe Gain and Offset C0/C1/C2/C3 Instructions",
         {"2. Connect a probe from C0/C1/C2/C3 on the Ostra module",
          "4. Connect a QX-91 cable from each Analog Output BNC on the Ostra module to the corresponding "
          "Module "
          "Analog Output on the OstraCal2 fixture.\n",
          "\n5. Click \"Next >\".\n"}},
        {"gain_offset_qx32_uses_the_half_section",
         Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_32, {Thresholds}),
         2,
         "Verification - Module+Probe Gain and Offset A1 Instructions",
         {"module end connector that contains the clock/qual channel to the module connector containing "
          "A1."}},
        {"timing_tarn_concise",
         Case(TarnSlot11, ModeAdjustment, UserManufacturing, MFG_DESKEW_FIXT, {Deskew}, 1),
         2,
         "Adjustment - Module+Probe Timing D0/D1/A0/A1 Instructions",
         {"1. Connect the MFG_DESKEW_FIXT to Ostra Probe position P1.\n", "\n2. Click \"Next >\".\n"}},
        {"timing_verification_with_the_oscilloscope",
         Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_43, {PulseWidth, AnalogMux}),
         0,
         "Verification - Module+Probe Timing C0/C1/C2/C3 Instructions",
         {"1. Connect the QX-43 probe head to J610 [DATA] of the DESKEW & MIN PULSE section on the OstraCal2 "
          "fixture.",
          "3. Connect a 285-6032-00 BNC-to-BNC cable", "\n4. Click \"Next >\".\n"}},
        {"timing_adjustment_manufacturing_next_section",
         Case(M2xxSlot3, ModeAdjustment, UserManufacturing, QX_21, {Deskew}),
         2,
         "Adjustment - Module+Probe Timing D0/D1/A0/A1 Instructions",
         {"1. Leave probes connected to the OstraCal2 fixture, and move only the module end.",
          "2. Move the module end of the probe to D0/D1/A0/A1 on the module. The deskew reference stays on "
          "CK3.\n"}},
        {"setup_and_hold_customer_step",
         Case(M2xxSlot3, ModeVerification, UserCustomer, QX_31, {SetupAndHold}),
         2,
         "Verification - Setup and Hold (2 of 16) CK1 against E3/E2/E1/E0/QL3/QL2 Instructions",
         {"1. Connect a QX-31 probe from the OstraM2xx logic analyzer A1/A0/CK1 input connector to the QX-31 "
          "Setup & "
          "Hold area (J630) on the OSTRACAL2 test fixture.",
          "\n4. Click \"Next>\".\n"}},
        {"merged_deskew_names_master_and_slave",
         Case(M2xxSlot3, ModeAdjustment, UserManufacturing, QX_41, {MergeDeskew}),
         2,
         "Adjustment - Merged Deskew C0/C1/C2/C3 Instructions",
         {"1. Connect a probe from CK3 on the Slot 5-6 module to the fixture's appropriate DESKEW REF "
          "connector",
          "2. Connect another probe from Slot 3-4 CK3 to any remaining deskew DATA connector(s)"}},
        {"merged_deskew_tarn_slave",
         Case(TarnSlot13, ModeAdjustment, UserManufacturing, MFG_DESKEW_FIXT, {MergeDeskew}),
         2,
         "Adjustment - Merged Deskew A2/A3/C2/C3 Instructions",
         {"1. Connect the MFG_DESKEW_FIXT to the Slot 13-14 module A2/A3/C2/C3 probe input.\n",
          "connected to the Slot 11-12 module CAL OUT connector.\n", "\n3. Click \"Next >\".\n"}},
        {"restore_defaults",
         Case(TarnSlot11, ModeAdjustment, UserCustomer, CUST_DESKEW_FIXT, {RestoreDefaults}),
         0,
         "Adjustment -  Instructions",
         {Loaded(IDS_INSTRUCTIONS_RESTORE_DEFAULTS)}},
    };
    return cases;
}

TEST_F(WizardPagesTest, InstructionTextsWithTheirPlaceholdersFilled) {
    std::vector<WizardCase> wizards;
    // The program runs the wizards in table order, and the loop below expects them in that order.
    for (const InstructionCase& c : InstructionCases())
        wizards.push_back(c.wizard);
    ASSERT_NO_FATAL_FAILURE(Start(wizards));
    for (const InstructionCase& c : InstructionCases()) {
        SCOPED_TRACE(c.name);
        // The mode's value picks the caption of the sheet. The values 1, 2 and 4 are in use here,
        // and the empty places 0 and 3 keep the others at their index.
        const char* modes[] = {"", "Verification", "Adjustment", "", "Certification"};
        plat::WindowId sheet = WaitSheet(modes[c.wizard.mode]);
        // Without the check a failed press would leave the wizard on a wrong page, and the title
        // and text below would be compared with it.
        ASSERT_NO_FATAL_FAILURE(Next(c.nexts));
        EXPECT_EQ(Title(), c.title);
        const std::string text = PageText();
        for (const std::string& part : c.contains)
            EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << text;
        // A placeholder that was not replaced, such as <SECTION>, would leave this character
        // behind. The closing bracket cannot be used for the check, because the texts contain
        // "Next >".
        EXPECT_EQ(text.find('<'), std::string::npos) << text;
        // The program opens the next case's wizard after this one has closed, so each turn has to
        // end with its own sheet gone.
        ASSERT_NO_FATAL_FAILURE(CancelWizard(sheet));
    }
    WaitEnd();
}

TEST_F(WizardPagesTest, AFixtureOfTheThirdModelIsNamedInTheTexts) {
    ASSERT_NO_FATAL_FAILURE(
        Start({Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_21, {PulseWidth})}, BenchScenario(3)));
    plat::WindowId sheet = WaitSheet("Verification");
    const std::string text = PageText();
    // The third model goes by this name in the same place where the other tests find OstraCal2.
    EXPECT_NE(text.find("to the 188-2040-00 fixture's appropriate DESKEW & MIN PULSE section"),
              std::string::npos)
        << text;
    CancelWizard(sheet);
    WaitEnd();
}

// An OstraCal2 board older than version 0x20 drives no clock reference: the deskew reference is
// the first channel of section C0 on a wide module, of A2 on a narrow one.
TEST_F(WizardPagesTest, AnOldSecondFixtureBoardTakesTheReferenceFromADataChannel) {
    ASSERT_NO_FATAL_FAILURE(Start({Case(M2xxSlot3, ModeAdjustment, UserManufacturing, QX_21, {Deskew}),
                                   Case(M1xSlot9, ModeAdjustment, UserCustomer, QX_21, {Deskew})},
                                  BenchScenario(2, "0x10")));
    plat::WindowId sheet = WaitSheet("Adjustment");
    // Two presses skip the first section. The sentence about the reference staying where it is
    // belongs to a later section, when the probe has already been connected once.
    Next(2);
    // On the newer board the same page names CK3, as the instruction table above shows. This
    // module has four sections; the one in the second wizard has two.
    EXPECT_NE(PageText().find("The deskew reference stays on C0(0).\n"), std::string::npos) << PageText();
    CancelWizard(sheet);
    sheet = WaitSheet("Adjustment");
    Next(2);
    EXPECT_NE(PageText().find("3. The deskew reference stays on A2(0).\n"), std::string::npos) << PageText();
    CancelWizard(sheet);
    WaitEnd();
}

TEST_F(WizardPagesTest, LeavingWithNextAsksForTheOscilloscopePauseOrStaysForTheProbeVendor) {
    ASSERT_NO_FATAL_FAILURE(
        Start({Case(M2xxSlot3, ModeVerification, UserCustomer, QX_21, {PulseWidth, AnalogMux}),
               Case(NoModule, ModeAdjustment, UserProbeVendor, QX_31, {ProbeGainAndOffset})}));
    plat::WindowId sheet = WaitSheet("Verification");
    // This press does not lead to the next page at once: the pause dialog opens first, and the
    // page changes after it has been answered.
    ASSERT_TRUE(D().Wizard(WizardButton::Next));
    plat::WindowId pause = 0;
    ASSERT_TRUE(D().WaitWindow(ostra::IDD_SCOPE_PAUSE, &pause));
    // The choice is stored in the wizard data, where it is read as PauseScopeAlways at the end of
    // this test.
    ASSERT_TRUE(D().Check(ostra::IDC_SCOPE_PAUSE_ALWAYS, 1));
    ASSERT_TRUE(D().Click(IDOK));
    ASSERT_TRUE(D().WaitWindowGone(pause));
    ASSERT_TRUE(D().WaitIdle());
    EXPECT_EQ(Title(), "Verification - Module+Probe Timing C0/C1/C2/C3 Results");
    // Only the first section asks.
    Next(2);
    EXPECT_EQ(Title(), "Verification - Module+Probe Timing D0/D1/A0/A1 Results");
    CancelWizard(sheet);

    // The probe vendor gives the probe its identity first; cancelled, the page stays.
    sheet = WaitSheet("Adjustment");
    ASSERT_TRUE(D().Wizard(WizardButton::Next));
    plat::WindowId flash = 0;
    ASSERT_TRUE(D().WaitWindow(ostra::IDD_PROBE_FLASH, &flash));
    // The dialog shows the probe type of the wizard data, so the vendor does not have to enter it.
    EXPECT_EQ(D().Text(ostra::IDC_PROBE_FLASH_TYPE), CString("QX-31"));
    ASSERT_TRUE(D().Click(IDCANCEL));
    ASSERT_TRUE(D().WaitWindowGone(flash));
    ASSERT_TRUE(D().WaitIdle());
    // Cancelling the dialog refuses the Next, so the title is still that of the instructions and
    // not of the results.
    EXPECT_EQ(Title(), "Adjustment - Probe+PIC Instructions");
    CancelWizard(sheet);
    WaitEnd();
    EXPECT_EQ(m_outcomes[0].pauseScope, PauseScopeAlways);
}

TEST_F(WizardPagesTest, CancelAsksAndTheActivityButtonOpensTheMonitor) {
    WizardCase c = Case(M2xxSlot3, ModeAdjustment, UserManufacturing, QX_21, {InputResistance});
    // The button is hidden unless the case asks for it, as the first test checks.
    c.activityButton = 1;
    ASSERT_NO_FATAL_FAILURE(Start({c}));
    plat::WindowId sheet = WaitSheet("Adjustment");
    ASSERT_TRUE(D().IsVisible(ostra::IDC_BUTTON_PROBE_ACTIVITY));
    ASSERT_TRUE(D().Click(ostra::IDC_BUTTON_PROBE_ACTIVITY));
    plat::WindowId monitor = 0;
    ASSERT_TRUE(D().WaitWindow(ostra::IDD_PROBE_ACTIVITY, &monitor));
    EXPECT_EQ(D().Caption(monitor), "Activity");
    // The monitor is a window of its own, and opening it must not bring up a message box.
    EXPECT_TRUE(D().Display().OpenBoxes().empty());
    // The wizard's Cancel works beside it.
    ASSERT_TRUE(D().Wizard(WizardButton::Cancel));
    ASSERT_TRUE(D().WaitBox(nullptr, "Are you sure you want to cancel?"));
    // Answering No keeps the wizard open on the page it was on, which the title confirms.
    ASSERT_TRUE(D().AnswerBox(IDNO));
    ASSERT_TRUE(D().WaitIdle());
    EXPECT_EQ(Title(), "Adjustment - Module+MIC Instructions");
    // The results page asks the same; the monitor goes with the wizard.
    Next();
    ASSERT_TRUE(D().IsVisible(ostra::IDC_BUTTON_PROBE_ACTIVITY));
    CancelWizard(sheet);
    // The test never closes the monitor itself. It has to disappear together with the wizard's
    // sheet.
    ASSERT_TRUE(D().WaitWindowGone(monitor));
    WaitEnd();
    EXPECT_EQ(m_outcomes[0].result, IDCANCEL);
}

TEST_F(WizardPagesTest, PagesThatWaitForTheTechnicianAreHighlighted) {
    WizardCase attended = Case(M2xxSlot3, ModeAdjustment, UserManufacturing, QX_21, {InputResistance});
    // A copy, so the two cases differ in nothing but automatic advance and no-wait, and a
    // different colour must come from those.
    WizardCase unattended = attended;
    unattended.autoAdvance = 1;
    unattended.noWait = 1;
    // Set before the program starts. With the normal two seconds the second wizard could move on
    // between two checks.
    CWizBasePage::SetAAPeriodForTests(60000);  // the pages stay while they are looked at
    ASSERT_NO_FATAL_FAILURE(Start({attended, unattended}));
    // Reads the text background of one control of the active page. A control that is not found is
    // recorded as a failure.
    auto background = [this](int id) {
        plat::WindowState state;
        EXPECT_TRUE(D().State(id, state));
        return state.textBkColor;
    };
    plat::WindowId sheet = WaitSheet("Adjustment");
    // Yellow marks a page that waits for somebody, on the header as well as on the text. The
    // results page below is marked in the same way.
    EXPECT_EQ(background(ostra::IDC_WIZ_SLOT_MODULE), RGB(255, 255, 0));
    EXPECT_EQ(background(ostra::IDC_WIZ_TEXT), RGB(255, 255, 0));
    Next();
    EXPECT_EQ(background(ostra::IDC_WIZ_TITLE), RGB(255, 255, 0));
    CancelWizard(sheet);

    sheet = WaitSheet("Adjustment");
    ASSERT_TRUE(D().WaitIdle());
    // CLR_NONE means that the control has no background colour of its own, so the page is not
    // highlighted.
    EXPECT_EQ(background(ostra::IDC_WIZ_SLOT_MODULE), CLR_NONE);
    Next();
    EXPECT_EQ(background(ostra::IDC_WIZ_TITLE), CLR_NONE);
    CancelWizard(sheet);
    WaitEnd();
}

// The real period: Next two seconds after an instruction page was shown, unless Back came first.
TEST_F(WizardPagesTest, AutomaticAdvancePressesNextAfterTwoSecondsAndBackCancelsIt) {
    WizardCase c = Case(M2xxSlot3, ModeVerification, UserManufacturing, QX_21, {PulseWidth});
    c.autoAdvance = 1;
    c.noWait = 1;
    ASSERT_NO_FATAL_FAILURE(Start({c}));
    plat::WindowId sheet = WaitSheet("Verification");
    // The clock starts after the sheet was noticed, a little later than the page's own timer. The
    // lower limit of 1900 milliseconds allows for that, and the upper one of 6000 leaves room for
    // a slow machine.
    const auto shown = std::chrono::steady_clock::now();
    const std::string firstResults = "Verification - Module+Probe Timing C0/C1/C2/C3 Results";
    ASSERT_TRUE(D().WaitText(ostra::IDC_WIZ_TITLE, firstResults.c_str(), 10000));
    const auto advanced = std::chrono::steady_clock::now();
    EXPECT_GE(advanced - shown, std::chrono::milliseconds(1900));
    EXPECT_LT(advanced - shown, std::chrono::milliseconds(6000));
    // The results page (index 1) goes on by itself too; the next instruction page (index 2)
    // starts its own timer, id 202, which Back cancels.
    const std::string secondInstructions = "Verification - Module+Probe Timing D0/D1/A0/A1 Instructions";
    ASSERT_TRUE(D().WaitText(ostra::IDC_WIZ_TITLE, secondInstructions.c_str(), 10000));
    // Posted to the page's window while the second instruction page is still showing, so that the
    // handler records the id of the timer that is running. After Back it would be too late.
    ASSERT_TRUE(plat::PostMessage(plat::ToHwnd(D().FindWindowByTemplate(ostra::IDD_WIZ_INSTRUCTION_PAGE)),
                                  kRecordTimer));
    ASSERT_TRUE(D().Wizard(WizardButton::Back));
    EXPECT_EQ(Title(), firstResults);
    // One second longer than the period: a timer that had survived Back would have fired by now
    // and changed the title.
    std::this_thread::sleep_for(std::chrono::milliseconds(CWizBasePage::kAAPeriodMs + 1000));
    ASSERT_TRUE(D().WaitIdle());
    EXPECT_EQ(Title(), firstResults);
    CancelWizard(sheet);
    WaitEnd();
    // Exactly one message was posted, so there is one id: 200 plus the page's index 2.
    EXPECT_EQ(m_outcomes[0].timers, std::vector<UINT_PTR>{202});
    // The direction starts at 1 in new wizard data; Back has set it to 0, and it stayed so because
    // nothing advanced afterwards.
    EXPECT_EQ(m_outcomes[0].directionNext, 0);
}

}  // namespace
