// The gallery program through the Qt display, offscreen: each of its windows is saved as a PNG
// when shown (and, for the dialogs that close, when closed), and every control in the pictures
// is drawn, not left blank.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

#include <functional>

#include "QtTestSupport.h"
#include "platform/ui_qt/QtWindowMirror.h"
#include "tools/gallery/GalleryIds.h"
#include "tools/gallery/GalleryMainDlg.h"

namespace qttest {
namespace {

using namespace gallery;

// Controls that always draw something: frames, boxes, texts that are not empty.
bool DrawsSomething(const plat::WindowState& state) {
    // Decides which controls must show up in a picture. An empty static text may rightly leave its
    // place blank, so it is not required to draw.
    switch (state.kind) {
    case plat::WindowKind::Static:
        return !state.text.IsEmpty();
    case plat::WindowKind::Window:
    case plat::WindowKind::Dialog:
    case plat::WindowKind::PropertyPage:
        return false;  // containers: their controls are checked instead
    default:
        return true;
    }
}

// Starts the gallery for each test and leaves its main window open in m_main. The tests click real
// widgets, but find windows and control rectangles through the platform's window model.
class QtGallery : public QtDisplayTest {
protected:
    void SetUp() override {
        QtDisplayTest::SetUp();
        StartProgram([] {
            // A writable name and a closing null pointer, as main's arguments have them.
            char name[] = "ostra-gallery";
            char* argv[] = {name, nullptr};
            return GalleryMain(1, argv);
        });
        // Null if the window did not appear, so the tests check m_main before they go on.
        m_main = WaitForWindow(IDD_GALLERY);
    }

    // The window is needed as well as the id, because ids such as IDOK and IDCANCEL occur in
    // several dialogs.
    QWidget* Control(plat::WindowId window, int id) {
        return m_display->Mirror().WidgetFor(FindControl(window, id));
    }

    // Every visible control of the window that draws something has more than one colour in the
    // snapshot.
    void ExpectControlsDrawn(const QImage& picture, plat::WindowId window) {
        // A fatal check ends only this helper, not the test that called it.
        ASSERT_FALSE(picture.isNull());
        int checked = 0;
        // Held in a std::function so that the lambda can call itself for nested windows.
        std::function<void(plat::WindowId)> visit = [&](plat::WindowId parent) {
            for (plat::WindowId child : plat::ChildWindows(parent)) {
                const plat::WindowState state = ModelOf(child);
                // Skips the children too: nothing inside a hidden or empty window can be expected
                // in the picture.
                if (!state.visible || state.rect.IsRectEmpty())
                    continue;
                if (DrawsSomething(state)) {
                    ++checked;
                    EXPECT_TRUE(HasSeveralColours(picture, RectInTopLevel(child)))
                        << plat::WindowKindName(state.kind) << " " << state.controlId << " \""
                        << state.text.GetString() << "\" is blank";
                }
                // Containers are walked into although they are not checked themselves; this is how
                // the controls on a wizard page are reached.
                visit(child);
            }
        };
        visit(window);
        // Without this a walk that found no controls would pass, having compared nothing.
        EXPECT_GE(checked, 2);
    }

    // The names of the saved pictures, added to failure messages to show what was written when an
    // expected file is absent.
    QString Files() const { return QDir(SnapshotDir()).entryList(QDir::Files).join(u' '); }

    QWidget* m_main = nullptr;
};

TEST_F(QtGallery, MainWindowAndControlsDialogAreDrawnWhenShownAndClosed) {
    ASSERT_NE(m_main, nullptr);
    const plat::WindowId main = FindTopLevel(IDD_GALLERY);
    ExpectControlsDrawn(WaitForSnapshot(QStringLiteral("600-Gallery-shown-1.png")), main);

    Click(Control(main, IDC_OPEN_CONTROLS));
    ASSERT_NE(WaitForWindow(IDD_CONTROLS), nullptr);
    const plat::WindowId controls = FindTopLevel(IDD_CONTROLS);
    const QImage shown = WaitForSnapshot(QStringLiteral("601-Controls-shown-1.png"));
    ExpectControlsDrawn(shown, controls);
    // Taken while the dialog is open, since its controls can no longer be looked up after Cancel.
    // The same rectangle is then used on the closing picture.
    const QRect list = RectInTopLevel(FindControl(controls, IDC_LIST));

    Click(Control(controls, IDCANCEL));
    const QImage closed = WaitForSnapshot(QStringLiteral("601-Controls-closed-1.png"));
    ASSERT_FALSE(closed.isNull()) << qPrintable(Files());
    // The picture taken at closing must still show the list, not an emptied window.
    EXPECT_TRUE(HasSeveralColours(closed, list));

    Click(Control(main, IDOK));
    ASSERT_TRUE(WaitForProgramEnd()) << plat::DescribeUiActivity();
    EXPECT_EQ(ExitCode(), 0);
    // Looked for after the program has ended: the main window's closing picture must be saved even
    // when its closing ends the program.
    EXPECT_FALSE(WaitForSnapshot(QStringLiteral("600-Gallery-closed-1.png")).isNull()) << qPrintable(Files());
}

TEST_F(QtGallery, ModalOverModelessWizardProgressAndWorkerBoxAreDrawn) {
    ASSERT_NE(m_main, nullptr);
    const plat::WindowId main = FindTopLevel(IDD_GALLERY);

    Click(Control(main, IDC_OPEN_MODELESS));
    ASSERT_NE(WaitForWindow(IDD_MODELESS), nullptr);
    const plat::WindowId modeless = FindTopLevel(IDD_MODELESS);
    ExpectControlsDrawn(WaitForSnapshot(QStringLiteral("602-Modeless-shown-1.png")), modeless);
    Click(Control(modeless, IDC_OPEN_MODAL));
    ASSERT_NE(WaitForWindow(IDD_MODAL), nullptr);
    const plat::WindowId modal = FindTopLevel(IDD_MODAL);
    ExpectControlsDrawn(WaitForSnapshot(QStringLiteral("603-Modal-shown-1.png")), modal);
    // The modal dialog lies over the modeless one, so it is closed first; its closing picture is
    // awaited before the modeless dialog is clicked again.
    Click(Control(modal, IDOK));
    EXPECT_FALSE(WaitForSnapshot(QStringLiteral("603-Modal-closed-1.png")).isNull()) << qPrintable(Files());
    Click(Control(modeless, IDCANCEL));

    Click(Control(main, IDC_OPEN_WIZARD));
    plat::WindowId sheet = 0;
    // The sheet is found by its caption, here that of its first page, and not by a template id.
    // The wait needs both the window in the model and its widget on display.
    ASSERT_TRUE(PumpUntil([&] {
        sheet = FindTopLevelByCaption("Start");
        return sheet && ShownWidget(sheet);
    })) << plat::DescribeUiActivity();
    ExpectControlsDrawn(WaitForSnapshot(QStringLiteral("Start-shown-1.png")), sheet);
    Click(Control(sheet, IDCANCEL));
    // Waits until the sheet is gone before the main window is clicked again.
    ASSERT_TRUE(PumpUntil([&] { return FindTopLevelByCaption("Start") == 0; })) << plat::DescribeUiActivity();

    Click(Control(main, IDC_OPEN_PROGRESS));
    // Here the picture is checked as a whole, without looking up the window or its controls, so
    // the check needs nothing but the saved file.
    const QImage progress = WaitForSnapshot(QStringLiteral("620-Progress-shown-1.png"));
    ASSERT_FALSE(progress.isNull()) << qPrintable(Files());
    EXPECT_TRUE(HasSeveralColours(progress, progress.rect()));

    Click(Control(main, IDC_WORKER_BOX));
    // The message box is searched for among Qt's own top-level widgets, as a QMessageBox. Only a
    // visible one counts, and the search repeats while events are pumped, because the box comes
    // from another thread.
    QMessageBox* box = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* b = dynamic_cast<QMessageBox*>(widget); b && b->isVisible())
                box = b;
        }
        return box != nullptr;
    })) << plat::DescribeUiActivity();
    EXPECT_EQ(box->text(), QStringLiteral("A message from a worker thread."));
    const QImage boxPicture = WaitForSnapshot(QStringLiteral("box-Gallery-shown-1.png"));
    ASSERT_FALSE(boxPicture.isNull()) << qPrintable(Files());
    EXPECT_TRUE(HasSeveralColours(boxPicture, boxPicture.rect()));
    // Answered only after its picture has been checked, and before the main window is closed, so
    // that the worker is not left waiting for an answer.
    box->button(QMessageBox::Ok)->click();

    Click(Control(main, IDOK));
    ASSERT_TRUE(WaitForProgramEnd()) << plat::DescribeUiActivity();
    EXPECT_EQ(ExitCode(), 0);
}

}  // namespace
}  // namespace qttest
