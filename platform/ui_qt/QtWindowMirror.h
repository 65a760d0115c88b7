#pragma once
// The Qt thread's copy of the framework's windows: one widget per window, placed by the pixel
// rectangle the framework computed with this display's dialog units, and updated from the
// snapshots the program threads send. Everything here runs on the Qt thread only.
//
// Snapshots: a window paints after it is shown (its owning thread paints when its queue is
// empty), so the "shown" picture is taken once the program is idle, or once nothing in the
// window has changed for a moment (a busy program thread), at the latest a second after showing.
//
// Input: widgets never change themselves. A click, a typed text, a chosen item, a key that
// dialogs handle (Tab, Enter, Escape), the close box and scroll bar actions are posted to the
// window's owning thread; the model's answer arrives as a new state, which replaces what the
// widget shows. Edits keep the text being typed until the model has caught up with it, so typing
// stays possible while the program thread is busy.
#include <QElapsedTimer>
#include <QFont>
#include <QObject>
#include <QImage>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <unordered_map>

#include "platform/ui/WindowState.h"

class QMenuBar;
class QScrollBar;
class QTimer;
class QWidget;

namespace plat {

class SnapshotWriter;

class QtWindowMirror : public QObject {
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

    // Runs the display's work queued so far; the shown picture uses it to catch up with the
    // program once it is idle.
    void SetPendingWorkRunner(std::function<void()> runner) { m_runPendingWork = std::move(runner); }

    // The name snapshots of a window carry: "<template id>-<caption>" or the caption.
    static QString SnapshotName(const WindowState& state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Mirror {
        WindowState state;
        QPointer<QWidget> widget;
        QPointer<QWidget> client;  // where child windows go
        QPointer<QMenuBar> menuBar;
        QPointer<QScrollBar> vbar;
        QPointer<QScrollBar> hbar;
        std::deque<QString> pendingTexts;  // edit texts posted and not yet seen in the model
        bool shownOnce = false;
        bool shownPending = false;  // the shown picture waits for the window's first paint
        qint64 shownAt = 0;
        qint64 lastChange = 0;  // of anything in the window's tree
        bool closedSaved = false;
        QImage beforeTeardown;  // top-levels: the picture before the first child went
    };

    QWidget* MakeWidget(Mirror& mirror, QWidget* parentClient);
    QWidget* MakeTopLevel(Mirror& mirror);
    QWidget* MakeControl(Mirror& mirror, QWidget* parent);
    void ConnectEdit(QWidget* widget, WindowId id, bool multiLine);

    void Apply(Mirror& mirror, unsigned changed, bool created);
    void ApplyGeometry(Mirror& mirror);
    void ApplyText(Mirror& mirror);
    void ApplyEditText(Mirror& mirror);
    void ApplyItems(Mirror& mirror);
    void ApplyValue(Mirror& mirror);
    void ApplyColors(Mirror& mirror);
    void ApplyScrollBars(Mirror& mirror);
    void ApplyMenus(Mirror& mirror);
    void ApplyVisible(Mirror& mirror);
    void ApplyFocus(Mirror& mirror);
    void ApplyZOrder();

    void UpdateScrollBar(Mirror& mirror, QPointer<QScrollBar>& bar, const ScrollBarState& state,
                         bool vertical);
    void PlaceScrollBars(Mirror& mirror);
    void RevertSelection(WindowId id);

    // True while the model's state is being written into widgets: what the widgets report
    // meanwhile is the display's own doing, not the user's.
    bool IsApplying() const { return m_applyingDepth > 0; }

    Mirror* Find(WindowId id);
    const Mirror* Find(WindowId id) const;
    Mirror* TopLevelOf(WindowId id);
    WindowId TopLevelIdOf(const QObject* object) const;
    void TreeChanged(WindowId id);
    void WindowShown(Mirror& topLevel);
    void CheckSettled();
    void FinishShown(WindowId topLevel);
    void SaveClosed(Mirror& topLevel);
    void RemoveTree(WindowId id);

    QFont m_font;
    SnapshotWriter* m_snapshots;
    QElapsedTimer m_clock;
    QTimer* m_settleTimer;
    std::function<void()> m_runPendingWork;
    int m_applyingDepth = 0;
    std::unordered_map<WindowId, Mirror> m_windows;
};

}  // namespace plat
