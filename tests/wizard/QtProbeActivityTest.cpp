// The probe activity monitor in real windows: the Qt display, offscreen, against the bench. Its
// snapshots show the column headings, every row's names and lamps, the lamps of stuck channels
// (low, high, toggling) and the colour key; the scroller's bar shows once its rows outgrow it and
// scrolls them.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScrollBar>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CWnd.h"
#include "platform/ui_qt/QtWindowMirror.h"
#include "resources/bitmaps/OstracalBitmaps.h"
#include "resources/dialogs/OstracalDialogs.h"
#include "resources/dialogs/ProbeActivity.h"
#include "resources/dialogs/WizardPageTemplates.h"
#include "module/CAcqModuleArray.h"
#include "tests/harness/WizardProgram.h"
#include "tests/support/ScopedBench.h"
#include "tests/ui_qt/QtTestSupport.h"
#include "wizard/CWizBasePage.h"
#include "wizard/CWizData.h"
#include "wizard/CWizSheet.h"
#include "wizard/CcdScrolledWnd.h"
#include "wizard/ProbeActivityChildDialog.h"
#include "wizard/ProbeActivityPage.h"
#include "wizard/WizGroupPages.h"

namespace qttest::activity {
namespace {

// An OstraM230 of four sections, all channels low but some held high and some toggling.
const char* const kScenario =
    "[frame.0]\n[module.0]\nslot = 3\nmodel_code = 0x5A1\nidentity = Vantrel,OstraM230,B030117,FVER:5.6.14\n"
    "[fault.0]\ntarget = module\nmodule = module.0\nkind = stuck\nchannel = C1[0], C1[1], C1[2], C1[3], "
    "E3[7]\n"
    "level = high\n"
    "[fault.1]\ntarget = module\nmodule = module.0\nkind = stuck\nchannel = C0[4], C0[5], QL1\nlevel = "
    "toggle\n";

int RunMonitorWizard() {
    return harness::RunWizardProgram([](harness::WizardProgramContext& program) {
        CWizData data(program.modules.GetAt(0), &program.modules, nullptr, nullptr);
        data.Mode(ModeAdjustment);
        data.User(UserManufacturing);
        for (int proc = 0; proc < kNumProcTypes; ++proc)
            data.SelectProcedure(proc, proc == InputResistance);
        data.DisplayProbeActivityButton(1);
        return static_cast<int>(harness::RunStandInWizard(data, ModeAdjustment, UserManufacturing));
    });
}

int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += match(image.pixel(x, y)) ? 1 : 0;
    }
    return count;
}

bool Dark(QRgb pixel) {
    return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// The ink of a lamp in its upper quarter (a high lamp's bar) and in its lower half (a low lamp's).
struct Ink {
    int top = 0;
    int bottom = 0;
};
Ink LampInk(const QImage& picture, const QRect& area) {
    const QRect top(area.left(), area.top(), area.width(), 4);
    const QRect bottom(area.left(), area.top() + 8, area.width(), 8);
    return {CountPixels(picture, top, Dark), CountPixels(picture, bottom, Dark)};
}

class QtProbeActivityTest : public QtDisplayTest {
protected:
    // A row's control, the rows counted from the top of the box.
    plat::WindowId RowControl(plat::WindowId monitor, int row, int id) {
        const std::vector<plat::WindowId> rows =
            plat::ChildWindows(FindControl(monitor, ostra::IDC_ACTIVITY_SCROLLER));
        return row < static_cast<int>(rows.size()) ? FindControl(rows[static_cast<size_t>(row)], id) : 0;
    }
    const plat::MirroredWindow* Mirrored(plat::WindowId id) {
        for (const plat::MirroredWindow* window : m_display->Mirror().Windows()) {
            if (window->state.id == id)
                return window;
        }
        return nullptr;
    }
};

TEST_F(QtProbeActivityTest, TheMonitorIsReadableInItsSnapshots) {
    testsupport::ScopedBench bench(kScenario);
    ASSERT_TRUE(bench.Started());
    StartProgram(RunMonitorWizard);
    plat::WindowId sheet = 0;
    ASSERT_TRUE(PumpUntil([&] {
        sheet = FindTopLevelByCaption("Adjustment");
        return sheet && ShownWidget(sheet) &&
               ShownWidget(FindControl(sheet, ostra::IDC_BUTTON_PROBE_ACTIVITY));
    })) << plat::DescribeUiActivity();
    Click(ShownWidget(FindControl(sheet, ostra::IDC_BUTTON_PROBE_ACTIVITY)));
    ASSERT_NE(WaitForWindow(ostra::IDD_PROBE_ACTIVITY), nullptr);
    const plat::WindowId monitor = FindTopLevel(ostra::IDD_PROBE_ACTIVITY);
    const QImage shown = WaitForSnapshot(QStringLiteral("157-Activity-shown-1.png"));
    ASSERT_FALSE(shown.isNull());

    // The headings, the bit numbers and every row's names are drawn in dark ink.
    std::vector<plat::WindowId> texts = {FindControl(monitor, ostra::IDC_ACTIVITY_PROBE_HEADING_1),
                                         FindControl(monitor, ostra::IDC_ACTIVITY_PROBE_HEADING_2)};
    for (int bit = 0; bit < 8; ++bit)
        texts.push_back(FindControl(monitor, ostra::BitLabelId(bit)));
    for (int row = 0; row < 8; ++row) {
        for (int id : {ostra::IDC_ACTIVITY_SECT1_NAME, ostra::IDC_ACTIVITY_SECT2_NAME,
                       ostra::IDC_ACTIVITY_CLKQUAL_NAME})
            texts.push_back(RowControl(monitor, row, id));
    }
    for (plat::WindowId text : texts) {
        ASSERT_NE(text, 0u);
        SCOPED_TRACE(ModelOf(text).text.GetString());
        EXPECT_GT(CountPixels(shown, RectInTopLevel(text), Dark), 8);
    }
    // The key: a bar of each lead's colour where its hidden placeholder is.
    for (int bit = 0; bit < 8; ++bit) {
        const COLORREF colour = ProbeActivityPage::KeyColor(bit);
        const QRect area = RectInTopLevel(FindControl(monitor, ostra::KeyPlaceholderId(bit)));
        EXPECT_GE(CountPixels(shown, area,
                              [&](QRgb p) {
                                  return qRed(p) == GetRValue(colour) && qGreen(p) == GetGValue(colour) &&
                                         qBlue(p) == GetBValue(colour);
                              }),
                  30)
            << bit;
    }
    // Eight rows fit in the box: its bar stays hidden.
    const plat::MirroredWindow* scroller = Mirrored(FindControl(monitor, ostra::IDC_ACTIVITY_SCROLLER));
    ASSERT_NE(scroller, nullptr);
    ASSERT_TRUE(scroller->vbar);
    EXPECT_FALSE(scroller->vbar->isVisible());

    // Once polled, the lamps show the channels: held high, low, toggling. The picture taken when
    // the window closes shows them.
    const plat::WindowId high = RowControl(monitor, 7, ostra::Sect1LampId(0));
    const plat::WindowId low = RowControl(monitor, 7, ostra::Sect1LampId(7));
    const plat::WindowId toggling = RowControl(monitor, 7, ostra::Sect2LampId(4));
    ASSERT_TRUE(PumpUntil([&] {
        return plat::LastBitmapId(ModelOf(high).paint) == ostra::IDB_LAMP_HIGH &&
               plat::LastBitmapId(ModelOf(low).paint) == ostra::IDB_LAMP_LOW;
    })) << plat::DescribeUiActivity();
    PumpFor(100);
    // Where they are: the windows go with the window.
    const QRect highArea = RectInTopLevel(high);
    const QRect lowArea = RectInTopLevel(low);
    const QRect toggleArea = RectInTopLevel(toggling);
    Click(ShownWidget(FindControl(monitor, ostra::IDC_ACTIVITY_CLOSE)));
    const QImage closed = WaitForSnapshot(QStringLiteral("157-Activity-closed-1.png"));
    ASSERT_FALSE(closed.isNull());
    const Ink highInk = LampInk(closed, highArea);
    const Ink lowInk = LampInk(closed, lowArea);
    const Ink toggleInk = LampInk(closed, toggleArea);
    EXPECT_GT(highInk.top, 8);
    EXPECT_EQ(highInk.bottom, 0);
    EXPECT_EQ(lowInk.top, 0);
    EXPECT_GT(lowInk.bottom, 20);
    EXPECT_GT(toggleInk.top, 4);
    EXPECT_GT(toggleInk.bottom, 4);

    Click(ShownWidget(FindControl(sheet, IDCANCEL)));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* b = dynamic_cast<QMessageBox*>(widget); b && b->isVisible())
                box = b;
        }
        return box != nullptr;
    })) << plat::DescribeUiActivity();
    box->button(QMessageBox::Yes)->click();
    ASSERT_TRUE(WaitForProgramEnd()) << plat::DescribeUiActivity();
}

// Twelve rows in the monitor's box: more than it holds. The bar shows and scrolls the rows.
int RunTwelveRows() {
    ostra::OstracalDialogs::Register();
    ostra::OstracalBitmaps::Register();
    // The monitor's box, in the display's dialog units.
    CRect box(0, 0, 260, 102);
    CWnd window;
    window.MapDialogRect(&box);
    box.OffsetRect(10, 10);
    if (!window.Create(nullptr, "Rows", WS_CAPTION | WS_SYSMENU,
                       CRect(40, 40, 60 + box.right, 60 + box.bottom), nullptr, 0))
        return 1;
    CcdScrolledWnd scroller;
    scroller.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, box, &window,
                    ostra::IDC_ACTIVITY_SCROLLER);
    std::vector<std::unique_ptr<ProbeActivityChildDialog>> rows;
    int top = 0;
    int height = 0;
    for (int k = 11; k >= 0; --k) {
        rows.push_back(std::make_unique<ProbeActivityChildDialog>(nullptr, k, &scroller));
        rows.back()->Create();
        CRect rect;
        rows.back()->GetWindowRect(&rect);
        rows.back()->MoveWindow(0, top, rect.Width(), rect.Height());
        rows.back()->Sect1Level(0, k % 2 ? ChannelActivityHigh : ChannelActivityLow);
        height = rect.Height();
        top += height;
    }
    scroller.SetScrollSizes(CSize(0, top), CSize(0, height));
    window.ShowWindow(SW_SHOW);
    MSG msg;
    while (plat::GetMessage(&msg))
        plat::DispatchMessage(&msg);
    return 0;
}

TEST_F(QtProbeActivityTest, TheBoxShowsItsBarOnceItsRowsOutgrowItAndTheBarScrollsThem) {
    StartProgram(RunTwelveRows);
    plat::WindowId window = 0;
    ASSERT_TRUE(PumpUntil([&] {
        window = FindTopLevelByCaption("Rows");
        return window && ShownWidget(window);
    })) << plat::DescribeUiActivity();
    const QImage picture = WaitForSnapshot(QStringLiteral("Rows-shown-1.png"));
    ASSERT_FALSE(picture.isNull());
    const plat::WindowId box = FindControl(window, ostra::IDC_ACTIVITY_SCROLLER);
    const plat::MirroredWindow* scroller = Mirrored(box);
    ASSERT_NE(scroller, nullptr);
    ASSERT_TRUE(scroller->vbar);
    EXPECT_TRUE(scroller->vbar->isVisible());
    // The bar is drawn at the box's right edge.
    const QRect bar = scroller->vbar->geometry().translated(RectInTopLevel(box).topLeft());
    EXPECT_TRUE(HasSeveralColours(picture, bar));

    const std::vector<plat::WindowId> rows = plat::ChildWindows(box);
    ASSERT_EQ(rows.size(), 12u);
    const int rowHeight = ModelOf(rows[0]).rect.Height();
    // The bar's down arrow: the rows move up by one row.
    QScrollBar* vbar = scroller->vbar;
    vbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_TRUE(PumpUntil([&] { return ModelOf(rows[0]).rect.top == -rowHeight; }))
        << ModelOf(rows[0]).rect.top;
    EXPECT_TRUE(PumpUntil([&] { return vbar->value() == rowHeight; })) << vbar->value();
    // To the bottom, and no further.
    vbar->triggerAction(QAbstractSlider::SliderToMaximum);
    const int range = 12 * rowHeight - ModelOf(box).rect.Height();
    ASSERT_TRUE(PumpUntil([&] { return ModelOf(rows[0]).rect.top == -range; })) << ModelOf(rows[0]).rect.top;
    // The last row ends at the box's bottom.
    EXPECT_EQ(ModelOf(rows.back()).rect.bottom, ModelOf(box).rect.Height());
    m_program->PostQuit(0);
    ASSERT_TRUE(WaitForProgramEnd()) << plat::DescribeUiActivity();
}

}  // namespace
}  // namespace qttest::activity
