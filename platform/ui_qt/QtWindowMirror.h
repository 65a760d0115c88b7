#pragma once
// The Qt thread's copy of the framework's windows: one widget per window, placed by the pixel
// rectangle the framework computed with this display's dialog units, and updated from the
// snapshots the program threads send. Everything here runs on the Qt thread only.
//
// The widgets come from QtWidgetFactory, the model's state goes into them through the writers
// of QtPropertyWriters.h, and SnapshotTiming pictures windows when shown and closed.
//
// Input: widgets never change themselves. A click, a typed text, a chosen item, a key that
// dialogs handle (Tab, Enter, Escape), the close box and scroll bar actions are posted to the
// window's owning thread; the model's answer arrives as a new state, which replaces what the
// widget shows. Edits keep the text being typed until the model has caught up with it, so typing
// stays possible while the program thread is busy.
#include <QFont>
#include <QObject>

#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/ui_qt/MirroredWindow.h"
#include "platform/ui_qt/QtWidgetFactory.h"
#include "platform/ui_qt/SnapshotTiming.h"

class QWidget;

namespace plat {

class SnapshotWriter;

class QtWindowMirror : public QObject, private MirrorInput {
public:
    // `snapshots` may be null or disabled; it must outlive the mirror.
    QtWindowMirror(QFont dialogFont, SnapshotWriter* snapshots);
    ~QtWindowMirror() override;

    void Created(const WindowState& state);
    void Changed(const WindowState& state, unsigned changed);
    void Destroyed(WindowId id);

    // For tests and the box presenter: the widget of a window (null when unknown) and the
    // last state the mirror was given.
    QWidget* WidgetFor(WindowId id) const;
    const WindowState* StateOf(WindowId id) const;
    size_t WindowCount() const { return m_windows.size(); }
    // Every mirrored window, in the order the windows were made (by id).
    std::vector<const MirroredWindow*> Windows() const;
    // The top-level window a window lies in (itself for a top-level one); 0 when unknown.
    WindowId TopLevelOfWindow(WindowId id) const;

    // Runs the display's work queued so far; the shown picture uses it to catch up with the
    // program once it is idle.
    void SetPendingWorkRunner(std::function<void()> runner) {
        m_timing.SetPendingWorkRunner(std::move(runner));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // MirrorInput
    bool IsApplying() const override { return m_applyingDepth > 0; }
    bool NoteTyped(WindowId id, const QString& text) override;
    void RevertSelection(WindowId id) override;
    void RevertScrollBars(WindowId id) override;

    void Apply(MirroredWindow& window, unsigned changed, bool created);
    void ApplyFocus(MirroredWindow& window);
    void ApplyZOrder();

    MirroredWindow* Find(WindowId id);
    const MirroredWindow* Find(WindowId id) const;
    MirroredWindow* TopLevelOf(WindowId id);
    WindowId TopLevelIdOf(const QObject* object) const;
    void TreeChanged(WindowId id);
    void RemoveTree(WindowId id);

    QtWidgetFactory m_factory;
    SnapshotTiming m_timing;
    int m_applyingDepth = 0;
    std::unordered_map<WindowId, MirroredWindow> m_windows;
};

}  // namespace plat
