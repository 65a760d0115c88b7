#pragma once
// The display in real windows (Qt 6 Widgets). Construct it on the Qt thread (the process's main
// thread, after QApplication); the framework may then call it from any thread. Each call copies
// what it was given and queues it to the Qt thread, so a program thread never waits for Qt and Qt
// never waits for a program thread. The queue is our own (a lock and a wake-up descriptor the
// Qt thread watches), not Qt's cross-thread events: nothing of Qt is allocated on a program
// thread, and the hand-over is one the thread sanitizer can see.
// Remove it with SetDisplay(nullptr) before destroying it.
//
// OSTRA_UI_SNAPSHOTS, when set, names a directory for PNGs of every window when it is first
// shown and when it is closed (see SnapshotWriter.h); it works with QT_QPA_PLATFORM=offscreen.
#include <QFont>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/ui/Display.h"

class QSocketNotifier;

namespace plat {

class QtRequestPresenter;
class QtWindowMirror;
class SnapshotWriter;

class QtDisplay final : public Display {
public:
    // snapshotDirectory: empty disables the snapshots.
    explicit QtDisplay(const QString& snapshotDirectory);
    ~QtDisplay() override;
    QtDisplay(const QtDisplay&) = delete;
    QtDisplay& operator=(const QtDisplay&) = delete;

    // The font dialogs are laid out with: the desktop's font at 8 points, as dialog templates
    // expect.
    static QFont DialogFont();

    DialogUnitMetrics Metrics() override;
    void WindowCreated(const WindowState& state) override;
    void WindowChanged(const WindowState& state, unsigned changed) override;
    void WindowDestroyed(WindowId id) override;
    void ShowMessageBox(const MessageBoxRequest& request) override;
    void MessageBoxClosed(unsigned long long id) override;
    void ShowFileDialog(const FileDialogRequest& request) override;
    void FileDialogClosed(unsigned long long id) override;
    void SetWaitCursor(bool on) override;
    void Beep(UINT type) override;

    // Qt thread only (tests): the widgets and open requests.
    QtWindowMirror& Mirror() { return *m_mirror; }
    QtRequestPresenter& Requests() { return *m_requests; }
    bool WaitCursorShown() const { return m_waitCursorShown; }
    int BeepCount() const { return m_beeps; }

    // Runs the work queued so far (Qt thread).
    void RunQueuedWork();

    // Runs `work` on the Qt thread after everything the display was told so far (any thread).
    // Work still queued when the display goes is dropped.
    void RunOnQtThread(std::function<void()> work) { OnQtThread(std::move(work)); }

private:
    void OnQtThread(std::function<void()> work);

    DialogUnitMetrics m_metrics;
    std::unique_ptr<SnapshotWriter> m_snapshots;
    std::unique_ptr<QtWindowMirror> m_mirror;
    std::unique_ptr<QtRequestPresenter> m_requests;
    std::mutex m_queueLock;
    std::deque<std::function<void()>> m_queue;  // guarded by m_queueLock
    int m_wakeFd = -1;
    std::unique_ptr<QSocketNotifier> m_wakeNotifier;
    bool m_waitCursorShown = false;
    int m_beeps = 0;
};

}  // namespace plat
