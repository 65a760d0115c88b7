// OstraCalAdjust in real windows, offscreen, against the bench: the main frame with its menu,
// empty view and status bar, the register dialog and the About box with the tool's own icon,
// each saved as a picture when shown and checked to be drawn.
#include <QDir>
#include <QImage>

#include <functional>

#include "platform/ui/Input.h"
#include "programs/ostracaladjust/AdjustMain.h"
#include "resources/adjust/AdjustResource.h"
#include "tests/support/ScopedBench.h"
#include "tests/ui_qt/QtTestSupport.h"

namespace qttest {
namespace {

constexpr const char* kScenario =
    "[fixture]\ncom = 1\nmodel = 2\n[ostracaladjust.Kalder]\nCommandPause = 5\nAnswerWait = 500\n";

// Tells which controls must show more than one colour. A static without text is rightly blank, and
// windows, dialogs and views only hold other controls; a kind not named here counts as drawn.
bool Drawn(const plat::WindowState& state) {
    switch (state.kind) {
    case plat::WindowKind::Static:
        return !state.text.IsEmpty();
    case plat::WindowKind::Window:
    case plat::WindowKind::Dialog:
    case plat::WindowKind::View:
        return false;
    default:
        return true;
    }
}

class QtAdjust : public QtDisplayTest {
protected:
    void SetUp() override {
        QtDisplayTest::SetUp();
        // The bench has to run before the program is started. If it did not start, the assertion
        // leaves SetUp and the program is not launched.
        m_bench = std::make_unique<testsupport::ScopedBench>(kScenario);
        ASSERT_TRUE(m_bench->Started());
        StartProgram([] {
            // argv needs writable characters, so the name is a local array instead of a literal.
            // Both arrays live until AdjustProgramMain returns.
            char name[] = "ostracaladjust";
            char* argv[] = {name, nullptr};
            return adjust::AdjustProgramMain(1, argv);
        });
    }
    void TearDown() override {
        // The base class finishes first, so the bench is still there during its teardown.
        QtDisplayTest::TearDown();
        m_bench.reset();
    }

    // Every visible control that draws something has more than one colour in the picture.
    void ExpectControlsDrawn(const QImage& picture, plat::WindowId window, int atLeast) {
        // A null picture ends only this function, not the calling test. The listing of the
        // snapshot directory shows which names were really saved.
        ASSERT_FALSE(picture.isNull()) << qPrintable(QDir(SnapshotDir()).entryList().join(u' '));
        int checked = 0;
        // A std::function, because the lambda calls itself for the children of each window.
        std::function<void(plat::WindowId)> visit = [&](plat::WindowId parent) {
            for (plat::WindowId child : plat::ChildWindows(parent)) {
                const plat::WindowState state = ModelOf(child);
                // This also skips everything inside a hidden or empty window, as its children are
                // not visited.
                if (!state.visible || state.rect.IsRectEmpty())
                    continue;
                if (Drawn(state)) {
                    ++checked;
                    EXPECT_TRUE(HasSeveralColours(picture, RectInTopLevel(child)))
                        << plat::WindowKindName(state.kind) << " " << state.controlId << " \""
                        << state.text.GetString() << "\" is blank";
                }
                // Runs for containers too, which are not counted themselves but hold controls that
                // are.
                visit(child);
            }
        };
        visit(window);
        // Without a lower limit a window with no controls at all would pass.
        EXPECT_GE(checked, atLeast);
    }

    // A timeout is recorded as a failure but does not stop the test, and the value returned is
    // what the last poll found, possibly 0. Callers therefore assert that it is not 0.
    plat::WindowId WaitForFrame() {
        plat::WindowId frame = 0;
        EXPECT_TRUE(PumpUntil([&] {
            frame = FindTopLevelByCaption("Untitled - OstraCalAdjust");
            return frame && ShownWidget(frame);
        })) << plat::DescribeUiActivity();
        return frame;
    }

    std::unique_ptr<testsupport::ScopedBench> m_bench;
};

TEST_F(QtAdjust, TheMainFrameAndTheRegisterDialogAreDrawn) {
    const plat::WindowId frame = WaitForFrame();
    ASSERT_NE(frame, 0u);
    const QImage main = WaitForSnapshot(QStringLiteral("Untitled_-_OstraCalAdjust-shown-1.png"));
    ExpectControlsDrawn(main, frame, 1);  // the status bar
    // The menu bar above the client area has its texts.
    EXPECT_TRUE(HasSeveralColours(main, QRect(0, 0, main.width(), 18)));

    ASSERT_TRUE(plat::PostMenuInput(frame, adjust::ID_SETTINGS_REGISTERS));
    // The command is only posted, so the dialog has to be waited for before its id can be looked
    // up.
    ASSERT_NE(WaitForWindow(adjust::IDD_REGISTERS), nullptr);
    const plat::WindowId dialog = FindTopLevel(adjust::IDD_REGISTERS);
    const QImage registers = WaitForSnapshot(QStringLiteral("131-OstraCal2_Board_Registers-shown-1.png"));
    ExpectControlsDrawn(registers, dialog, 40);
    // The progress control is part of the dialog but hidden when it opens, so it is not among the
    // 40 counted above.
    EXPECT_FALSE(ModelOf(FindControl(dialog, adjust::IDC_PROGRESS)).visible);
}

TEST_F(QtAdjust, TheAboutBoxShowsTheToolsOwnIcon) {
    const plat::WindowId frame = WaitForFrame();
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(plat::PostMenuInput(frame, ID_APP_ABOUT));
    ASSERT_NE(WaitForWindow(adjust::IDD_ABOUTBOX), nullptr);
    const plat::WindowId about = FindTopLevel(adjust::IDD_ABOUTBOX);
    const QImage picture = WaitForSnapshot(QStringLiteral("100-About_OstraCalAdjust-shown-1.png"));
    ASSERT_FALSE(picture.isNull());
    ExpectControlsDrawn(picture, about, 4);
    // Stays 0 if no direct child of the box is an icon, which the assertion below catches.
    plat::WindowId icon = 0;
    for (plat::WindowId child : plat::ChildWindows(about))
        if (ModelOf(child).kind == plat::WindowKind::Icon)
            icon = child;
    ASSERT_NE(icon, 0u);
    // The board's green, which the placeholder of a program without an icon does not have.
    const QRect area = RectInTopLevel(icon);
    bool green = false;
    // QRect's bottom() and right() are the last pixels inside the area, hence the <=. One pixel of
    // exactly this colour is enough, and the flag then ends both loops.
    for (int y = area.top(); y <= area.bottom() && !green; ++y)
        for (int x = area.left(); x <= area.right() && !green; ++x)
            green = picture.pixelColor(x, y) == QColor(0, 110, 60);
    EXPECT_TRUE(green);
}

TEST_F(QtAdjust, TheNvramThresholdAndComPortDialogsAreDrawn) {
    const plat::WindowId frame = WaitForFrame();
    ASSERT_NE(frame, 0u);
    // The NVRAM command opens the same template as the registers, IDD_REGISTERS. Its caption, seen
    // in the snapshot's name, and its lower control count of 25 instead of 40 set it apart.
    const struct {
        UINT command;
        UINT templateId;
        const char* snapshot;
        int controls;
    } dialogs[] = {
        {adjust::ID_SETTINGS_NVRAM, adjust::IDD_REGISTERS, "131-OstraCal2_Board_NVRAM-shown-1.png", 25},
        {adjust::ID_SETTINGS_THRESHOLDS, adjust::IDD_THRESHOLDS, "132-Thresholds-shown-1.png", 20},
        {adjust::ID_SETTINGS_COMPORT, adjust::IDD_COMPORT, "130-COM_Port_Settings-shown-1.png", 10},
    };
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.snapshot);
        ASSERT_TRUE(plat::PostMenuInput(frame, dialog.command));
        ASSERT_NE(WaitForWindow(dialog.templateId), nullptr);
        const plat::WindowId window = FindTopLevel(dialog.templateId);
        ExpectControlsDrawn(WaitForSnapshot(QString::fromUtf8(dialog.snapshot)), window, dialog.controls);
        // The close is posted as well. Waiting until no window of this template is left lets the
        // next round start without an open dialog.
        ASSERT_TRUE(plat::PostCloseInput(window));
        ASSERT_TRUE(PumpUntil([&] { return FindTopLevel(dialog.templateId) == 0; }))
            << plat::DescribeUiActivity();
    }
}

}  // namespace
}  // namespace qttest
