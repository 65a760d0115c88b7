/*
 * Carries calls from program threads over to the Qt thread, where the window mirror and the
 * request presenter do the work. Calls other than Metrics() become closures in a locked queue, and
 * a write to an eventfd wakes the notifier, whose handler drains the queue in order. The mirror
 * also receives a function that drains the queue on demand. State such as the wait cursor flag and
 * the beep count is changed inside queued closures, so it needs no lock.
 */
#include "platform/ui_qt/QtDisplay.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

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
      m_requests(std::make_unique<QtRequestPresenter>(m_snapshots.get())) {
    // Measured once, here on the Qt thread, and not written afterwards; that is why Metrics() can
    // answer directly without the queue or a lock.
    const DialogBaseUnits base = MeasureDialogFont(DialogFont());
    m_metrics.baseUnitX = base.charWidth;
    m_metrics.baseUnitY = base.charHeight;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        m_metrics.screenWidth = screen->geometry().width();
        m_metrics.screenHeight = screen->geometry().height();
    }
    // Non-blocking, because RunQueuedWork may also be called when no wake-up is pending, and its
    // read must then return instead of stalling the Qt thread.
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        std::perror("eventfd for the Qt display");
    } else {
        m_wakeNotifier = std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read);
        QObject::connect(m_wakeNotifier.get(), &QSocketNotifier::activated, [this] { RunQueuedWork(); });
    }
    m_mirror->SetPendingWorkRunner([this] { RunQueuedWork(); });
}

QtDisplay::~QtDisplay() {
    // The notifier watches the descriptor, so it has to go before the descriptor is closed.
    m_wakeNotifier.reset();
    if (m_wakeFd >= 0)
        close(m_wakeFd);
    // Work still queued refers to the parts below; it is dropped with them.
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.clear();
    }
    if (m_waitCursorShown)
        QApplication::restoreOverrideCursor();
    // Both were given the raw snapshot writer pointer, so they are destroyed while m_snapshots
    // still exists.
    m_requests.reset();
    m_mirror.reset();
}

void QtDisplay::OnQtThread(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // Queued before the wake-up is written. The other way round, the Qt thread could wake,
        // find nothing, and sleep on with this work waiting.
        m_queue.push_back(std::move(work));
    }
    const uint64_t one = 1;
    // Only the wake-up can fail (the counter is full, so a wake-up is pending anyway).
    [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
}

void QtDisplay::RunQueuedWork() {
    uint64_t count = 0;
    // Reading sets the counter back to zero. It happens before the queue is taken, so work added
    // later raises a fresh wake-up; at worst that finds an empty queue.
    [[maybe_unused]] const ssize_t got = read(m_wakeFd, &count, sizeof count);
    for (;;) {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            // The batch is taken out under the lock but run without it, so work may queue more
            // work without a deadlock. The loop goes on until a swap yields nothing.
            batch.swap(m_queue);
        }
        if (batch.empty())
            return;
        for (auto& work : batch)
            work();
    }
}

DialogUnitMetrics QtDisplay::Metrics() {
    return m_metrics;
}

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
        // Qt stacks override cursors. Ignoring repeats keeps one set matched by one restore: on,
        // on, off leaves no wait cursor behind.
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
