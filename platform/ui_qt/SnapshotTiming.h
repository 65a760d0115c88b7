#pragma once
// When the mirrored top-level windows are pictured. A window paints after it is shown (its
// owning thread paints when its queue is empty), so the "shown" picture is taken once the program
// is idle, or once nothing in the window has changed for a moment (a busy program thread), at the
// latest a second after showing. The "closed" picture shows the window whole, as it was before
// its children went. Qt thread only.
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <functional>
#include <unordered_map>

#include "platform/ui_qt/MirroredWindow.h"

namespace plat {

class SnapshotWriter;

class SnapshotTiming {
public:
    // `writer` may be null or disabled and must outlive this. `find` gives the mirrored window
    // of an id, or null.
    SnapshotTiming(SnapshotWriter* writer, std::function<const MirroredWindow*(WindowId)> find);

    // Runs the display's work queued so far; the shown picture uses it to catch up with the
    // program once it is idle.
    void SetPendingWorkRunner(std::function<void()> runner) { m_runPendingWork = std::move(runner); }

    // A top-level window was shown (only its first showing is pictured).
    void Shown(WindowId topLevel);
    // Something in the window's tree changed.
    void TreeChanged(WindowId topLevel);
    // A child of the window is about to go: the closed picture keeps the window whole.
    void ChildGoing(WindowId topLevel);
    // The window closes: its pictures still due are taken now. Forget it after removing it.
    void Closing(WindowId topLevel);
    void Forget(WindowId topLevel) { m_windows.erase(topLevel); }

    // The name pictures of a window carry: "<template id>-<caption>" or the caption.
    static QString SnapshotName(const WindowState& state);

private:
    struct Timing {
        bool shownOnce = false;
        bool shownPending = false;  // the shown picture waits for the window's first paint
        qint64 shownAt = 0;
        qint64 lastChange = 0;  // of anything in the window's tree
        bool closedSaved = false;
        QImage beforeTeardown;  // the picture before the first child went
    };

    bool Enabled() const;
    void CheckSettled();
    void FinishShown(WindowId topLevel);
    void SaveClosed(WindowId topLevel);

    SnapshotWriter* m_writer;
    std::function<const MirroredWindow*(WindowId)> m_find;
    std::function<void()> m_runPendingWork;
    QElapsedTimer m_clock;
    QTimer m_settleTimer;
    std::unordered_map<WindowId, Timing> m_windows;
};

}  // namespace plat
