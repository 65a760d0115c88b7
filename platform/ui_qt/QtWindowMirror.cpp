/*
 * Keeps one entry per mirrored window and writes each state it is told of into that window's
 * widget. Created, Changed and Destroyed are the way in: the first two store the state and run
 * Apply, the last takes out the entry with its children. Apply runs inside an ApplyingScope, so
 * the widgets' handlers can tell its writes from the user's input. In the other direction an event
 * filter on the whole application catches dialog keys and focus clicks and posts them to the
 * model. Windows are grouped by their top-level for m_timing, which hears of shown, changed and
 * closing trees.
 */
#include "platform/ui_qt/QtWindowMirror.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/ui/Input.h"
#include "platform/ui/WinMessages.h"
#include "platform/ui_qt/QtControls.h"
#include "platform/ui_qt/QtPropertyWriters.h"

namespace plat {

namespace {

// Widget changes made while the model's state is written into them (focus moving away from a
// control that is hidden, a list reset) are the display's own, not the user's.
class ApplyingScope {
public:
    // A depth, not a flag, because scopes can nest: with one write inside another it goes 0, 1, 2,
    // 1, 0, and the inner end does not look like the end of the whole.
    explicit ApplyingScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~ApplyingScope() { --m_depth; }
    ApplyingScope(const ApplyingScope&) = delete;
    ApplyingScope& operator=(const ApplyingScope&) = delete;

private:
    int& m_depth;
};

// Keys that dialogs handle themselves (focus moves, the default button, Cancel): they go to
// the model, never to Qt's own focus chain or default-button logic.
bool DialogKeyOf(const QKeyEvent& key, UINT& virtualKey, UINT& modifiers) {
    modifiers = 0;
    if (key.modifiers() & Qt::ShiftModifier)
        modifiers |= KeyModShift;
    if (key.modifiers() & Qt::ControlModifier)
        modifiers |= KeyModControl;
    if (key.modifiers() & Qt::AltModifier)
        modifiers |= KeyModAlt;
    switch (key.key()) {
    case Qt::Key_Tab:
        virtualKey = VK_TAB;
        return true;
    // Qt turns Shift+Tab into a key of its own; here it becomes VK_TAB with Shift again, so the
    // model sees one Tab key.
    case Qt::Key_Backtab:
        virtualKey = VK_TAB;
        modifiers |= KeyModShift;
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        virtualKey = VK_RETURN;
        return true;
    case Qt::Key_Escape:
        virtualKey = VK_ESCAPE;
        return true;
    default:
        return false;
    }
}

}  // namespace

QtWindowMirror::QtWindowMirror(QFont dialogFont, SnapshotWriter* snapshots)
    : m_factory(*this, *this, std::move(dialogFont)),
      m_timing(snapshots, [this](WindowId id) -> const MirroredWindow* { return Find(id); }) {
    qApp->installEventFilter(this);
}

QtWindowMirror::~QtWindowMirror() {
    // The filter goes first so that events sent while widgets are deleted no longer reach this
    // object.
    qApp->removeEventFilter(this);
    for (auto& [id, window] : m_windows) {
        if (window.state.parent == 0)
            m_timing.Closing(id);
    }
    // A second pass, so m_timing.Closing has run for each top-level before the first widget is
    // deleted. Deleting a top-level deletes its child widgets with it.
    for (auto& [id, window] : m_windows) {
        if (window.state.parent == 0 && window.widget)
            delete window.widget.data();
    }
}

MirroredWindow* QtWindowMirror::Find(WindowId id) {
    const auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : &it->second;
}

const MirroredWindow* QtWindowMirror::Find(WindowId id) const {
    const auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : &it->second;
}

QWidget* QtWindowMirror::WidgetFor(WindowId id) const {
    const MirroredWindow* window = Find(id);
    return window ? window->widget.data() : nullptr;
}

const WindowState* QtWindowMirror::StateOf(WindowId id) const {
    const MirroredWindow* window = Find(id);
    return window ? &window->state : nullptr;
}

std::vector<const MirroredWindow*> QtWindowMirror::Windows() const {
    std::vector<const MirroredWindow*> windows;
    for (const auto& [id, window] : m_windows)
        windows.push_back(&window);
    std::sort(windows.begin(), windows.end(),
              [](const MirroredWindow* a, const MirroredWindow* b) { return a->state.id < b->state.id; });
    return windows;
}

WindowId QtWindowMirror::TopLevelOfWindow(WindowId id) const {
    const MirroredWindow* window = Find(id);
    // The result is 0 for an unknown id, for a window whose parent is gone, and for a chain longer
    // than 64 steps.
    for (int depth = 0; window && window->state.parent != 0 && depth < 64; ++depth)
        window = Find(window->state.parent);
    return window && window->state.parent == 0 ? window->state.id : 0;
}

MirroredWindow* QtWindowMirror::TopLevelOf(WindowId id) {
    MirroredWindow* window = Find(id);
    // The parent chain is short; the bound only guards against a broken chain.
    for (int depth = 0; window && window->state.parent != 0 && depth < 64; ++depth)
        window = Find(window->state.parent);
    return window && window->state.parent == 0 ? window : nullptr;
}

WindowId QtWindowMirror::TopLevelIdOf(const QObject* object) const {
    // An inner part of a widget, such as a list's viewport, carries no id of its own, so the walk
    // goes up to the first object that does.
    for (; object; object = object->parent()) {
        const WindowId id = MirroredId(object);
        if (id == 0)
            continue;
        const MirroredWindow* window = Find(id);
        for (int depth = 0; window && window->state.parent != 0 && depth < 64; ++depth)
            window = Find(window->state.parent);
        return window ? window->state.id : 0;
    }
    return 0;
}

void QtWindowMirror::Created(const WindowState& state) {
    // A window already known is updated in full instead; Changed does the reverse for an unknown
    // one. Each hands over only after its own lookup, so the two cannot call each other in a
    // circle.
    if (Find(state.id))
        return Changed(state, ChangeAll);
    QWidget* parentClient = nullptr;
    if (state.parent != 0) {
        MirroredWindow* parent = Find(state.parent);
        if (!parent || !parent->client)
            return;  // its parent was never shown here; nothing to attach it to
        parentClient = parent->client;
    }
    // The entry has to exist before Make, which stores the widget in it; it is taken out again
    // when no widget could be made.
    MirroredWindow& window = m_windows[state.id];
    window.state = state;
    ApplyingScope applying(m_applyingDepth);
    if (!m_factory.Make(window, parentClient)) {
        m_windows.erase(state.id);
        return;
    }
    Apply(window, ChangeAll, true);
    // Qt puts a new child above its siblings, so the parent's overlays, its scroll bars among
    // them, have to be raised over it again.
    if (state.parent != 0) {
        if (MirroredWindow* parent = Find(state.parent); parent && parent->widget)
            RaiseOverlays(*parent->widget);
    }
    TreeChanged(state.id);
}

void QtWindowMirror::Changed(const WindowState& state, unsigned changed) {
    MirroredWindow* window = Find(state.id);
    if (!window)
        return Created(state);
    window->state = state;
    ApplyingScope applying(m_applyingDepth);
    Apply(*window, changed, false);
    TreeChanged(state.id);
}

void QtWindowMirror::Destroyed(WindowId id) {
    MirroredWindow* window = Find(id);
    if (!window)
        return;
    // Both this and the top-level's id are looked up before RemoveTree, which erases the entry
    // they come from.
    const bool topLevel = window->state.parent == 0;
    if (topLevel)
        m_timing.Closing(id);
    else if (MirroredWindow* top = TopLevelOf(id); top)
        m_timing.ChildGoing(top->state.id);
    ApplyingScope applying(m_applyingDepth);
    RemoveTree(id);
    if (topLevel)
        m_timing.Forget(id);
}

void QtWindowMirror::TreeChanged(WindowId id) {
    if (MirroredWindow* top = TopLevelOf(id))
        m_timing.TreeChanged(top->state.id);
}

void QtWindowMirror::RemoveTree(WindowId id) {
    std::vector<WindowId> doomed{id};
    // The list grows while it is read, so grandchildren are found as well: with 2 inside 1 and 3
    // inside 2, it goes {1}, {1, 2}, {1, 2, 3}.
    for (size_t i = 0; i < doomed.size(); ++i) {
        for (const auto& [childId, child] : m_windows) {
            if (child.state.parent == doomed[i])
                doomed.push_back(childId);
        }
    }
    MirroredWindow* window = Find(id);
    if (window && window->widget) {
        // Later, not now: the widget may be inside one of its own handlers (a context menu).
        window->widget->hide();
        window->widget->deleteLater();
    }
    // The entries go at once although the widget lives on until its deferred deletion, so a late
    // signal from it finds no window. Child widgets need no deletion of their own, as Qt deletes
    // them with their parent.
    for (WindowId gone : doomed)
        m_windows.erase(gone);
}

bool QtWindowMirror::NoteTyped(WindowId id, const QString& text) {
    MirroredWindow* window = Find(id);
    if (!window)
        return false;
    window->pendingTexts.push_back(text);
    return true;
}

void QtWindowMirror::RevertSelection(WindowId id) {
    MirroredWindow* window = Find(id);
    if (!window)
        return;
    // Without the scope, a row change caused by this write would be taken for another choice and
    // posted again.
    ApplyingScope applying(m_applyingDepth);
    WriteItems(*window);
}

void QtWindowMirror::RevertScrollBars(WindowId id) {
    MirroredWindow* window = Find(id);
    if (!window)
        return;
    ApplyingScope applying(m_applyingDepth);
    m_factory.AddScrollBars(*window);
    WriteScrollBars(*window);
}

void QtWindowMirror::Apply(MirroredWindow& window, unsigned changed, bool created) {
    if (!window.widget)
        return;
    const WindowState& state = window.state;
    if (created || (changed & (ChangeGeometry | ChangeMenu)))
        WriteGeometry(window);
    // Text, button state and visibility are written on every call, whatever the flags say; the
    // other writers wait for their flag or for creation.
    WriteText(window);
    if (state.kind == WindowKind::Edit && (created || (changed & ChangeText)))
        WriteEditText(window);
    WriteButtonState(window);
    if (created || (changed & ChangeItems))
        WriteItems(window);
    // Not on every change: the user may have scrolled a log the model knows nothing of.
    if (created || (changed & (ChangeValue | ChangeText)))
        WriteValue(window);
    if (created || (changed & ChangeColors))
        WriteColors(window);
    if (created || (changed & ChangePaint))
        WritePaint(window);
    if (created || (changed & (ChangeValue | ChangeGeometry | ChangeStyle))) {
        m_factory.AddScrollBars(window);
        WriteScrollBars(window);
    }
    if (created || (changed & ChangeMenu))
        WriteMenus(window);
    if (state.parent != 0)
        window.widget->setEnabled(state.enabled);
    // Visibility comes before focus, since ApplyFocus passes over controls that are not visible.
    if (WriteVisible(window))
        m_timing.Shown(state.id);
    if (created || (changed & (ChangeFocus | ChangeVisible)))
        ApplyFocus(window);
    if (state.parent == 0 && (changed & ChangeZOrder))
        ApplyZOrder();
}

void QtWindowMirror::ApplyFocus(MirroredWindow& window) {
    if (window.state.parent == 0) {
        // A window just shown: the control the model has focused gets the focus; when the model
        // has focused none, the window itself keeps it, so Qt does not pick a control of its own.
        QWidget* focus = window.widget;
        // The model may have focused a control while the window was hidden, when that control's
        // own change could not be applied, so the controls are searched now.
        for (auto& [id, other] : m_windows) {
            if (other.state.focused && other.widget && other.widget->isVisible() && TopLevelOf(id) == &window)
                focus = other.widget;
        }
        if (!focus->hasFocus())
            focus->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* widget = window.widget;
    if (window.state.focused && widget->isVisible() && !widget->hasFocus())
        widget->setFocus(Qt::OtherFocusReason);
}

void QtWindowMirror::ApplyZOrder() {
    if (!PlatformStacksWindows())
        return;
    std::vector<MirroredWindow*> tops;
    for (auto& [id, window] : m_windows) {
        if (window.state.parent == 0 && window.widget && window.widget->isVisible())
            tops.push_back(&window);
    }
    // Raised from the lowest zOrder to the highest, each going over the one before: with 1, 2 and
    // 3, the window with 3 ends in front.
    std::sort(tops.begin(), tops.end(), [](const MirroredWindow* a, const MirroredWindow* b) {
        return a->state.zOrder < b->state.zOrder;
    });
    for (MirroredWindow* window : tops) {
        window->widget->raise();
        if (window->state.active)
            window->widget->activateWindow();
    }
}

bool QtWindowMirror::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const WindowId top = TopLevelIdOf(watched);
        if (top == 0)
            return false;
        // A popup's keys are its own: Enter in a combo box's open list chooses the item, Escape
        // closes the list, not the dialog.
        if (const auto* widget = qobject_cast<const QWidget*>(watched);
            widget && widget->window()->windowType() == Qt::Popup)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        UINT virtualKey = 0;
        UINT modifiers = 0;
        if (!DialogKeyOf(*key, virtualKey, modifiers))
            return false;
        const WindowId focused = MirroredId(watched);
        const MirroredWindow* control = Find(focused);
        // A multi-line edit that wants Enter types a line break itself (reported as text).
        if (virtualKey == VK_RETURN && control && IsMultiLineEdit(control->state) &&
            (control->state.style & ES_WANTRETURN) && !(control->state.style & ES_READONLY))
            return false;
        // The key goes to the top-level, not to the focused control, and returning true keeps Qt
        // from handling it as well.
        PostKeyInput(top, virtualKey, modifiers);
        return true;
    }
    // A press into a control that takes the focus on a click focuses it in the model, whatever
    // Qt's own focus is; a mnemonic that moves the focus does too.
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool shortcutFocus = event->type() == QEvent::FocusIn &&
                               static_cast<QFocusEvent*>(event)->reason() == Qt::ShortcutFocusReason;
    if ((!press && !shortcutFocus) || IsApplying())
        return false;
    // A press in a list lands on its viewport, so the nearest mirrored control above is looked
    // for. The search ends there: a click on a label that takes no focus does not focus the
    // control around it.
    for (QObject* object = watched; object; object = object->parent()) {
        const WindowId id = MirroredId(object);
        const MirroredWindow* control = id ? Find(id) : nullptr;
        if (!control || control->state.parent == 0)
            continue;
        const auto* widget = static_cast<const QWidget*>(object);
        if (!control->state.focused && (shortcutFocus || (widget->focusPolicy() & Qt::ClickFocus)))
            PostFocusInput(id);
        break;
    }
    // The press itself is passed on, as the widget still has to handle the click.
    return false;
}

}  // namespace plat
