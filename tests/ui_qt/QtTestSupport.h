#pragma once
// The Qt display's test fixture: one offscreen QApplication for the suite, a Qt display with a
// fresh snapshot directory per test, the program on its own thread, and helpers that pump Qt's
// events on the test thread (the Qt thread) until a condition holds or a time limit passes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

#include "platform/ui/ProgramThread.h"
#include "platform/ui/WindowState.h"
#include "platform/ui_qt/QtDisplay.h"
#include "tests/support/TempDir.h"

class QWidget;

namespace qttest {

constexpr int kWaitMs = 10000;

class QtDisplayTest : public testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    // Tests of input need no pictures (and painting large pictures spreads over Qt's own worker
    // threads, which the thread sanitizer cannot follow).
    virtual bool WantsSnapshots() const { return true; }
    void SetUp() override;
    void TearDown() override;

    // Starts `entry` on the program thread.
    void StartProgram(std::function<int()> entry);
    // Pumps until the program has returned; false on time-out.
    bool WaitForProgramEnd(int timeoutMs = kWaitMs);
    int ExitCode() const { return m_program->ExitCode(); }

    // Pumps Qt's events until `done` holds; false on time-out.
    static bool PumpUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs);
    // Pumps for a while so that queued work of both sides is through.
    static void PumpFor(int ms);

    // The top-level window made from `templateId` (or with this caption), 0 when none.
    static plat::WindowId FindTopLevel(UINT templateId);
    static plat::WindowId FindTopLevelByCaption(const char* caption);
    // The control of a window (any depth) with this control id, 0 when none.
    static plat::WindowId FindControl(plat::WindowId parent, int controlId);
    static plat::WindowState ModelOf(plat::WindowId id);

    // The widget mirroring a window once it is visible, else null.
    QWidget* ShownWidget(plat::WindowId id);
    // Waits for the top-level window and its widget; fails the test when it does not appear.
    QWidget* WaitForWindow(UINT templateId);

    // A mouse press and release in the middle of the widget, as a user's click.
    static void Click(QWidget* widget);

    QString SnapshotDir() const { return QString::fromStdString(m_snapshotDir->Path()); }
    QString SnapshotPath(const QString& fileName) const;
    // Waits for the PNG and loads it; a null image when it did not appear.
    QImage WaitForSnapshot(const QString& fileName, int timeoutMs = kWaitMs) const;

    std::unique_ptr<plat::QtDisplay> m_display;
    std::unique_ptr<testsupport::TempDir> m_snapshotDir;
    std::unique_ptr<plat::ProgramThread> m_program;

private:
    static QApplication* s_app;
};

// More than one colour inside `area` of the picture.
bool HasSeveralColours(const QImage& image, const QRect& area);
// The rectangle of a window in the picture of its top-level window (inside the frame).
QRect RectInTopLevel(plat::WindowId id);
// The size of the picture of a top-level window whose widget has this size: the frame and the
// caption bar lie around it.
QSize PictureSizeFor(const QSize& window);

}  // namespace qttest
