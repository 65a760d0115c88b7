#include "platform/ui_qt/QtDisplay.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>

#include "platform/ui_qt/DialogUnits.h"
#include "platform/ui_qt/QtRequestPresenter.h"
#include "platform/ui_qt/QtWindowMirror.h"
#include "platform/ui_qt/SnapshotWriter.h"

namespace plat {

QFont QtDisplay::DialogFont() {
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

QtDisplay::QtDisplay(const QString& snapshotDirectory)
    : m_snapshots(std::make_unique<SnapshotWriter>(snapshotDirectory)),
      m_mirror(std::make_unique<QtWindowMirror>(DialogFont(), m_snapshots.get())),
      m_requests(std::make_unique<QtRequestPresenter>(m_snapshots.get())), m_context(std::make_unique<QObject>()) {
    const DialogBaseUnits base = MeasureDialogFont(DialogFont());
    m_metrics.baseUnitX = base.charWidth;
    m_metrics.baseUnitY = base.charHeight;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        m_metrics.screenWidth = screen->geometry().width();
        m_metrics.screenHeight = screen->geometry().height();
    }
}

QtDisplay::~QtDisplay() {
    // Work still queued refers to the parts below; it goes with its context.
    m_context.reset();
    if (m_waitCursorShown)
        QApplication::restoreOverrideCursor();
    m_requests.reset();
    m_mirror.reset();
}

template <typename Work>
void QtDisplay::OnQtThread(Work work) {
    QMetaObject::invokeMethod(m_context.get(), std::move(work), Qt::QueuedConnection);
}

DialogUnitMetrics QtDisplay::Metrics() { return m_metrics; }

void QtDisplay::WindowCreated(const WindowState& state) {
    OnQtThread([this, copy = state] { m_mirror->Created(copy); });
}

void QtDisplay::WindowChanged(const WindowState& state, unsigned changed) {
    OnQtThread([this, copy = state, changed] { m_mirror->Changed(copy, changed); });
}

void QtDisplay::WindowDestroyed(WindowId id) {
    OnQtThread([this, id] { m_mirror->Destroyed(id); });
}

void QtDisplay::ShowMessageBox(const MessageBoxRequest& request) {
    OnQtThread([this, copy = request] { m_requests->ShowMessageBox(copy); });
}

void QtDisplay::MessageBoxClosed(unsigned long long id) {
    OnQtThread([this, id] { m_requests->MessageBoxClosed(id); });
}

void QtDisplay::ShowFileDialog(const FileDialogRequest& request) {
    OnQtThread([this, copy = request] { m_requests->ShowFileDialog(copy); });
}

void QtDisplay::FileDialogClosed(unsigned long long id) {
    OnQtThread([this, id] { m_requests->FileDialogClosed(id); });
}

void QtDisplay::SetWaitCursor(bool on) {
    OnQtThread([this, on] {
        if (on == m_waitCursorShown)
            return;
        m_waitCursorShown = on;
        if (on)
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QApplication::restoreOverrideCursor();
    });
}

void QtDisplay::Beep(UINT) {
    OnQtThread([this] {
        ++m_beeps;
        QApplication::beep();
    });
}

}  // namespace plat
