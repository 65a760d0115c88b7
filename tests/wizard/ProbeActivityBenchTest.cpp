// The probe activity monitor through the scripted display, against the bench: the window the
// Probe Activity Monitor button opens beside the wizard, its rows and labels for a four-section
// and a two-section module, the lamps of stuck channels, the colour key, focusing and reopening,
// a wizard without a module, and the poll that leaves the module alone while a results page runs
// a procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "module/CAcqModule.h"
#include "module/CAcqModuleArray.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/Display.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui_scripted/Driver.h"
#include "resources/dialogs/ProbeActivity.h"
#include "resources/dialogs/WizardPageTemplates.h"
#include "resources/bitmaps/OstracalBitmaps.h"
#include "tests/harness/WizardProgram.h"
#include "tests/support/ScopedBench.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tests/wizard/ScriptedLauncher.h"
#include "wizard/CWizBasePage.h"
#include "wizard/CWizData.h"
#include "wizard/CWizResultPage.h"
#include "wizard/CWizSheet.h"
#include "wizard/ProbeActivityPage.h"
#include "wizard/WizGroupPages.h"

namespace {

using plat::WindowId;
using plat::WizardButton;
using plat::scripted::ControlPath;
using plat::scripted::Driver;

constexpr DWORD kStepLimitMs = 30000;
// A few polls, at the monitor's period.
constexpr auto kThreePolls = std::chrono::milliseconds(3 * ProbeActivityPage::kPollPeriodMs);
constexpr auto kLampWait = std::chrono::milliseconds(15000);

// An OstraM230 of four sections in slot 3 and a Tarn module of two in slot 5; `extra` adds keys
// to the first module and sections.
std::string Scenario(const std::string& firstModuleKeys = "", const std::string& sections = "") {
    return "[frame.0]\n[module.0]\nslot = 3\nmodel_code = 0x5A1\nidentity = "
           "Vantrel,OstraM230,B030117,FVER:5.6.14\n" +
           firstModuleKeys +
           "[module.1]\nslot = 5\nmodel_code = 0x5AA\nidentity = Vantrel,Tarn-A,C050002,FVER:5.7.0\nwidth = "
           "68\n" +
           sections;
}

std::string Stuck(int index, const char* channel, const char* level) {
    return "[fault." + std::to_string(index) +
           "]\ntarget = module\nmodule = module.0\nkind = stuck\nchannel = " + channel +
           "\nlevel = " + level + "\n";
}

enum ModuleAt { M2xxSlot3, TarnSlot5, NoModule };

struct ActivityCase {
    ModuleAt module = M2xxSlot3;
    std::vector<ProcType> procs = {InputResistance};
};

class ProbeActivityBenchTest : public testsupport::TestDirectoryTest {
protected:
    void TearDown() override {
        m_driver.reset();
        m_bench.reset();
        TestDirectoryTest::TearDown();
    }

    void Start(std::vector<ActivityCase> cases, const std::string& scenario = Scenario()) {
        m_cases = std::move(cases);
        m_bench = std::make_unique<testsupport::ScopedBench>(scenario);
        ASSERT_TRUE(m_bench->Started());
        m_driver = std::make_unique<Driver>(kStepLimitMs);
        auto started = m_driver->Start([this](int, char**) { return RunWizards(); });
        ASSERT_TRUE(started) << started.error();
    }

    int RunWizards() {
        return harness::RunWizardProgram([this](harness::WizardProgramContext& program) {
            for (const ActivityCase& c : m_cases)
                RunWizard(program.modules, c);
            return 0;
        });
    }

    static void RunWizard(CAcqModuleArray& modules, const ActivityCase& c) {
        CWizData data(c.module == NoModule ? nullptr : modules.GetAt(c.module), &modules, nullptr, nullptr);
        data.Mode(ModeAdjustment);
        data.User(UserManufacturing);
        for (int proc = 0; proc < kNumProcTypes; ++proc)
            data.SelectProcedure(proc, 0);
        for (ProcType proc : c.procs)
            data.SelectProcedure(proc, 1);
        data.DisplayProbeActivityButton(1);
        harness::RunStandInWizard(data, ModeAdjustment, UserManufacturing);
    }

    Driver& D() { return *m_driver; }

    WindowId WaitSheet() {
        WindowId sheet = 0;
        auto shown = D().WaitWindow("Adjustment", &sheet);
        EXPECT_TRUE(shown) << shown.error();
        return sheet;
    }
    // Presses the Probe Activity Monitor button and waits for the monitor.
    WindowId OpenMonitor() {
        auto clicked = D().Click(ostra::IDC_BUTTON_PROBE_ACTIVITY);
        EXPECT_TRUE(clicked) << clicked.error();
        WindowId window = 0;
        auto shown = D().WaitWindow(ostra::IDD_PROBE_ACTIVITY, &window);
        EXPECT_TRUE(shown) << shown.error();
        return window;
    }
    void CancelWizard(WindowId sheet) {
        ASSERT_TRUE(D().Wizard(WizardButton::Cancel));
        auto asked = D().WaitBox(nullptr, "Are you sure you want to cancel?");
        ASSERT_TRUE(asked) << asked.error();
        ASSERT_TRUE(D().AnswerBox(IDYES));
        auto gone = D().WaitWindowGone(sheet);
        ASSERT_TRUE(gone) << gone.error();
    }
    void WaitEnd() {
        int code = -1;
        auto exited = D().WaitExit(&code);
        ASSERT_TRUE(exited) << exited.error();
        EXPECT_EQ(code, 0);
    }

    std::vector<WindowId> Rows(WindowId monitor) {
        return plat::ChildWindows(D().FindControlIn(monitor, ostra::IDC_ACTIVITY_SCROLLER));
    }
    // A control of a row, the rows counted from the top.
    plat::WindowState RowControl(int row, int id) { return D().StateOf(D().FindControlAt(Path(row, id))); }
    static ControlPath Path(int row, int id) {
        ControlPath path(ostra::IDC_ACTIVITY_SCROLLER);
        path.steps.emplace_back(row, id);
        return path;
    }
    UINT Lamp(int row, int id) { return plat::LastBitmapId(RowControl(row, id).paint); }
    bool WaitLamp(int row, int id, UINT bitmap) {
        return testsupport::WaitUntil([&] { return Lamp(row, id) == bitmap; }, kLampWait);
    }
    size_t WindowsOfTemplate(UINT templateId) {
        const std::vector<plat::WindowState> all = plat::SnapshotAllWindows();
        return static_cast<size_t>(std::count_if(
            all.begin(), all.end(), [&](const plat::WindowState& s) { return s.templateId == templateId; }));
    }
    std::vector<std::string> Transcript() { return m_bench->context().transcript().Lines(); }

    wizardtest::ScriptedLauncher m_launcher;
    std::vector<ActivityCase> m_cases;
    std::unique_ptr<testsupport::ScopedBench> m_bench;
    std::unique_ptr<Driver> m_driver;
};

bool IsActivityQuery(const std::string& line) {
    return line.find("< STAT:MON:CACT:") != std::string::npos;
}

TEST_F(ProbeActivityBenchTest, TheButtonOpensOneWindowWithARowPerHalfSectionBesideTheUsableWizard) {
    ASSERT_NO_FATAL_FAILURE(Start({{M2xxSlot3}, {TarnSlot5}}));
    WindowId sheet = WaitSheet();
    const WindowId monitor = OpenMonitor();
    EXPECT_EQ(D().Caption(monitor), "Activity");
    // Beside the wizard, not over it.
    const CRect own = D().StateOf(monitor).rect;
    const CRect wizard = D().StateOf(sheet).rect;
    EXPECT_TRUE(own.left >= wizard.right || own.right <= wizard.left || own.top >= wizard.bottom ||
                own.bottom <= wizard.top)
        << own.left << "," << own.top << " " << wizard.left << "," << wizard.top;

    // Four sections, eight rows: the top one section 3's second half, the bottom one section 0's
    // first half.
    const std::vector<WindowId> rows = Rows(monitor);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(RowControl(0, ostra::IDC_ACTIVITY_SECT1_NAME).text, "E3(7-0)");
    EXPECT_EQ(RowControl(0, ostra::IDC_ACTIVITY_SECT2_NAME).text, "E2(7-0)");
    EXPECT_EQ(RowControl(0, ostra::IDC_ACTIVITY_CLKQUAL_NAME).text, "QL3");
    EXPECT_EQ(RowControl(7, ostra::IDC_ACTIVITY_SECT1_NAME).text, "C1(7-0)");
    EXPECT_EQ(RowControl(7, ostra::IDC_ACTIVITY_SECT2_NAME).text, "C0(7-0)");
    EXPECT_EQ(RowControl(7, ostra::IDC_ACTIVITY_CLKQUAL_NAME).text, "QL1");
    // Stacked from the top, each directly below the one before, all inside the box: no bar.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(D().StateOf(rows[i]).rect.top, D().StateOf(rows[i - 1]).rect.bottom) << i;
    const plat::WindowState scroller = D().StateOf(D().FindControlIn(monitor, ostra::IDC_ACTIVITY_SCROLLER));
    EXPECT_EQ(D().StateOf(rows.front()).rect.top, 0);
    EXPECT_LE(D().StateOf(rows.back()).rect.bottom, scroller.rect.Height());
    EXPECT_TRUE(scroller.vscroll.present);
    EXPECT_FALSE(scroller.vscroll.shown);
    // Every lamp starts as toggling; nothing on the bench toggles, so the first poll puts them low.
    EXPECT_EQ(Lamp(7, ostra::Sect2LampId(0)), ostra::IDB_LAMP_ACTIVE);
    EXPECT_TRUE(WaitLamp(7, ostra::Sect2LampId(0), ostra::IDB_LAMP_LOW));
    EXPECT_TRUE(WaitLamp(0, ostra::IDC_ACTIVITY_CLKQUAL_LAMP, ostra::IDB_LAMP_LOW));

    // The colour key: the placeholders hidden, a bar of the lead's colour in each one's place.
    const plat::WindowState window = D().StateOf(monitor);
    std::vector<COLORREF> bars;
    for (int bit = 0; bit < 8; ++bit) {
        const plat::WindowState placeholder =
            D().StateOf(D().FindControlIn(monitor, ostra::KeyPlaceholderId(bit)));
        EXPECT_FALSE(placeholder.visible) << bit;
        for (const plat::PaintOp& op : window.paint) {
            if (op.kind == plat::PaintOp::Kind::FillRect && op.rect.Height() == 4 &&
                placeholder.rect.PtInRect(op.rect.CenterPoint()))
                bars.push_back(op.color);
        }
    }
    EXPECT_EQ(bars,
              (std::vector<COLORREF>{RGB(0, 0, 0), RGB(128, 128, 0), RGB(255, 0, 0), RGB(255, 128, 0),
                                     RGB(255, 255, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(128, 0, 255)}));
    EXPECT_EQ(D().Text(ostra::BitLabelId(7)), "7");
    EXPECT_EQ(D().Text(ostra::BitLabelId(0)), "0");

    // The wizard stays usable beside it; the button on the next page brings the same window
    // forward instead of opening a second one.
    ASSERT_TRUE(D().Wizard(WizardButton::Next));
    ASSERT_TRUE(D().WaitIdle());
    EXPECT_EQ(D().Text(ostra::IDC_WIZ_TITLE), "Adjustment - Module+MIC Results");
    // The technician brings the wizard to the front, as a click into it would.
    CWnd::FromHandle(plat::ToHwnd(sheet))->BringWindowToTop();
    ASSERT_EQ(D().TopWindow(), sheet);
    ASSERT_TRUE(D().Click(ostra::IDC_BUTTON_PROBE_ACTIVITY));
    EXPECT_EQ(D().TopWindow(), monitor);
    EXPECT_EQ(WindowsOfTemplate(ostra::IDD_PROBE_ACTIVITY), 1u);

    // Closed and opened again: a new window with its rows built anew.
    ASSERT_TRUE(D().Click(ostra::IDC_ACTIVITY_CLOSE));
    ASSERT_TRUE(D().WaitWindowGone(monitor));
    EXPECT_EQ(WindowsOfTemplate(ostra::IDD_PROBE_ACTIVITY_ROW), 0u);
    const WindowId again = OpenMonitor();
    EXPECT_NE(again, monitor);
    EXPECT_EQ(Rows(again).size(), 8u);
    EXPECT_EQ(Lamp(7, ostra::Sect2LampId(0)), ostra::IDB_LAMP_ACTIVE);
    // The close box closes it as well.
    ASSERT_TRUE(D().Close(again));
    ASSERT_TRUE(D().WaitWindowGone(again));
    // Open when the wizard ends, it goes with the wizard.
    OpenMonitor();
    ASSERT_NO_FATAL_FAILURE(CancelWizard(sheet));
    ASSERT_TRUE(D().WaitGone(ostra::IDD_PROBE_ACTIVITY));

    // Two sections, four rows: A1/A0 with CK1 at the top, A3/A2 with CK0 at the bottom.
    sheet = WaitSheet();
    const WindowId tarn = OpenMonitor();
    ASSERT_EQ(Rows(tarn).size(), 4u);
    EXPECT_EQ(RowControl(0, ostra::IDC_ACTIVITY_SECT1_NAME).text, "A1(7-0)");
    EXPECT_EQ(RowControl(0, ostra::IDC_ACTIVITY_SECT2_NAME).text, "A0(7-0)");
    EXPECT_EQ(RowControl(0, ostra::IDC_ACTIVITY_CLKQUAL_NAME).text, "CK1");
    EXPECT_EQ(RowControl(3, ostra::IDC_ACTIVITY_SECT1_NAME).text, "A3(7-0)");
    EXPECT_EQ(RowControl(3, ostra::IDC_ACTIVITY_SECT2_NAME).text, "A2(7-0)");
    EXPECT_EQ(RowControl(3, ostra::IDC_ACTIVITY_CLKQUAL_NAME).text, "CK0");
    ASSERT_NO_FATAL_FAILURE(CancelWizard(sheet));
    WaitEnd();
}

// At a threshold of 0 V every unrouted channel reads high and toggles; stuck faults hold chosen
// channels low, high or toggling. Each lands on its row and bit.
TEST_F(ProbeActivityBenchTest, StuckChannelsShowTheirLampsAndAToggleShowsTheArrowWhateverItsLevel) {
    const std::string faults = Stuck(0, "C1[7]", "low") + Stuck(1, "C0[0]", "high") +
                               Stuck(2, "QL1", "toggle") + Stuck(3, "E3[2], E2[5]", "high") +
                               Stuck(4, "QL3", "low");
    ASSERT_NO_FATAL_FAILURE(Start({{M2xxSlot3}}, Scenario("threshold = 0\n", faults)));
    const WindowId sheet = WaitSheet();
    OpenMonitor();
    ASSERT_TRUE(WaitLamp(7, ostra::Sect1LampId(7), ostra::IDB_LAMP_LOW));
    struct Lit {
        int row;
        int id;
        UINT bitmap;
    } lit[] = {
        {7, ostra::Sect2LampId(0), ostra::IDB_LAMP_HIGH},
        {7, ostra::IDC_ACTIVITY_CLKQUAL_LAMP, ostra::IDB_LAMP_ACTIVE},  // toggling, level low
        {7, ostra::Sect1LampId(6), ostra::IDB_LAMP_ACTIVE},             // toggling, level high
        {0, ostra::Sect1LampId(2), ostra::IDB_LAMP_HIGH},
        {0, ostra::Sect2LampId(5), ostra::IDB_LAMP_HIGH},
        {0, ostra::IDC_ACTIVITY_CLKQUAL_LAMP, ostra::IDB_LAMP_LOW},
        {1, ostra::Sect1LampId(2), ostra::IDB_LAMP_ACTIVE},
    };
    for (const Lit& l : lit) {
        SCOPED_TRACE(testing::Message() << "row " << l.row << ", control " << l.id);
        EXPECT_TRUE(WaitLamp(l.row, l.id, l.bitmap)) << "it shows " << Lamp(l.row, l.id);
    }
    ASSERT_NO_FATAL_FAILURE(CancelWizard(sheet));
    WaitEnd();
}

TEST_F(ProbeActivityBenchTest, WithoutAModuleTheWindowHasNoRowsAndAsksNoModule) {
    ASSERT_NO_FATAL_FAILURE(Start({{NoModule, {}}}));
    const WindowId sheet = WaitSheet();
    const WindowId monitor = OpenMonitor();
    EXPECT_TRUE(Rows(monitor).empty());
    std::this_thread::sleep_for(kThreePolls);
    ASSERT_TRUE(D().WaitIdle());
    EXPECT_TRUE(D().StateOf(monitor).visible);
    const std::vector<std::string> transcript = Transcript();
    EXPECT_EQ(std::count_if(transcript.begin(), transcript.end(), IsActivityQuery), 0);
    ASSERT_NO_FATAL_FAILURE(CancelWizard(sheet));
    WaitEnd();
}

// A procedure that shows a box runs a message loop, in which the monitor's timer fires; its poll
// must not put queries between the procedure's commands. Once the procedure is over, it polls again.
TEST_F(ProbeActivityBenchTest, WhileAResultsPageRunsAProcedureThePollAsksTheModuleNothing) {
    m_launcher.SetDuring([](CWizResultPage& page, int) {
        page.Module()->GetRunStateString();
        AfxMessageBox("The procedure waits for the technician.");
        page.Module()->GetRunStateString();
    });
    ASSERT_NO_FATAL_FAILURE(Start({{M2xxSlot3}}));
    const WindowId sheet = WaitSheet();
    OpenMonitor();
    ASSERT_TRUE(WaitLamp(7, ostra::Sect2LampId(0), ostra::IDB_LAMP_LOW));
    ASSERT_TRUE(D().Wizard(WizardButton::Next));
    auto asked = D().WaitBox(nullptr, "The procedure waits");
    ASSERT_TRUE(asked) << asked.error();
    std::this_thread::sleep_for(kThreePolls);
    ASSERT_TRUE(D().AnswerBox(IDOK));
    ASSERT_TRUE(D().WaitIdle());
    const auto marker = [](const std::string& line) { return line.ends_with("< STAT:ACQ?"); };
    // The monitor polls again after the procedure.
    std::vector<std::string> transcript;
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            transcript = Transcript();
            const auto last = std::find_if(transcript.rbegin(), transcript.rend(), marker);
            return last != transcript.rend() && std::any_of(transcript.rbegin(), last, IsActivityQuery);
        },
        kLampWait));
    const auto first = std::find_if(transcript.begin(), transcript.end(), marker);
    const auto last = std::find_if(transcript.rbegin(), transcript.rend(), marker).base();
    ASSERT_TRUE(first != transcript.end() && first < last);
    EXPECT_EQ(std::count_if(first, last, IsActivityQuery), 0);
    ASSERT_NO_FATAL_FAILURE(CancelWizard(sheet));
    WaitEnd();
}

}  // namespace
