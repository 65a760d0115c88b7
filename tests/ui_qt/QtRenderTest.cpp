// What the Qt display draws: every control kind of the gallery dialog in the PNGs it saves,
// controls placed by dialog units, the colours and the colour-keyed lamps.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QWidget>

#include <atomic>
#include <map>

#include "QtTestDialogs.h"
#include "QtTestSupport.h"
#include "platform/ui_qt/DialogUnits.h"
#include "platform/ui_qt/DisplayListPainter.h"
#include "platform/ui_qt/QtWindowMirror.h"
#include "platform/ui_qt/SnapshotWriter.h"

namespace qttest {
namespace {

// The area is clipped to the image first, so parts outside count as nothing and an empty overlap
// gives 0. QRect's bottom() and right() are the last row and column inside, hence the <= in both
// loops. The mask drops the alpha byte, leaving red, green and blue to be compared exactly.
int CountPixels(const QImage& image, const QRect& area, QRgb colour) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    }
    return count;
}

// The two formats order their bytes differently: COLORREF keeps red in the lowest byte, QRgb in
// bits 16 to 23. Pure red is 0x0000FF in the first and 0xFFFF0000 in the second, so a plain cast
// would swap red and blue.
QRgb ToRgb(COLORREF colour) {
    return qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

TEST_F(QtDisplayTest, GallerySnapshotsShowEveryControlWhenShownAndWhenClosed) {
    // The program thread works on this record by reference, so it has to stay alive until the
    // gallery has ended.
    GalleryRecord record;
    StartProgram([&record] { return RunGallery(record); });
    QWidget* window = WaitForWindow(kGalleryTemplate);
    ASSERT_NE(window, nullptr);
    const plat::WindowId dialog = FindTopLevel(kGalleryTemplate);

    const QImage shown = WaitForSnapshot(QStringLiteral("9001-Qt_Gallery-shown-1.png"));
    ASSERT_FALSE(shown.isNull()) << "no snapshot in " << qPrintable(SnapshotDir());
    // The whole window: its frame and caption bar around the client area.
    using plat::SnapshotWriter;
    EXPECT_EQ(shown.size(), PictureSizeFor(window->size()));
    const QRect captionBar(SnapshotWriter::kFrameWidth, SnapshotWriter::kFrameWidth, window->width(),
                           SnapshotWriter::kCaptionHeight);
    EXPECT_TRUE(HasSeveralColours(shown, captionBar)) << "no caption drawn";
    std::map<int, QRect> areas;
    for (int id :
         {kAmpersandStatic, kNameEdit, kLogEdit, IDOK, IDCANCEL, kCounterButton, kCheck, kGroup, kRadioOne,
          kRadioTwo, kList, kCombo, kSpinBuddy, kSpin, kProgress, kLamp, kScroller, kColoredStatic}) {
        SCOPED_TRACE(testing::Message() << "control " << id);
        const plat::WindowId control = FindControl(dialog, id);
        ASSERT_NE(control, 0u);
        // The rectangles are kept because the controls can no longer be looked up once the program
        // has ended, and the closing picture is checked against the same places.
        areas[id] = RectInTopLevel(control);
        EXPECT_TRUE(HasSeveralColours(shown, areas[id])) << "blank area for control " << id;
    }
    // The rows inside the scroll pane are drawn too.
    const plat::WindowId rowLabel = FindControl(FindControl(dialog, kScroller), kRowLabel);
    // The label is a child of the scroll pane and not of the dialog, which is why its lookup takes
    // two steps.
    ASSERT_NE(rowLabel, 0u);
    EXPECT_TRUE(HasSeveralColours(shown, RectInTopLevel(rowLabel)));

    // Cancel ends the dialog from inside the program, which triggers the closing picture and gives
    // the exit code.
    Click(m_display->Mirror().WidgetFor(FindControl(dialog, IDCANCEL)));
    ASSERT_TRUE(WaitForProgramEnd()) << plat::DescribeUiActivity();
    EXPECT_EQ(ExitCode(), IDCANCEL);
    const QImage closed = WaitForSnapshot(QStringLiteral("9001-Qt_Gallery-closed-1.png"));
    ASSERT_FALSE(closed.isNull()) << "no closed snapshot; files: "
                                  << qPrintable(QDir(SnapshotDir()).entryList().join(u' '));
    // Taken before the controls went: the closed picture still shows them.
    for (int id : {kList, kProgress, kLamp, kNameEdit})
        EXPECT_TRUE(HasSeveralColours(closed, areas[id])) << "control " << id << " missing when closed";
}

TEST_F(QtDisplayTest, WidgetsShowTheModelsTextsItemsAndValues) {
    GalleryRecord record;
    StartProgram([&record] { return RunGallery(record); });
    ASSERT_NE(WaitForWindow(kGalleryTemplate), nullptr);
    const plat::WindowId dialog = FindTopLevel(kGalleryTemplate);
    auto widget = [&](int id) { return m_display->Mirror().WidgetFor(FindControl(dialog, id)); };

    EXPECT_EQ(widget(IDOK)->window()->windowTitle(), QStringLiteral("Qt Gallery"));
    auto* label = dynamic_cast<QLabel*>(widget(kAmpersandStatic));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Fish & Chips"));
    auto* list = dynamic_cast<QListWidget*>(widget(kList));
    ASSERT_NE(list, nullptr);
    // The count is asserted before an item is read, because item(2) returns null for a shorter
    // list.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Gamma"));
    EXPECT_EQ(list->currentRow(), 0);
    auto* combo = dynamic_cast<QComboBox*>(widget(kCombo));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("9600"));
    auto* progress = dynamic_cast<QProgressBar*>(widget(kProgress));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->value(), 60);
}

TEST_F(QtDisplayTest, DialogUnitsPlaceControlsWithTheDialogFont) {
    GalleryRecord record;
    StartProgram([&record] { return RunGallery(record); });
    ASSERT_NE(WaitForWindow(kGalleryTemplate), nullptr);
    const plat::WindowId dialog = FindTopLevel(kGalleryTemplate);

    // The font is measured here independently of the running display, so the checks below show
    // that the program's metrics and the Qt layout rest on the same base units.
    const plat::DialogBaseUnits base = plat::MeasureDialogFont(plat::QtDisplay::DialogFont());
    EXPECT_EQ(m_display->Metrics().baseUnitX, base.charWidth);
    EXPECT_EQ(m_display->Metrics().baseUnitY, base.charHeight);
    // The four numbers are x, y, width and height in dialog units, as in the template, and are
    // converted together as one rectangle.
    const QRect expected = plat::DluRectToPixels(
        QRect(kSpinBuddyDlu[0], kSpinBuddyDlu[1], kSpinBuddyDlu[2], kSpinBuddyDlu[3]), base);
    QWidget* edit = m_display->Mirror().WidgetFor(FindControl(dialog, kSpinBuddy));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->geometry(), expected);
    // The dialog's own size comes from its template the same way.
    QWidget* window = edit->window();
    // A horizontal unit is a quarter of the base width and a vertical unit an eighth of the base
    // height. With a base of 6 x 13, 260 x 200 units would give 390 x 325 pixels. The size is that
    // of the client area, without frame or caption.
    EXPECT_EQ(window->size(), QSize(plat::DluToPixelsX(260, base), plat::DluToPixelsY(200, base)));
}

TEST_F(QtDisplayTest, ColouredStaticAndColourKeyedLampAreDrawnFromTheModel) {
    GalleryRecord record;
    StartProgram([&record] { return RunGallery(record); });
    ASSERT_NE(WaitForWindow(kGalleryTemplate), nullptr);
    const plat::WindowId dialog = FindTopLevel(kGalleryTemplate);
    const QImage shown = WaitForSnapshot(QStringLiteral("9001-Qt_Gallery-shown-1.png"));
    ASSERT_FALSE(shown.isNull());

    // Yellow background, text in red (anti-aliased into the yellow at its edges).
    const QRect pass = RectInTopLevel(FindControl(dialog, kColoredStatic));
    // An exact match is asked of just over half the area, because the text and its blended edges
    // cover part of the background.
    EXPECT_GT(CountPixels(shown, pass, ToRgb(kPassYellow)), pass.width() * pass.height() / 2);
    int reddish = 0;
    for (int y = pass.top(); y <= pass.bottom(); ++y) {
        for (int x = pass.left(); x <= pass.right(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            // Thin smoothed letters may hold few pixels of pure red, so this accepts a range of
            // strong red with little green and blue; the yellow background has too much green to
            // pass.
            reddish += c.red() > 150 && c.green() < 100 && c.blue() < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(reddish, 5);

    // The lamp's light grey is the transparent key: the button's green shows through it, its
    // black bar (6 x 5 pixels in the lower part) is drawn.
    const QRect lamp = RectInTopLevel(FindControl(dialog, kLamp));
    // The bitmap is 10 x 16 pixels at the control's top left corner, and the counts below are
    // confined to it.
    const QRect bitmap(lamp.topLeft(), QSize(10, 16));
    EXPECT_EQ(CountPixels(shown, bitmap, ToRgb(kKeyGrey)), 0);
    // Of the 10 * 16 = 160 pixels, the bar takes 6 * 5 = 30; the other 130 must show the button's
    // colour exactly, so a smoothed or scaled bitmap would fail.
    EXPECT_EQ(CountPixels(shown, bitmap, ToRgb(kLampBackground)), 160 - 30);
    // The bar covers columns 2 to 7 and rows 10 to 14 of the bitmap. Finding all 30 black pixels
    // there fixes its place as well as its size.
    EXPECT_EQ(CountPixels(shown, QRect(bitmap.left() + 2, bitmap.top() + 10, 6, 5), qRgb(0, 0, 0)), 30);
}

TEST_F(QtDisplayTest, WizardSheetShowsItsPagesAndButtons) {
    StartProgram([] { return RunWizard(); });
    plat::WindowId sheet = 0;
    ASSERT_TRUE(PumpUntil([&] {
        // The sheet bears the caption of its current page, so this lookup works on the first page
        // alone. The id found here is kept and used after the caption has changed.
        sheet = FindTopLevelByCaption("Step One");
        return sheet && ShownWidget(sheet);
    })) << plat::DescribeUiActivity();
    QWidget* window = ShownWidget(sheet);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Step One"));
    ASSERT_FALSE(WaitForSnapshot(QStringLiteral("Step_One-shown-1.png")).isNull());

    for (UINT id : {ID_WIZBACK, ID_WIZNEXT, static_cast<UINT>(IDCANCEL)})
        ASSERT_NE(ShownWidget(FindControl(sheet, static_cast<int>(id))), nullptr) << "button " << id;
    // The first page has nothing before it, so Back is present but disabled; it becomes enabled on
    // the second page.
    EXPECT_FALSE(ShownWidget(FindControl(sheet, ID_WIZBACK))->isEnabled());

    Click(ShownWidget(FindControl(sheet, ID_WIZNEXT)));
    ASSERT_TRUE(PumpUntil([&] { return window->windowTitle() == QStringLiteral("Step Two"); }));
    // The title and the button state may reach the widgets at different moments, so each is
    // awaited on its own.
    EXPECT_TRUE(PumpUntil([&] { return ShownWidget(FindControl(sheet, ID_WIZBACK))->isEnabled(); }));
    Click(ShownWidget(FindControl(sheet, ID_WIZNEXT)));
    ASSERT_TRUE(PumpUntil([&] { return window->windowTitle() == QStringLiteral("Step Three"); }));
    QWidget* finish = nullptr;
    ASSERT_TRUE(
        PumpUntil([&] { return (finish = ShownWidget(FindControl(sheet, ID_WIZFINISH))) != nullptr; }));
    EXPECT_EQ(ShownWidget(FindControl(sheet, ID_WIZNEXT)), nullptr);
    Click(finish);
    ASSERT_TRUE(WaitForProgramEnd()) << plat::DescribeUiActivity();
    EXPECT_EQ(ExitCode(), static_cast<int>(ID_WIZFINISH));
    // Snapshot names follow the caption at the time of the picture: the same sheet is saved as
    // Step_One when shown and as Step_Three when closed.
    EXPECT_FALSE(WaitForSnapshot(QStringLiteral("Step_Three-closed-1.png")).isNull())
        << qPrintable(QDir(SnapshotDir()).entryList().join(u' '));
}

TEST_F(QtDisplayTest, FrameShowsItsMenuViewAndStatusBar) {
    std::atomic<int> opened{0};
    StartProgram([&opened] { return RunFrame(opened); });
    plat::WindowId frame = 0;
    ASSERT_TRUE(PumpUntil([&] {
        for (plat::WindowId id : plat::TopLevelWindows()) {
            // The frame is recognised by its kind, and it counts as found once its widget is shown
            // as well.
            if (ModelOf(id).kind == plat::WindowKind::Frame && ShownWidget(id))
                frame = id;
        }
        return frame != 0;
    })) << plat::DescribeUiActivity();
    QWidget* window = ShownWidget(frame);
    auto* menuBar = window->findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    ASSERT_TRUE(menuBar->isVisible());
    ASSERT_EQ(menuBar->actions().size(), 1);
    // The ampersand stays in the action's text, where Qt reads it as the mark for the keyboard
    // shortcut letter.
    EXPECT_EQ(menuBar->actions()[0]->text(), QStringLiteral("&File"));
    QMenu* file = menuBar->actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 2);
    EXPECT_EQ(file->actions()[0]->text(), QStringLiteral("&Open..."));

    // The client area lies below the menu bar, the size the model gave it.
    const plat::WindowState model = ModelOf(frame);
    // The model's rectangle leaves the menu bar out, so the Qt window is taller than the model's
    // height by exactly that bar.
    EXPECT_EQ(window->size(), QSize(model.rect.Width(), model.rect.Height() + menuBar->height()));
    const QImage shown = WaitForSnapshot(QStringLiteral("window-shown-1.png"));
    ASSERT_FALSE(shown.isNull()) << qPrintable(QDir(SnapshotDir()).entryList().join(u' '));
    // For the same reason the model's position of the status bar has to be moved down by the menu
    // bar's height before it fits the picture.
    const QRect status = RectInTopLevel(FindControl(frame, 0xE801)).translated(0, menuBar->height());
    EXPECT_TRUE(HasSeveralColours(shown, status)) << "status bar blank";
    EXPECT_TRUE(HasSeveralColours(shown, QRect(0, menuBar->height(), 320, 40))) << "view text missing";

    // trigger() runs the action as if it had been chosen, without opening the menu.
    file->actions()[0]->trigger();
    EXPECT_TRUE(PumpUntil([&] { return opened.load() == 1; }));
}

TEST(DialogUnits, ConvertTheEdgesOfATemplateRectangle) {
    // With this base a horizontal unit is 6 / 4 = 1.5 pixels and a vertical one 13 / 8 = 1.625.
    const plat::DialogBaseUnits base{6, 13};
    struct Case {
        QRect dlus;
        QRect pixels;
    };
    // Left, top, right and bottom are converted and cut to whole pixels, and the size is their
    // difference. In the third case x runs from 7 to 57, or 10.5 to 85.5, giving 10 to 85 and a
    // width of 75; y runs from 7 to 21, or 11.375 to 34.125, giving 11 to 34 and a height of 23.
    // Controls that share an edge in units therefore share it in pixels.
    const Case cases[] = {
        {QRect(0, 0, 4, 8), QRect(0, 0, 6, 13)},
        {QRect(196, 110, 30, 12), QRect(294, 178, 45, 20)},  // 178.75 and 198.25 in whole pixels
        {QRect(7, 7, 50, 14), QRect(10, 11, 75, 23)},
        {QRect(1, 1, 1, 1), QRect(1, 1, 2, 2)},  // edges 1.5 and 3 give 1 and 3: the size is 2, not 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dlus.x() << "," << c.dlus.y());
        EXPECT_EQ(plat::DluRectToPixels(c.dlus, base), c.pixels);
    }
}

TEST_F(QtDisplayTest, DialogFontGivesPlausibleBaseUnits) {
    QFont font = plat::QtDisplay::DialogFont();
    const plat::DialogBaseUnits base = plat::MeasureDialogFont(font);
    // The font found depends on the machine, so ranges are checked instead of exact values.
    EXPECT_GE(base.charWidth, 4);
    EXPECT_LE(base.charWidth, 10);
    EXPECT_GE(base.charHeight, 9);
    EXPECT_LE(base.charHeight, 20);
    font.setPointSize(16);
    const plat::DialogBaseUnits bigger = plat::MeasureDialogFont(font);
    // A larger point size must enlarge both units, which shows that the font passed in is really
    // measured.
    EXPECT_GT(bigger.charWidth, base.charWidth);
    EXPECT_GT(bigger.charHeight, base.charHeight);
}

}  // namespace
}  // namespace qttest
