// Input through the Qt display: widgets forward what the user does to the owning thread and show
// what the model decided; the Save As dialog opens without blocking the Qt thread and is answered
// by posting back.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "QtTestDialogs.h"
#include "QtTestSupport.h"
#include "platform/ui/CFileDialog.h"
#include "platform/ui_qt/QtRequestPresenter.h"
#include "platform/ui_qt/QtWindowMirror.h"

namespace qttest {
namespace {

// Each character goes out as a press and a release with key code 0, so the widget learns the
// character from the event's text alone. That suits an edit that inserts text; keys acted on by
// their code, such as Tab or Return, need PressKey. sendEvent delivers before it returns, which is
// why the events may live on the stack.
void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// The counterpart of TypeText: the event carries a key code and no text. It goes straight to the
// given widget, whichever widget has the focus at that moment.
void PressKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class QtGalleryInput : public QtDisplayTest {
protected:
    // The assertions here read widgets, the model and the record, not saved pictures, so the
    // fixture is asked for none.
    bool WantsSnapshots() const override { return false; }
    // Call this first in a test: m_dialog stays 0 until the gallery's window has appeared, and
    // Widget and Model both look controls up under m_dialog.
    void StartGallery() {
        StartProgram([this] { return RunGallery(m_record); });
        ASSERT_NE(WaitForWindow(kGalleryTemplate), nullptr);
        m_dialog = FindTopLevel(kGalleryTemplate);
    }
    // Goes from control id to window id to the widget mirrored for it, afresh on each call. Tests
    // that need a particular widget class cast the result and check it for null.
    QWidget* Widget(int controlId) { return m_display->Mirror().WidgetFor(FindControl(m_dialog, controlId)); }
    plat::WindowState Model(int controlId) { return ModelOf(FindControl(m_dialog, controlId)); }

    // Shared between two threads: the gallery's handlers count in it on the program thread while
    // the test reads it with load().
    GalleryRecord m_record;
    plat::WindowId m_dialog = 0;
};

TEST_F(QtGalleryInput, CheckBoxClickIsPostedAndOnlyTheModelChecksIt) {
    StartGallery();
    auto* check = dynamic_cast<QCheckBox*>(Widget(kCheck));
    ASSERT_NE(check, nullptr);
    ASSERT_FALSE(check->isChecked());
    Click(check);
    // The widget has not toggled itself; the click waits in the program thread's queue.
    EXPECT_FALSE(check->isChecked());
    // Both sides are awaited together because the model changes on the program thread and the
    // widget follows when the Qt thread is pumped.
    ASSERT_TRUE(PumpUntil([&] { return Model(kCheck).check == BST_CHECKED && check->isChecked(); }));
    // Exactly one click also shows that checking the widget from the model was not sent back as a
    // second click.
    EXPECT_EQ(m_record.checkClicks.load(), 1);
    Click(check);
    ASSERT_TRUE(PumpUntil([&] { return Model(kCheck).check == BST_UNCHECKED && !check->isChecked(); }));
    EXPECT_EQ(m_record.checkClicks.load(), 2);
}

TEST_F(QtGalleryInput, ButtonClickReachesTheDialogsHandler) {
    StartGallery();
    Click(Widget(kCounterButton));
    // Nothing is pumped between the two clicks, so both have to be kept and handled; merging them
    // would leave the count at 1.
    Click(Widget(kCounterButton));
    EXPECT_TRUE(PumpUntil([&] { return m_record.counterClicks.load() == 2; }));
}

TEST_F(QtGalleryInput, ListChoiceWaitsForTheModelBeforeItShows) {
    StartGallery();
    auto* list = dynamic_cast<QListWidget*>(Widget(kList));
    ASSERT_NE(list, nullptr);
    list->setCurrentRow(2);  // as the user's click or arrow key does
    EXPECT_EQ(list->currentRow(), 0)
        << "the widget must keep the model's selection until the model changes it";
    ASSERT_TRUE(PumpUntil([&] { return Model(kList).selection == 2 && list->currentRow() == 2; }));
    // The row went to 2, back to 0 and to 2 again, yet one change is counted: rows set on the
    // model's behalf must not be reported as user choices.
    EXPECT_EQ(m_record.listChanges.load(), 1);
}

TEST_F(QtGalleryInput, TypedTextReachesTheModelAndSpinHandlerWritesTheBuddy) {
    StartGallery();
    auto* name = dynamic_cast<QLineEdit*>(Widget(kNameEdit));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    TypeText(name, QStringLiteral("Probe 7"));
    // Seven characters travel as separate key events, so the model may pass through shorter texts;
    // the wait ends when it holds the whole string.
    ASSERT_TRUE(PumpUntil([&] { return Model(kNameEdit).text == "Probe 7"; }))
        << Model(kNameEdit).text.GetString();
    // The model's text comes back to the same edit, and that must not double, drop or reorder what
    // was typed.
    EXPECT_EQ(name->text(), QStringLiteral("Probe 7"));

    QWidget* spin = Widget(kSpin);
    ASSERT_NE(spin, nullptr);
    const auto arrows = spin->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    // The order in which findChildren returns the two buttons is not relied on; the arrow
    // direction tells which one is up.
    QToolButton* up = arrows[0]->arrowType() == Qt::UpArrow ? arrows[0] : arrows[1];
    up->click();
    auto* buddy = dynamic_cast<QLineEdit*>(Widget(kSpinBuddy));
    ASSERT_NE(buddy, nullptr);
    // The step takes a round trip: the arrow reaches the program's handler, the handler writes the
    // buddy's text in the model, and the buddy's widget then shows it. Hence the wait rather than
    // a direct check.
    EXPECT_TRUE(PumpUntil([&] { return buddy->text() == QStringLiteral("6"); })) << qPrintable(buddy->text());
    EXPECT_EQ(m_record.spinSteps.load(), 1);
}

TEST_F(QtGalleryInput, ScrollBarActionIsPostedAndTheModelsPositionStays) {
    StartGallery();
    QWidget* pane = Widget(kScroller);
    ASSERT_NE(pane, nullptr);
    QScrollBar* bar = pane->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 0);
    // triggerAction does what a click on the bar's lower arrow does, including the bar's own
    // attempt to move its value.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_TRUE(PumpUntil([&] { return m_record.scrolls.load() == 1; }));
    // Qt's single step forward has to arrive as the scroll code the program's handler understands.
    EXPECT_EQ(m_record.lastScrollCode.load(), static_cast<int>(SB_LINEDOWN));
    // The pane did not scroll, so neither does its bar.
    EXPECT_TRUE(PumpUntil([&] { return bar->value() == 0; }));
}

TEST_F(QtGalleryInput, ClickAndTabMoveTheModelsFocusAndTheWidgetsFollow) {
    StartGallery();
    QWidget* name = Widget(kNameEdit);
    Click(name);  // a click into the edit focuses it, in the model too
    ASSERT_TRUE(PumpUntil([&] { return Model(kNameEdit).focused && name->hasFocus(); }));
    PressKey(name, Qt::Key_Tab);
    // Checked before any pumping: the key has been delivered, but the program thread's answer
    // cannot have reached the widgets yet.
    EXPECT_TRUE(name->hasFocus()) << "Tab goes to the model, not to Qt's focus chain";
    plat::WindowId focused = 0;
    ASSERT_TRUE(PumpUntil([&] {
        for (plat::WindowId child : plat::ChildWindows(m_dialog)) {
            if (ModelOf(child).focused)
                focused = child;
        }
        // Early polls may still find the name edit focused, so a nonzero id is not enough; the
        // wait goes on until a different child has the focus.
        return focused != 0 && focused != FindControl(m_dialog, kNameEdit);
    }));
    QWidget* next = m_display->Mirror().WidgetFor(focused);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return next->hasFocus(); })) << "control " << ModelOf(focused).controlId;
}

TEST_F(QtGalleryInput, EnterPressesTheDefaultButton) {
    StartGallery();
    QWidget* name = Widget(kNameEdit);
    // The key is sent to the edit, not to the button, so the dialog itself has to turn Return into
    // a press of its default button. The dialog's result then becomes the exit code.
    PressKey(name, Qt::Key_Return);
    ASSERT_TRUE(WaitForProgramEnd()) << plat::DescribeUiActivity();
    EXPECT_EQ(ExitCode(), IDOK);
}

TEST_F(QtGalleryInput, CloseBoxAsksTheModelInsteadOfClosing) {
    StartGallery();
    QWidget* window = Widget(IDOK)->window();
    // close() returns with the window still up, because the request is passed on as a cancel. The
    // program then ends the dialog itself, with IDCANCEL.
    window->close();
    EXPECT_TRUE(window->isVisible()) << "the model decides whether the window goes";
    ASSERT_TRUE(WaitForProgramEnd()) << plat::DescribeUiActivity();
    EXPECT_EQ(ExitCode(), IDCANCEL);
}

TEST_F(QtDisplayTest, SaveAsDialogIsAnsweredByPostingBack) {
    struct Case {
        bool accept;
        int result;
    };
    for (const Case c : {Case{true, IDOK}, Case{false, IDCANCEL}}) {
        SCOPED_TRACE(c.accept ? "accept" : "cancel");
        // The previous round's program has ended with its dialog, so each round gets a fresh
        // program thread.
        m_program = std::make_unique<plat::ProgramThread>();
        // Held by shared pointer and captured by value, so the string outlives this scope if an
        // assertion leaves the test while the program thread still runs.
        auto chosen = std::make_shared<CString>();
        const QString directory = SnapshotDir();
        StartProgram([chosen, directory] {
            CFileDialog dialog(FALSE, "txt", "results", OFN_OVERWRITEPROMPT,
                               "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||");
            dialog.m_initialDirectory = directory.toUtf8().constData();
            // DoModal blocks the program thread alone; the test stays on the Qt thread, where it
            // can find and answer the dialog.
            const int result = static_cast<int>(dialog.DoModal());
            *chosen = dialog.GetPathName();
            return result;
        });
        QFileDialog* fileDialog = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = dynamic_cast<QFileDialog*>(w); d && d->isVisible())
                    fileDialog = d;
            }
            return fileDialog != nullptr;
        })) << plat::DescribeUiActivity();
        EXPECT_EQ(fileDialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(fileDialog->nameFilters(),
                  QStringList({QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*.*)")}));
        if (c.accept) {
            // Typed into the name field, as a user does.
            auto* name = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), QStringLiteral("results"));
            name->setText(QStringLiteral("run1"));
            // QFileDialog declares accept() as protected, while QDialog has it public, so the call
            // goes through the base and still runs the override.
            static_cast<QDialog*>(fileDialog)->accept();  // as the Save button does
        } else {
            fileDialog->reject();
        }
        ASSERT_TRUE(WaitForProgramEnd()) << plat::DescribeUiActivity();
        EXPECT_EQ(ExitCode(), c.result);
        // The typed name has no extension, so the dialog's default one is added: "run1" becomes
        // "run1.txt" in the initial directory. After a cancel the path is expected to be empty.
        const QString expected = c.accept ? QDir(directory).filePath(QStringLiteral("run1.txt")) : QString();
        EXPECT_EQ(std::string(chosen->GetString()), expected.toStdString());
    }
}

TEST(QtRequestPresenter, NameFiltersComeFromTheFilterString) {
    using plat::QtRequestPresenter;
    EXPECT_EQ(
        QtRequestPresenter::NameFilters(QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*||")),
        QStringList({QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*.*)")}));
    // This label names no pattern itself, so the patterns are appended in parentheses, with the
    // semicolon turned into the space Qt expects between them.
    EXPECT_EQ(QtRequestPresenter::NameFilters(QStringLiteral("Documents|*.cal;*.dat||")),
              QStringList({QStringLiteral("Documents (*.cal *.dat)")}));
    EXPECT_TRUE(QtRequestPresenter::NameFilters(QString()).isEmpty());
}

}  // namespace
}  // namespace qttest
