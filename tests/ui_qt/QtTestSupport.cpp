/*
 * Runs Qt on the test thread and the program under test on another, and lets a test wait for one
 * while serving the other. Qt has no running event loop here, so widgets change only while
 * PumpUntil processes events; the other waiting helpers go through it. The Find functions search
 * the window model for ids, ShownWidget turns an id into its mirrored widget, and the picture
 * functions convert model positions to picture pixels.
 */
#include "QtTestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/ui/Display.h"
#include "platform/ui_qt/QtWindowMirror.h"
#include "platform/ui_qt/SnapshotWriter.h"
#include "tests/support/Wait.h"

namespace qttest {

QApplication* QtDisplayTest::s_app = nullptr;

namespace {

// QApplication keeps referring to argc and argv for its whole life, so they have static storage;
// the name is a writable array because argv is not const.
int g_argc = 1;
char g_name[] = "ostra_ui_qt_tests";
char* g_argv[] = {g_name, nullptr};

}  // namespace

void QtDisplayTest::SetUpTestSuite() {
    // Never a real window from a test run, whatever the desktop.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The platform plugin is chosen in this constructor, so the environment variable must already
    // be set.
    s_app = new QApplication(g_argc, g_argv);
    // One application serves the whole suite, so closing a test's last window must not make it
    // quit.
    QApplication::setQuitOnLastWindowClosed(false);
}

void QtDisplayTest::TearDownTestSuite() {
    delete s_app;
    s_app = nullptr;
}

// The directory comes first because the display is given its path, and the display is registered
// before any program can start. If the assertion fails, m_program stays null, which TearDown
// allows for.
void QtDisplayTest::SetUp() {
    m_snapshotDir = std::make_unique<testsupport::TempDir>("ostra-qt-snapshots");
    ASSERT_FALSE(m_snapshotDir->Path().empty());
    // To look at the pictures: OSTRA_UI_QT_TEST_KEEP=1 keeps each test's directory.
    if (qEnvironmentVariableIsSet("OSTRA_UI_QT_TEST_KEEP")) {
        m_snapshotDir->Keep();
        std::printf("snapshots: %s\n", m_snapshotDir->Path().c_str());
    }
    m_display = std::make_unique<plat::QtDisplay>(WantsSnapshots() ? SnapshotDir() : QString());
    plat::SetDisplay(m_display.get());
    m_program = std::make_unique<plat::ProgramThread>();
}

// The order matters: the program is asked to quit while events are still pumped, the display is
// unregistered before it is freed, and the program thread object goes before the display.
void QtDisplayTest::TearDown() {
    if (m_program && m_program->Started() && !m_program->HasEnded()) {
        m_program->PostQuit(0);
        EXPECT_TRUE(WaitForProgramEnd()) << plat::DescribeUiActivity();
    }
    PumpFor(20);
    plat::SetDisplay(nullptr);
    m_program.reset();
    m_display.reset();
    // Objects released with deleteLater are normally freed by a running event loop. None runs
    // here, so the deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void QtDisplayTest::StartProgram(std::function<int()> entry) {
    ASSERT_TRUE(m_program->Start([entry](int, char**) { return entry(); }, g_argc, g_argv));
}

bool QtDisplayTest::WaitForProgramEnd(int timeoutMs) {
    return PumpUntil([this] { return m_program->HasEnded(); }, timeoutMs);
}

// The condition is tested after events and deferred deletions have been handled, so it sees their
// effects. It can run many times and should be cheap.
bool QtDisplayTest::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    return testsupport::WaitUntil(
        [&done] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return done();
        },
        std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(2));
}

void QtDisplayTest::PumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    // The limit lies a second beyond the wanted time, so the timer normally ends the wait: 20 ms
    // gets a limit of 1020.
    PumpUntil([&timer, ms] { return timer.elapsed() >= ms; }, ms + 1000);
}

plat::WindowId QtDisplayTest::FindTopLevel(UINT templateId) {
    for (plat::WindowId id : plat::TopLevelWindows()) {
        if (ModelOf(id).templateId == templateId)
            return id;
    }
    return 0;
}

plat::WindowId QtDisplayTest::FindTopLevelByCaption(const char* caption) {
    for (plat::WindowId id : plat::TopLevelWindows()) {
        if (ModelOf(id).text == caption)
            return id;
    }
    return 0;
}

// Searches depth first, testing a child before its descendants, and returns the first match. Where
// an id repeats, as in the gallery's rows, pass the row as the parent.
plat::WindowId QtDisplayTest::FindControl(plat::WindowId parent, int controlId) {
    for (plat::WindowId child : plat::ChildWindows(parent)) {
        if (ModelOf(child).controlId == controlId)
            return child;
        if (const plat::WindowId inner = FindControl(child, controlId))
            return inner;
    }
    return 0;
}

// Does not report whether the window was found; code that needs to know calls SnapshotWindow
// itself, as RectInTopLevel does.
plat::WindowState QtDisplayTest::ModelOf(plat::WindowId id) {
    plat::WindowState state;
    plat::SnapshotWindow(id, state);
    return state;
}

QWidget* QtDisplayTest::ShownWidget(plat::WindowId id) {
    QWidget* widget = m_display->Mirror().WidgetFor(id);
    return widget && widget->isVisible() ? widget : nullptr;
}

// The lookup is repeated on each try, since window and widget may appear at different times. A
// time-out is a non-fatal failure and returns null, so callers must check before using the widget.
QWidget* QtDisplayTest::WaitForWindow(UINT templateId) {
    QWidget* widget = nullptr;
    const bool shown = PumpUntil([&] {
        const plat::WindowId id = FindTopLevel(templateId);
        widget = id ? ShownWidget(id) : nullptr;
        return widget != nullptr;
    });
    EXPECT_TRUE(shown) << "window of template " << templateId << " did not appear; "
                       << plat::DescribeUiActivity();
    return widget;
}

// Both events are delivered synchronously, so the widget must survive its press handler. The last
// button argument is the state after the event: left held on the press, none on the release.
void QtDisplayTest::Click(QWidget* widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

QString QtDisplayTest::SnapshotPath(const QString& fileName) const {
    return SnapshotDir() + u'/' + fileName;
}

QImage QtDisplayTest::WaitForSnapshot(const QString& fileName, int timeoutMs) const {
    const QString path = SnapshotPath(fileName);
    PumpUntil([&path] { return QFileInfo::exists(path); }, timeoutMs);
    return QImage(path);
}

bool HasSeveralColours(const QImage& image, const QRect& area) {
    // Clipping keeps pixel() within the image; an area wholly outside counts as having no colours.
    // QRect's right and bottom are inclusive, hence the <= in the loops.
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty())
        return false;
    const QRgb first = image.pixel(inside.topLeft());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

// The frame counts on both sides, the caption bar only once, in the height.
QSize PictureSizeFor(const QSize& window) {
    using plat::SnapshotWriter;
    return window + QSize(2 * SnapshotWriter::kFrameWidth,
                          SnapshotWriter::kCaptionHeight + 2 * SnapshotWriter::kFrameWidth);
}

// Adds up parent offsets but not the top-level window's own, as the picture starts there. A
// control at (6, 4) in a row at (0, 20) of a pane at (10, 250) ends at (16, 274) before the frame
// offset. An unknown window gives an empty rectangle.
QRect RectInTopLevel(plat::WindowId id) {
    plat::WindowState state;
    if (!plat::SnapshotWindow(id, state))
        return {};
    QRect rect(state.rect.left, state.rect.top, state.rect.Width(), state.rect.Height());
    // Each parent's rectangle is relative to its own parent, up to the top-level window.
    for (plat::WindowId parent = state.parent; parent != 0;) {
        plat::WindowState parentState;
        if (!plat::SnapshotWindow(parent, parentState) || parentState.parent == 0)
            break;
        rect.translate(parentState.rect.left, parentState.rect.top);
        parent = parentState.parent;
    }
    // Pictures show the window's frame and caption bar around its client area.
    return rect.translated(plat::SnapshotWriter::ClientOrigin());
}

}  // namespace qttest
