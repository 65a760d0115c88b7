/*
 * Decides when each top-level window is pictured and passes the pictures to the writer, with one
 * timing record per window id. Showing a window marks its picture as due and starts a polling
 * timer; the timer takes it, unless a child goes or the window closes sooner. Changes in the tree
 * restart the quiet period and drop the picture kept for closing. A record outlives Closing until
 * Forget erases it.
 */
#include "platform/ui_qt/SnapshotTiming.h"

#include <QWidget>

#include <vector>

#include "platform/ui/ProgramThread.h"
#include "platform/ui_qt/QtText.h"
#include "platform/ui_qt/SnapshotWriter.h"

namespace plat {

namespace {

// When the shown picture is taken if the program does not become idle.
constexpr qint64 kSettleQuietMs = 150;
// Counted from showing, so a window that changes every 100 ms and is never quiet for 150 is still
// pictured, at the first poll once 1000 ms have passed.
constexpr qint64 kSettleLimitMs = 1000;
constexpr int kSettlePollMs = 10;

}  // namespace

SnapshotTiming::SnapshotTiming(SnapshotWriter* writer, std::function<const MirroredWindow*(WindowId)> find)
    : m_writer(writer), m_find(std::move(find)) {
    m_clock.start();
    m_settleTimer.setInterval(kSettlePollMs);
    QObject::connect(&m_settleTimer, &QTimer::timeout, [this] { CheckSettled(); });
}

QString SnapshotTiming::SnapshotName(const WindowState& state) {
    const QString caption = ToQString(state.text);
    if (state.templateId == 0)
        return caption;
    // Template 120 with the caption "Open" gives "120-Open", and "120" without a caption.
    return QString::number(state.templateId) + (caption.isEmpty() ? QString() : u'-' + caption);
}

bool SnapshotTiming::Enabled() const {
    return m_writer && m_writer->IsEnabled();
}

void SnapshotTiming::Shown(WindowId topLevel) {
    Timing& timing = m_windows[topLevel];
    if (timing.shownOnce)
        return;
    // Set even when the writer is disabled. SaveClosed requires it, so a window that was never
    // shown leaves no closed picture.
    timing.shownOnce = true;
    if (!Enabled())
        return;
    timing.shownPending = true;
    timing.shownAt = timing.lastChange = m_clock.elapsed();
    if (!m_settleTimer.isActive())
        m_settleTimer.start();
}

void SnapshotTiming::TreeChanged(WindowId topLevel) {
    Timing& timing = m_windows[topLevel];
    // The kept picture no longer matches the tree; the next ChildGoing or SaveClosed takes a fresh
    // one.
    timing.beforeTeardown = QImage();
    timing.lastChange = m_clock.elapsed();
}

void SnapshotTiming::ChildGoing(WindowId topLevel) {
    // A shown picture still due must be taken while the child is there.
    FinishShown(topLevel);
    const auto it = m_windows.find(topLevel);
    if (it == m_windows.end())
        return;
    Timing& timing = it->second;
    const MirroredWindow* window = m_find(topLevel);
    // Only the first child of a teardown triggers a picture: if three go with no TreeChanged
    // between them, the image still holds all three.
    if (timing.shownOnce && timing.beforeTeardown.isNull() && Enabled() && window && window->widget)
        timing.beforeTeardown = SnapshotWriter::Picture(*window->widget);
}

void SnapshotTiming::Closing(WindowId topLevel) {
    FinishShown(topLevel);
    SaveClosed(topLevel);
}

void SnapshotTiming::CheckSettled() {
    if (IsUiIdle()) {
        // Everything the program did before it went idle is queued by now: apply it, then the
        // windows show what the program painted.
        if (m_runPendingWork)
            m_runPendingWork();
        // Gathered after the queued work has run, so a window which that work marks as due is
        // pictured too, and none is left waiting when the timer stops.
        std::vector<WindowId> pending;
        for (const auto& [id, timing] : m_windows) {
            if (timing.shownPending)
                pending.push_back(id);
        }
        for (WindowId id : pending)
            FinishShown(id);
        m_settleTimer.stop();
        return;
    }
    const qint64 now = m_clock.elapsed();
    std::vector<WindowId> settled;
    bool waiting = false;
    for (const auto& [id, timing] : m_windows) {
        if (!timing.shownPending)
            continue;
        // Shown at 0 and last changed at 400, a window settles at 550.
        if (now - timing.lastChange >= kSettleQuietMs || now - timing.shownAt >= kSettleLimitMs)
            settled.push_back(id);
        else
            waiting = true;
    }
    for (WindowId id : settled)
        FinishShown(id);
    if (!waiting)
        m_settleTimer.stop();
}

void SnapshotTiming::FinishShown(WindowId topLevel) {
    const auto it = m_windows.find(topLevel);
    if (it == m_windows.end() || !it->second.shownPending)
        return;
    // Cleared before the lookup, so the picture is tried once even if the window is not found.
    it->second.shownPending = false;
    const MirroredWindow* window = m_find(topLevel);
    if (m_writer && window && window->widget)
        m_writer->Save(*window->widget, SnapshotName(window->state), QStringLiteral("shown"));
}

void SnapshotTiming::SaveClosed(WindowId topLevel) {
    const auto it = m_windows.find(topLevel);
    if (it == m_windows.end())
        return;
    Timing& timing = it->second;
    const MirroredWindow* window = m_find(topLevel);
    if (!timing.shownOnce || timing.closedSaved || !m_writer || !window || !window->widget)
        return;
    timing.closedSaved = true;
    const QImage picture =
        timing.beforeTeardown.isNull() ? SnapshotWriter::Picture(*window->widget) : timing.beforeTeardown;
    m_writer->SavePicture(picture, SnapshotName(window->state), QStringLiteral("closed"));
}

}  // namespace plat
