// Message boxes and the wait cursor through the Qt display, asked for from the program thread and
// from a worker: the Qt thread never blocks on them, and the answer is posted back. These windows
// are small, so Qt paints them without its worker threads and the thread sanitizer sees every
// hand-over between the program threads and the Qt thread.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <thread>

#include "QtTestSupport.h"
#include "platform/os/MessageBoxHook.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui_qt/QtRequestPresenter.h"
#include "tests/support/Wait.h"

namespace qttest {
namespace {

// Returns the first visible message box, or null while there is none, so it can serve as a wait
// condition. Hidden boxes are passed over, which keeps one from an earlier round from being taken
// for the current one.
QMessageBox* ShownBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = dynamic_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

TEST_F(QtDisplayTest, MessageBoxIsAnsweredByPostingBack) {
    struct Case {
        UINT style;
        QMessageBox::StandardButton press;
        int answer;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::No, IDNO, QMessageBox::Question},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, QMessageBox::Ok, IDOK, QMessageBox::Warning},
        {MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL, QMessageBox::Ok, IDOK, QMessageBox::Critical},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        m_program = std::make_unique<plat::ProgramThread>();
        const UINT style = c.style;
        // The style is captured by value because the lambda runs on the program thread. The button
        // id the call returns becomes the exit code compared below.
        StartProgram([style] { return plat::ShowMessageBox("Connect the probe now.", "OSTRACAL", style); });
        QMessageBox* box = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (box = ShownBox()) != nullptr; })) << plat::DescribeUiActivity();
        EXPECT_EQ(box->text(), QStringLiteral("Connect the probe now."));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("OSTRACAL"));
        EXPECT_EQ(box->icon(), c.icon);
        // Just the case with MB_SYSTEMMODAL expects a box that blocks the application's other
        // windows; the other two expect a non-modal one.
        EXPECT_EQ(box->windowModality(), (style & MB_SYSTEMMODAL) ? Qt::ApplicationModal : Qt::NonModal);
        ASSERT_NE(box->button(c.press), nullptr);
        box->button(c.press)->click();
        ASSERT_TRUE(WaitForProgramEnd()) << plat::DescribeUiActivity();
        EXPECT_EQ(ExitCode(), c.answer);
        // The answered box must also be gone from the presenter's list, not merely hidden.
        EXPECT_EQ(m_display->Requests().OpenBoxCount(), 0u);
        ++round;
        // The display lives through all three rounds and the caption is the same, so the picture
        // number counts on from 1 to 3.
        EXPECT_TRUE(QFileInfo::exists(SnapshotPath(QStringLiteral("box-OSTRACAL-shown-%1.png").arg(round))))
            << qPrintable(QDir(SnapshotDir()).entryList().join(u' '));
    }
}

TEST_F(QtDisplayTest, MessageBoxFromAWorkerThreadIsAnswered) {
    std::atomic<int> answer{0};
    StartProgram([&answer] {
        // The worker waits in the message box while the program thread waits in join(), so the
        // answer has to reach the worker without the program thread's help.
        std::thread worker([&answer] { answer = AfxMessageBox("From the worker", MB_YESNO); });
        worker.join();
        return answer.load();
    });
    QMessageBox* box = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (box = ShownBox()) != nullptr; })) << plat::DescribeUiActivity();
    box->button(QMessageBox::Yes)->click();
    ASSERT_TRUE(WaitForProgramEnd()) << plat::DescribeUiActivity();
    EXPECT_EQ(ExitCode(), IDYES);
}

TEST_F(QtDisplayTest, WaitCursorIsAnOverrideCursorWhileTheModelShowsIt) {
    // Holds the program inside the wait cursor until the test has seen it. The limit of ten
    // seconds lets the program go on if the test stops early.
    std::atomic<bool> release{false};
    StartProgram([&release] {
        plat::BeginWaitCursor();
        (void)testsupport::WaitUntil([&release] { return release.load(); }, std::chrono::seconds(10),
                                     std::chrono::milliseconds(2));
        plat::EndWaitCursor();
        // Comes after the cursor's end, so one wait below can cover both requests.
        plat::MessageBeep(MB_OK);
        return 0;
    });
    ASSERT_TRUE(PumpUntil([] { return QApplication::overrideCursor() != nullptr; }));
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    release = true;
    ASSERT_TRUE(WaitForProgramEnd());
    // The program's end does not mean that the Qt thread has handled its last requests, so the
    // cursor and the beep are awaited by pumping on.
    EXPECT_TRUE(PumpUntil(
        [this] { return QApplication::overrideCursor() == nullptr && m_display->BeepCount() == 1; }));
}

}  // namespace
}  // namespace qttest
