/*
 * Carries out script steps on the program's Qt windows the way a user would, by posting mouse and
 * key events to the widgets. The methods run on the script's thread; whatever touches a widget is
 * a function handed to the Qt thread through Look, which reads, or Deliver, which posts input, and
 * the caller blocks until it is done. A typical step waits until its control is shown and the
 * thread that owns the window is idle, posts the input, then lets that thread settle. Between
 * these stages a window is carried by its id and looked up again, since it may go at any moment.
 * WaitBox leaves the box it found in m_lastBox for AnswerBox to prefer.
 */
#include "platform/ui_qt/QtScriptTarget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ui/WinMessages.h"
#include "platform/ui_qt/QtDisplay.h"
#include "platform/ui_qt/QtRequestPresenter.h"
#include "platform/ui_qt/QtText.h"
#include "platform/ui_qt/QtUserInput.h"
#include "platform/ui_qt/QtWindowMirror.h"

namespace plat {

using scripted::Result;

namespace {

// The pause between two looks at the display in WaitUntil and WaitIdle.
constexpr DWORD kPollMs = 10;

std::string Describe(int controlId) {
    return "control " + std::to_string(controlId);
}

// ---- Qt thread: which widget stands for what --------------------------------------------------

// The top-level windows shown, front first.
std::vector<const MirroredWindow*> ShownTopLevels(const QtWindowMirror& mirror) {
    std::vector<const MirroredWindow*> tops;
    for (const MirroredWindow* window : mirror.Windows()) {
        if (window->state.parent == 0 && window->widget && window->widget->isVisible())
            tops.push_back(window);
    }
    // A higher zOrder is nearer the front. The sort is stable, so windows with equal values keep
    // the mirror's order and repeated looks agree.
    std::stable_sort(tops.begin(), tops.end(), [](const MirroredWindow* a, const MirroredWindow* b) {
        return a->state.zOrder > b->state.zOrder;
    });
    return tops;
}

// A template id takes precedence over the caption and is searched among all mirrored windows,
// child windows included. A caption is compared with top-level windows only, front first, both as
// the title stands and in the form DisplayTextOf gives.
const MirroredWindow* FindShownWindow(const QtWindowMirror& mirror, const scripted::WindowMatch& match) {
    if (match.templateId) {
        for (const MirroredWindow* window : mirror.Windows()) {
            if (window->state.templateId == match.templateId && window->widget && window->widget->isVisible())
                return window;
        }
        return nullptr;
    }
    for (const MirroredWindow* window : ShownTopLevels(mirror)) {
        const CString title = FromQString(window->widget->windowTitle());
        if (title == match.caption.c_str() || DisplayTextOf(title) == match.caption.c_str())
            return window;
    }
    return nullptr;
}

// The front window even when it is disabled; TopInputWindow is the one to use where the window
// must accept input.
const MirroredWindow* TopWindow(const QtWindowMirror& mirror) {
    const auto tops = ShownTopLevels(mirror);
    return tops.empty() ? nullptr : tops.front();
}

// The front window that takes input: top-level windows are disabled by the model alone (a modal
// dialog or box above them), so their state says so.
const MirroredWindow* TopInputWindow(const QtWindowMirror& mirror) {
    for (const MirroredWindow* window : ShownTopLevels(mirror)) {
        if (window->state.enabled)
            return window;
    }
    return nullptr;
}

// A control of the shown top-level windows, front to back (skipping those that cannot take input
// when `forInput`), preferring a shown one.
const MirroredWindow* FindControl(const QtWindowMirror& mirror, int controlId, bool forInput) {
    const auto tops = ShownTopLevels(mirror);
    const auto windows = mirror.Windows();
    // All windows are searched for a shown control before any hidden one is accepted, so a shown
    // control in a window at the back wins over a hidden one with the same id in front.
    for (bool shownOnly : {true, false}) {
        for (const MirroredWindow* top : tops) {
            if (forInput && !top->state.enabled)
                continue;
            for (const MirroredWindow* window : windows) {
                if (window->state.parent == 0 || window->state.controlId != controlId || !window->widget)
                    continue;
                // Controls may be nested at any depth, so each is matched by its top-level window
                // and not by its direct parent.
                if (mirror.TopLevelOfWindow(window->state.id) != top->state.id)
                    continue;
                if (!shownOnly || window->widget->isVisible())
                    return window;
            }
        }
    }
    return nullptr;
}

// Disabled itself, in a disabled window, or in a top-level window the model disabled; names it.
bool TakesInput(const QtWindowMirror& mirror, const MirroredWindow& control, std::string& disabled) {
    // Climbs from the control to its top-level window and stops at the first disabled level, which
    // is the one named. The depth limit ends the climb if the parent links should form a loop.
    const MirroredWindow* window = &control;
    for (int depth = 0; window && depth < 64; ++depth) {
        // Qt reports every child of a disabled widget as disabled too. WA_ForceDisabled is set
        // only on a widget disabled in its own right, so the message names the real cause and not
        // merely the control at the bottom.
        const bool enabled = window->state.parent == 0
                                 ? window->state.enabled
                                 : window->widget && !window->widget->testAttribute(Qt::WA_ForceDisabled);
        if (!enabled) {
            disabled = window->state.parent ? Describe(window->state.controlId)
                                            : "window \"" + window->state.text.str() + "\"";
            return false;
        }
        if (window->state.parent == 0)
            return true;
        const WindowId parent = window->state.parent;
        window = nullptr;
        for (const MirroredWindow* candidate : mirror.Windows()) {
            if (candidate->state.id == parent)
                window = candidate;
        }
    }
    // Reached when a parent is not in the mirror or the depth limit is hit: a control without a
    // known top-level window counts as not taking input.
    return false;
}

const MirroredWindow* FindById(const QtWindowMirror& mirror, WindowId id) {
    for (const MirroredWindow* window : mirror.Windows()) {
        if (window->state.id == id)
            return window;
    }
    return nullptr;
}

// Whether `window` lies inside `ancestor` (at any depth).
bool LiesIn(const QtWindowMirror& mirror, const MirroredWindow& window, WindowId ancestor) {
    // A window does not lie in itself: the comparison starts with its parent.
    const MirroredWindow* at = &window;
    for (int depth = 0; at && at->state.parent != 0 && depth < 64; ++depth) {
        if (at->state.parent == ancestor)
            return true;
        at = FindById(mirror, at->state.parent);
    }
    return false;
}

// The control a path leads to: its first control as FindControl finds it, then for each step the
// child of that index (children in the order they were made) and the control inside it.
const MirroredWindow* FindControlAt(const QtWindowMirror& mirror, const scripted::ControlPath& path) {
    const MirroredWindow* at = FindControl(mirror, path.controlId, false);
    const auto windows = mirror.Windows();
    // Each step narrows the search. With control 10 and the step {1, 20}, the second child of
    // control 10 is taken, and the result is the first window with id 20 somewhere below that
    // child. A path without steps is simply control 10.
    for (const auto& [index, id] : path.steps) {
        if (!at)
            return nullptr;
        std::vector<const MirroredWindow*> children;
        for (const MirroredWindow* window : windows) {
            if (window->state.parent == at->state.id)
                children.push_back(window);
        }
        // Indices start at zero; one outside the children means the path leads nowhere, at least
        // for now, so waiting callers try again.
        if (index < 0 || static_cast<size_t>(index) >= children.size())
            return nullptr;
        // The child serves only as the ancestor to search under; it is not itself a candidate,
        // even if its id is the one wanted.
        const WindowId child = children[static_cast<size_t>(index)]->state.id;
        at = nullptr;
        for (const MirroredWindow* window : windows) {
            if (window->state.controlId == id && window->widget && LiesIn(mirror, *window, child)) {
                at = window;
                break;
            }
        }
    }
    return at;
}

// Steps look the widget up by id each time they reach the Qt thread, because it may have been
// destroyed since the last look. Null then, which callers must check.
QWidget* WidgetOf(QtDisplay& display, WindowId id) {
    return display.Mirror().WidgetFor(id);
}

// The window a user's input goes to is the active one; there is no window manager offscreen, so
// the window is activated as one would on the click or key that comes next.
void ActivateFor(QWidget& widget) {
    QWidget* window = widget.window();
    if (window && QApplication::activeWindow() != window)
        QApplication::setActiveWindow(window);
}

// Moves the keyboard focus to the widget as a mnemonic does (the display tells the model).
void FocusAsUser(QWidget& widget) {
    ActivateFor(widget);
    if (!widget.hasFocus())
        widget.setFocus(Qt::ShortcutFocusReason);
}

// Reads what the widget shows, not what the model holds, except where the widget has no text of
// its own. Call it on the Qt thread, with a window whose widget exists.
scripted::ControlReading Read(const MirroredWindow& window) {
    scripted::ControlReading out;
    QWidget* widget = window.widget;
    out.visible = widget->isVisible();
    // The control's own state only: a control in a disabled window still reads as enabled, unlike
    // in TakesInput.
    out.enabled = !widget->testAttribute(Qt::WA_ForceDisabled);
    // Kinds whose widget shows no text of its own read the model's (pages, painted windows).
    out.text = window.state.text;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        out.text = FromQString(label->text());
        // SS_NOPREFIX makes an ampersand in a static text an ordinary character, so only labels
        // without that style have mnemonics to strip.
        out.textWithoutMnemonics = !(window.state.style & SS_NOPREFIX);
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        out.text = FromQString(line->text());
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        out.text = FromQtLines(edit->toPlainText());
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        out.text = FromQString(button->text());
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        out.text = FromQString(group->title());
    }
    // Check boxes and radio buttons are abstract buttons too, so their text has been read above
    // and only the mark is added here.
    if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        out.check = check->checkState() == Qt::Checked            ? BST_CHECKED
                    : check->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                                                                  : BST_UNCHECKED;
    } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        out.check = radio->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    }
    // The text of a list is that of its current row. With no current row the selection is -1 and
    // the text stays the model's.
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
        for (int i = 0; i < list->count(); ++i)
            out.items.push_back(FromQString(list->item(i)->text()));
        out.selection = list->currentRow();
        if (QListWidgetItem* current = list->currentItem())
            out.text = FromQString(current->text());
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        for (int i = 0; i < combo->count(); ++i)
            out.items.push_back(FromQString(combo->itemText(i)));
        out.selection = combo->currentIndex();
        out.text = FromQString(combo->currentText());
    }
    // What the painted widget was given to show.
    out.bitmap = LastBitmapId(window.state.paint);
    return out;
}

// Gives the Qt key and, in `text`, the characters the key press carries with it. The result is 0
// for a key that has no counterpart here, and `text` is always cleared first, so keys such as the
// arrows carry none.
int QtKeyOf(UINT virtualKey, QString& text) {
    text.clear();
    switch (virtualKey) {
    case VK_RETURN:
        text = QStringLiteral("\r");
        return Qt::Key_Return;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_TAB:
        text = QStringLiteral("\t");
        return Qt::Key_Tab;
    case VK_SPACE:
        text = QStringLiteral(" ");
        return Qt::Key_Space;
    case VK_UP:
        return Qt::Key_Up;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_HOME:
        return Qt::Key_Home;
    case VK_END:
        return Qt::Key_End;
    case VK_DELETE:
        return Qt::Key_Delete;
    case VK_INSERT:
        return Qt::Key_Insert;
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_PRIOR:
        return Qt::Key_PageUp;
    case VK_NEXT:
        return Qt::Key_PageDown;
    default:
        break;
    }
    // Both key sets number F1 to F12 in sequence, so the distance from F1 carries over: VK_F5 is 4
    // past VK_F1 and becomes Qt::Key_F5.
    if (virtualKey >= VK_F1 && virtualKey <= VK_F1 + 11)
        return Qt::Key_F1 + static_cast<int>(virtualKey - VK_F1);
    // Letters and digits have the same codes in both key sets, namely their ASCII capitals and
    // digits: 'A' is 65 in each.
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
        text = QString(QChar(static_cast<char16_t>(virtualKey)));
        return static_cast<int>(virtualKey);
    }
    return 0;
}

Qt::KeyboardModifiers QtModifiersOf(UINT modifiers) {
    Qt::KeyboardModifiers qt = Qt::NoModifier;
    if (modifiers & KeyModShift)
        qt |= Qt::ShiftModifier;
    if (modifiers & KeyModControl)
        qt |= Qt::ControlModifier;
    if (modifiers & KeyModAlt)
        qt |= Qt::AltModifier;
    return qt;
}

// The path of indices to the menu item with `commandId` (each item is one action of its menu).
bool MenuPath(const std::vector<MenuItem>& items, UINT commandId, std::vector<int>& path) {
    // A depth-first search that keeps `path` equal to the way down to the current item, taking an
    // index off again when its branch fails. If the first menu holds Open, a separator and Save,
    // the path to Save is {0, 2}: the separator counts, because it is an action of the menu as
    // well. After a failed search the path is as it was on entry.
    for (size_t i = 0; i < items.size(); ++i) {
        path.push_back(static_cast<int>(i));
        // Separators and the titles of submenus are passed over, whatever their id, since clicking
        // them runs no command.
        if (!items[i].separator && items[i].popup.empty() && items[i].id == commandId)
            return true;
        if (!items[i].popup.empty() && MenuPath(items[i].popup, commandId, path))
            return true;
        path.pop_back();
    }
    return false;
}

// Null when no popup is open, and also when the active popup is something other than a menu, such
// as the list of a combo box.
QMenu* OpenPopupMenu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

bool ClickMenuAction(QMenu& menu, int index, std::string& why) {
    const QList<QAction*> actions = menu.actions();
    if (index < 0 || index >= actions.size()) {
        why = "the menu has no item " + std::to_string(index);
        return false;
    }
    QAction* action = actions[index];
    // A click on a disabled item would have no effect, and the step would seem to succeed; it
    // fails here with the reason instead.
    if (!action->isEnabled()) {
        why = "the menu item \"" + action->text().toStdString() + "\" is disabled";
        return false;
    }
    // actionGeometry is in the menu's own coordinates, which is what a click posted to the menu
    // needs.
    PostMouseClick(menu, menu.actionGeometry(action).center());
    return true;
}

}  // namespace

// ---- The script's thread ------------------------------------------------------------------------

QtScriptTarget::QtScriptTarget(QtDisplay& display, const ProgramThread& program, DWORD stepLimitMs)
    : m_display(display), m_program(program), m_timeout(stepLimitMs) {}

bool QtScriptTarget::Ended() const {
    return m_program.HasEnded();
}

int QtScriptTarget::ExitCode() const {
    return m_program.ExitCode();
}

namespace {

// One call to the Qt thread and its answer. Shared, so that a call the Qt thread runs late (it
// should never) finds its state still there.
struct QtCall {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool ok = false;
    std::string why;

    // The outcome is written under the lock before `finished` can be seen, so once Wait has
    // returned true, `ok` and `why` can be read.
    void Finish(bool result, std::string reason = {}) {
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
        ok = result;
        why = std::move(reason);
        done.notify_all();
    }
    // The condition is tested before sleeping, so a call that finished before the wait began is
    // not missed, and a spurious wake-up does not end the wait.
    bool Wait(DWORD limitMs) {
        std::unique_lock<std::mutex> guard(lock);
        return done.wait_for(guard, std::chrono::milliseconds(limitMs), [this] { return finished; });
    }
};

}  // namespace

// Runs `look` on the Qt thread and blocks until it has returned. It fails only when the Qt thread
// does not get to it in time; what `look` found is passed back through its captures.
Result QtScriptTarget::Look(const std::function<void(QtDisplay&)>& look) {
    auto call = std::make_shared<QtCall>();
    QtDisplay* display = &m_display;
    m_display.RunOnQtThread([call, display, look] {
        look(*display);
        call->Finish(true);
    });
    // At least a second is allowed however short the step limit is: with a limit of 200 ms this
    // waits up to 1000 ms.
    if (!call->Wait(std::max<DWORD>(m_timeout, 1000)))
        return Result::Fail("the Qt display did not answer within " + std::to_string(m_timeout) + " ms");
    return {};
}

// Runs `post` on the Qt thread and waits until Qt has handled the events it posted. If `post`
// returns false, the step fails with the reason it gave. `thread` is the program thread to let
// settle afterwards; 0 skips that, for input that is only part of a step or for callers that do
// their own waiting.
Result QtScriptTarget::Deliver(const std::function<bool(QtDisplay&, std::string&)>& post, DWORD thread) {
    auto call = std::make_shared<QtCall>();
    QtDisplay* display = &m_display;
    m_display.RunOnQtThread([call, display, post] {
        std::string why;
        if (!post(*display, why)) {
            call->Finish(false, why);
            return;
        }
        // Queued behind the input events just posted: it runs once Qt has handled them (in a
        // menu's or a dialog's own loop too).
        QMetaObject::invokeMethod(
            qApp, [call] { call->Finish(true); }, Qt::QueuedConnection);
    });
    if (!call->Wait(std::max<DWORD>(m_timeout, 1000)))
        return Result::Fail("the Qt display did not take the input within " + std::to_string(m_timeout) +
                            " ms");
    if (!call->ok)
        return Result::Fail(call->why);
    // The result is ignored on purpose: the input has arrived, and a thread still busy with it is
    // no failure of the delivery. The next step waits for the thread in its own way.
    if (thread)
        WaitForThreadIdle(thread, std::min(m_settle, m_timeout));
    return {};
}

// Polls `ready` on the Qt thread until it holds, the program ends or the time is up. `what`
// completes the sentence "no ... within", so it is a phrase without an article.
Result QtScriptTarget::WaitUntil(const std::function<bool(QtDisplay&)>& ready, DWORD timeoutMs,
                                 const std::string& what) {
    const DWORD limit = Limit(timeoutMs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    for (;;) {
        // Read before the look, not after. If the program had already ended, the look shows its
        // last state, and a condition that fails then is not worth waiting for; if it ends during
        // the look, one more round is made.
        const bool ended = m_program.HasEnded();
        bool holds = false;
        if (Result r = Look([&holds, ready](QtDisplay& display) { holds = ready(display); }); !r)
            return r;
        if (holds)
            return {};
        if (ended)
            return Result::Fail("the program ended (exit code " + std::to_string(m_program.ExitCode()) +
                                ") while waiting for " + what);
        // Tested after the look, so the condition is examined at least once even when the limit is
        // tiny.
        if (std::chrono::steady_clock::now() >= deadline)
            return Result::Fail("no " + what + " within " + std::to_string(limit) + " ms; " + BlockingInfo());
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

// Says what stands in the way, for the end of a failure message: open boxes, the front window,
// then the exit code or what the program's threads are doing. For instance: a message box is open:
// "Save changes?"; the top window is "Editor"; and so on. It does not fail itself: if the look
// gets no answer, those parts are simply not filled in.
std::string QtScriptTarget::BlockingInfo() {
    std::string info;
    CString top;
    bool anyTop = false;
    (void)Look([&info, &top, &anyTop](QtDisplay& display) {
        for (const QtRequestPresenter::OpenBox& box : display.Requests().OpenBoxes())
            info += "a message box is open: \"" + box.request.text.str() + "\"; ";
        if (const MirroredWindow* window = TopWindow(display.Mirror())) {
            anyTop = true;
            top = FromQString(window->widget->windowTitle());
        }
    });
    info += anyTop ? "the top window is \"" + top.str() + "\"; " : std::string("no window is shown; ");
    if (m_program.HasEnded())
        return info + "the program has ended with exit code " + std::to_string(m_program.ExitCode());
    return info + DescribeUiActivity();
}

// Thread 0 means that there is nothing to wait for and succeeds at once.
Result QtScriptTarget::WaitThread(DWORD thread, DWORD timeoutMs) {
    const DWORD limit = Limit(timeoutMs);
    if (!thread || WaitForThreadIdle(thread, limit))
        return {};
    return Result::Fail("the window's thread did not become idle within " + std::to_string(limit) + " ms; " +
                        BlockingInfo());
}

Result QtScriptTarget::WaitWindow(const scripted::WindowMatch& window, DWORD timeoutMs) {
    DWORD thread = 0;
    Result r = WaitUntil(
        [window, &thread](QtDisplay& display) {
            const MirroredWindow* found = FindShownWindow(display.Mirror(), window);
            if (found)
                thread = found->state.thread;
            return found != nullptr;
        },
        timeoutMs, window.Describe().substr(4));
    if (!r)
        return r;
    // A window can be visible before its thread has finished setting it up, so the step also waits
    // for that thread. Each of the two waits has the full limit, so together they can take twice
    // as long.
    return WaitThread(thread, timeoutMs);
}

// The end of the program counts as the window having gone. It is tested inside the condition,
// because WaitUntil would otherwise report an ended program as a failure.
Result QtScriptTarget::WaitGone(const scripted::WindowMatch& window, DWORD timeoutMs) {
    const ProgramThread* program = &m_program;
    return WaitUntil(
        [window, program](QtDisplay& display) {
            return program->HasEnded() || FindShownWindow(display.Mirror(), window) == nullptr;
        },
        timeoutMs, "end of " + window.Describe());
}

// An empty text accepts any box; otherwise the first open box whose text contains it is taken. The
// id is remembered only on success, so a failed wait leaves AnswerBox with the box it had.
Result QtScriptTarget::WaitBox(const std::string& containing, DWORD timeoutMs) {
    unsigned long long found = 0;
    Result r = WaitUntil(
        [containing, &found](QtDisplay& display) {
            for (const QtRequestPresenter::OpenBox& box : display.Requests().OpenBoxes()) {
                if (containing.empty() || box.request.text.Find(containing.c_str()) >= 0) {
                    found = box.request.id;
                    return true;
                }
            }
            return false;
        },
        timeoutMs,
        containing.empty() ? std::string("message box") : "message box containing \"" + containing + "\"");
    if (r)
        m_lastBox = found;
    return r;
}

Result QtScriptTarget::WaitIdle(DWORD timeoutMs) {
    const DWORD limit = Limit(timeoutMs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    // A box the display is answering itself is no wait for the user.
    for (;;) {
        // The remaining time is worked out afresh in each round, so repeated waits share one
        // limit. With a limit of 500 ms and 200 ms used up, the next wait gets 300 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitForUiIdle(static_cast<DWORD>(left.count())))
            break;
        bool answering = false;
        if (Result r =
                Look([&answering](QtDisplay& display) { answering = display.Requests().AnsweringItself(); });
            !r)
            return r;
        // An idle program with a self-answered box open is about to go on when the click lands, so
        // only idleness without such a box ends the step.
        if (!answering)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return Result::Fail("the program did not become idle within " + std::to_string(limit) + " ms; " +
                        BlockingInfo());
}

// Waits for the program itself and needs no look at the display; only the failure message asks for
// one.
Result QtScriptTarget::WaitExit(DWORD timeoutMs) {
    const DWORD limit = Limit(timeoutMs);
    if (!m_program.WaitForEnd(limit))
        return Result::Fail("the program did not end within " + std::to_string(limit) + " ms; " +
                            BlockingInfo());
    return {};
}

Result QtScriptTarget::WaitFileDialog(DWORD timeoutMs) {
    return WaitUntil([](QtDisplay& display) { return !display.Requests().OpenFileDialogs().empty(); },
                     timeoutMs, "file dialog");
}

// Every step that acts on a control starts here. It first waits until the control is shown, its
// thread is idle and no box is being answered by the display. A second look then settles whether
// the control can take input, and puts a refusal in words. On success `control` and `thread` name
// the control as the second look found it.
Result QtScriptTarget::PrepareInput(int controlId, WindowId& control, DWORD& thread) {
    bool found = false;
    Result shown = WaitUntil(
        [controlId, &found, &control, &thread](QtDisplay& display) {
            const QtWindowMirror& mirror = display.Mirror();
            // A control in an enabled window is preferred. One in a disabled window is accepted
            // for the wait, so that a modal box in front leads to a precise message below and not
            // to a time-out.
            const MirroredWindow* window = FindControl(mirror, controlId, true);
            if (!window)
                window = FindControl(mirror, controlId, false);
            found = window != nullptr;
            if (!window)
                return false;
            control = window->state.id;
            thread = window->state.thread;
            // Disabled controls pass this test too: being disabled is reported at once by the
            // second look and is not waited for.
            return window->widget->isVisible() && IsThreadIdle(thread) &&
                   !display.Requests().AnsweringItself();
        },
        0, Describe(controlId) + " shown and ready");
    // The control exists but did not get ready in time, and the wait's own message says so. When
    // it was not found at all, the look below words the failure.
    if (!shown && found)
        return shown;
    // Why it cannot take input, as the widgets are now.
    std::string problem;
    (void)Look([controlId, &problem, &control, &thread](QtDisplay& display) {
        const QtWindowMirror& mirror = display.Mirror();
        const MirroredWindow* window = FindControl(mirror, controlId, true);
        if (!window) {
            if (!FindControl(mirror, controlId, false)) {
                problem = "no " + Describe(controlId) + " in any window";
                return;
            }
            problem = Describe(controlId) + " is in a window that cannot take input";
            for (const QtRequestPresenter::OpenBox& box : display.Requests().OpenBoxes())
                problem += " (a message box is open: \"" + box.request.text.str() + "\")";
            return;
        }
        // Taken again, because the window may have been replaced by another with the same control
        // since the wait ended.
        control = window->state.id;
        thread = window->state.thread;
        if (!window->widget->isVisible()) {
            problem = Describe(controlId) + " is hidden";
            return;
        }
        std::string disabled;
        if (!TakesInput(mirror, *window, disabled))
            problem = Describe(controlId) + " cannot take input: " + disabled + " is disabled";
    });
    // Only the message for a control that was not found begins with "no "; the others begin with
    // the control's name. What else is on the screen helps with a missing control, so it is added
    // to that one alone.
    if (problem.rfind("no ", 0) == 0)
        return Result::Fail(problem + "; " + BlockingInfo());
    if (!problem.empty())
        return Result::Fail(problem);
    // Usually a success. If the control turned up only after the wait had run out, the failure of
    // the wait still stands.
    return shown;
}

// The click shared by Click, Check and Wizard. The caller must already have made sure that the
// control takes input; only its existence is checked again here.
Result QtScriptTarget::ClickControl(WindowId control, DWORD thread) {
    return Deliver(
        [control](QtDisplay& display, std::string& why) {
            QWidget* widget = WidgetOf(display, control);
            if (!widget) {
                why = "the window has gone";
                return false;
            }
            ActivateFor(*widget);
            PostMouseClick(*widget, ClickPoint(*widget));
            return true;
        },
        thread);
}

Result QtScriptTarget::Click(int controlId) {
    WindowId control = 0;
    DWORD thread = 0;
    if (Result r = PrepareInput(controlId, control, thread); !r)
        return r;
    return ClickControl(control, thread);
}

// Works for single-line and multi-line edits, and the text replaces what the edit holds.
Result QtScriptTarget::Type(int controlId, const CString& text) {
    WindowId control = 0;
    DWORD thread = 0;
    if (Result r = PrepareInput(controlId, control, thread); !r)
        return r;
    const QString typed = ToQString(text);
    return Deliver(
        [control, controlId, typed](QtDisplay& display, std::string& why) {
            QWidget* widget = WidgetOf(display, control);
            auto* line = qobject_cast<QLineEdit*>(widget);
            auto* edit = qobject_cast<QPlainTextEdit*>(widget);
            if (!line && !edit) {
                why = Describe(controlId) + " is not an edit";
                return false;
            }
            // A read-only edit takes the focus but ignores typing, so the step would otherwise
            // pass without changing anything.
            if (line ? line->isReadOnly() : edit->isReadOnly()) {
                why = Describe(controlId) + " is read-only";
                return false;
            }
            ActivateFor(*widget);
            // Clicked into first, as a user does, then its text selected and typed over.
            PostMouseClick(*widget, widget->rect().center());
            // The two edits are different types, and the conditional needs one type for both,
            // hence the casts to their common base.
            PostTyping(line ? static_cast<QWidget&>(*line) : static_cast<QWidget&>(*edit), typed);
            return true;
        },
        thread);
}

// `index` starts at zero and refers to the items the widget shows now, not to those the script may
// have read earlier.
Result QtScriptTarget::Select(int controlId, int index) {
    WindowId control = 0;
    DWORD thread = 0;
    if (Result r = PrepareInput(controlId, control, thread); !r)
        return r;
    return Deliver(
        [control, controlId, index](QtDisplay& display, std::string& why) {
            QWidget* widget = WidgetOf(display, control);
            auto* list = qobject_cast<QListWidget*>(widget);
            auto* combo = qobject_cast<QComboBox*>(widget);
            if (!list && !combo) {
                why = Describe(controlId) + " is not a list";
                return false;
            }
            const int count = list ? list->count() : combo->count();
            if (index < 0 || index >= count) {
                why = Describe(controlId) + " has " + std::to_string(count) + " items, no item " +
                      std::to_string(index);
                return false;
            }
            ActivateFor(*widget);
            if (list) {
                QListWidgetItem* item = list->item(index);
                // The click goes to a point in the viewport, so the row must be scrolled into it
                // first; the rectangle of a row out of sight lies outside. For the same reason the
                // rectangle is asked for only after scrolling.
                list->scrollToItem(item);
                PostMouseClick(*list->viewport(), list->visualItemRect(item).center());
                return true;
            }
            // The list opened with F4, the item reached from the top with the arrow keys, Enter.
            FocusAsUser(*combo);
            PostKeyClick(*combo, Qt::Key_F4);
            QWidget& view = *combo->view();
            // Home makes the starting point certain, whatever was selected before. For index 3 the
            // keys are Home, three times Down and Return. They go to the list's view, which is not
            // the widget that gets the F4.
            PostKeyClick(view, Qt::Key_Home);
            for (int i = 0; i < index; ++i)
                PostKeyClick(view, Qt::Key_Down);
            PostKeyClick(view, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            return true;
        },
        thread);
}

// Brings a check box or radio button to `state` with at most one click, then verifies the result.
// The click only asks for the change; the program decides what the mark becomes.
Result QtScriptTarget::Check(int controlId, int state) {
    WindowId control = 0;
    DWORD thread = 0;
    if (Result r = PrepareInput(controlId, control, thread); !r)
        return r;
    scripted::ControlReading before;
    bool checkable = false;
    if (Result r = Look([control, &before, &checkable](QtDisplay& display) {
            QWidget* widget = WidgetOf(display, control);
            checkable = qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget);
            if (const MirroredWindow* window = FindById(display.Mirror(), control); window && checkable)
                before = Read(*window);
        });
        !r)
        return r;
    if (!checkable)
        return Result::Fail(Describe(controlId) + " is not a check box");
    // A click now would take the mark away from the wanted state, so nothing is done.
    if (before.check == state)
        return {};
    if (Result r = ClickControl(control, thread); !r)
        return r;
    // What the widget shows once the model has answered the click.
    scripted::ControlReading after;
    if (Result r = ReadControl(controlId, after); !r)
        return r;
    // One click is all that is tried: a box that needs two to reach the state, or a program that
    // refuses the change, ends in this failure with the state it stays at.
    if (after.check != state)
        return Result::Fail(Describe(controlId) + " stays at " + std::to_string(after.check) +
                            " when clicked");
    return {};
}

// Clicks one of the control's arrow buttons once. Only the sign of `step` matters: 1 and 5 both
// click the up or right arrow, while 0 and negative values click the first arrow that points
// elsewhere.
Result QtScriptTarget::Spin(int controlId, int step) {
    WindowId control = 0;
    DWORD thread = 0;
    if (Result r = PrepareInput(controlId, control, thread); !r)
        return r;
    return Deliver(
        [control, controlId, step](QtDisplay& display, std::string& why) {
            QWidget* widget = WidgetOf(display, control);
            // A widget that has gone gives an empty list, so the loop is skipped and the step
            // fails as it does for a control without arrows.
            const auto arrows = widget ? widget->findChildren<QToolButton*>() : QList<QToolButton*>();
            for (QToolButton* arrow : arrows) {
                const bool up = arrow->arrowType() == Qt::UpArrow || arrow->arrowType() == Qt::RightArrow;
                if (up == (step > 0)) {
                    ActivateFor(*arrow);
                    PostMouseClick(*arrow, arrow->rect().center());
                    return true;
                }
            }
            why = Describe(controlId) + " is not a spin control";
            return false;
        },
        thread);
}

// Gives the focus without a click, so a button is not pressed and an edit's cursor is not moved by
// a mouse position.
Result QtScriptTarget::Focus(int controlId) {
    WindowId control = 0;
    DWORD thread = 0;
    if (Result r = PrepareInput(controlId, control, thread); !r)
        return r;
    return Deliver(
        [control](QtDisplay& display, std::string& why) {
            QWidget* widget = WidgetOf(display, control);
            if (!widget) {
                why = "the window has gone";
                return false;
            }
            FocusAsUser(*widget);
            return true;
        },
        thread);
}

// With a control id the key goes to that control, which gets the focus first. With 0 it goes to
// wherever the focus is in the front window that takes input. A key without a Qt counterpart fails
// before anything is waited for.
Result QtScriptTarget::Key(UINT virtualKey, UINT modifiers, int controlId) {
    QString text;
    const int key = QtKeyOf(virtualKey, text);
    if (!key)
        return Result::Fail("the key " + std::to_string(virtualKey) + " cannot be typed in real windows");
    Qt::KeyboardModifiers qtModifiers = QtModifiersOf(modifiers);
    // Qt delivers Tab with Shift held as a key of its own, Backtab, and widgets look for that one
    // when moving the focus backwards.
    const int qtKey = key == Qt::Key_Tab && (qtModifiers & Qt::ShiftModifier) ? Qt::Key_Backtab : key;
    // Ctrl and Alt combinations are commands and not characters: with the text left in, Ctrl+A
    // could be taken as a typed "A".
    if (qtModifiers & (Qt::ControlModifier | Qt::AltModifier))
        text.clear();
    WindowId target = 0;
    DWORD thread = 0;
    if (controlId) {
        if (Result r = PrepareInput(controlId, target, thread); !r)
            return r;
    } else {
        // Only that window's thread needs to wait for input (a progress window takes Escape while
        // the thread that opened it is busy).
        Result r = WaitUntil(
            [&target, &thread](QtDisplay& display) {
                const MirroredWindow* window = TopInputWindow(display.Mirror());
                if (!window)
                    return false;
                target = window->state.id;
                thread = window->state.thread;
                // A box about to be answered by the display may be the front window here; the key
                // waits until it has gone and so reaches the window behind it.
                return IsThreadIdle(thread) && !display.Requests().AnsweringItself();
            },
            0, "a window that takes a key, with its thread waiting for input");
        if (!r)
            return r;
    }
    const bool toControl = controlId != 0;
    return Deliver(
        [target, toControl, qtKey, qtModifiers, text](QtDisplay& display, std::string& why) {
            QWidget* widget = WidgetOf(display, target);
            if (!widget) {
                why = "the window has gone";
                return false;
            }
            // Key events are posted straight to one widget, so the one that holds the focus has to
            // be found by hand. A window in which nothing has the focus gets the key itself.
            QWidget* receiver = widget;
            if (toControl) {
                FocusAsUser(*widget);
            } else {
                ActivateFor(*widget);
                // The focus inside the window, or the window itself.
                if (QWidget* focus = widget->focusWidget())
                    receiver = focus;
            }
            PostKeyClick(*receiver, qtKey, qtModifiers, text);
            return true;
        },
        thread);
}

// Presses a button of the frontmost property sheet; sheets further back are not considered. The
// buttons are child windows with fixed ids, so the press ends in the same ClickControl as any
// other control.
Result QtScriptTarget::Wizard(WizardButton button) {
    if (Result r = WaitIdle(0); !r)
        return r;
    static const char* const names[] = {"Back", "Next", "Finish", "Cancel"};
    // Both tables are indexed by the value of WizardButton and must keep its order, and each
    // other's.
    static const int ids[] = {static_cast<int>(ID_WIZBACK), static_cast<int>(ID_WIZNEXT),
                              static_cast<int>(ID_WIZFINISH), IDCANCEL};
    const std::string name = names[static_cast<int>(button)];
    const int buttonId = ids[static_cast<int>(button)];
    std::string problem;
    WindowId control = 0;
    DWORD thread = 0;
    if (Result r = Look([&](QtDisplay& display) {
            const QtWindowMirror& mirror = display.Mirror();
            for (const MirroredWindow* top : ShownTopLevels(mirror)) {
                if (top->state.kind != WindowKind::PropertySheet)
                    continue;
                for (const MirroredWindow* window : mirror.Windows()) {
                    if (window->state.parent == top->state.id && window->state.controlId == buttonId)
                        control = window->state.id;
                }
                // `control` is still 0 when the sheet has no such button, and the lookup then
                // finds nothing.
                const MirroredWindow* found = FindById(mirror, control);
                if (!found) {
                    problem = "the wizard \"" + top->state.text.str() + "\" has no " + name + " button";
                    return;
                }
                // A button can exist and yet be hidden, for example while another takes its place
                // on the page. This is told apart from a missing one in the message.
                if (!found->widget || !found->widget->isVisible()) {
                    problem = "the wizard's " + name + " button is not shown";
                    return;
                }
                std::string disabled;
                if (!TakesInput(mirror, *found, disabled))
                    problem =
                        "the wizard's " + name + " button cannot be pressed: " + disabled + " is disabled";
                thread = found->state.thread;
                return;
            }
            // Reached only if the loop met no property sheet, because every path through a sheet
            // returns.
            problem = "no wizard is shown";
        });
        !r)
        return r;
    if (!problem.empty())
        return Result::Fail(problem + "; " + BlockingInfo());
    return ClickControl(control, thread);
}

// Closes the front window as its close box would. The program may refuse or ask a question first;
// the step does not check that the window went, which is what WaitGone is for.
Result QtScriptTarget::Close() {
    if (Result r = WaitIdle(0); !r)
        return r;
    WindowId target = 0;
    DWORD thread = 0;
    std::string problem;
    if (Result r = Look([&](QtDisplay& display) {
            const MirroredWindow* top = TopWindow(display.Mirror());
            if (!top) {
                problem = "no window to close";
                return;
            }
            // A disabled window usually has a modal dialog or box in front of it, and a user could
            // not close it either.
            if (!top->state.enabled)
                problem = "cannot close \"" + top->state.text.str() + "\": it is disabled";
            target = top->state.id;
            thread = top->state.thread;
        });
        !r)
        return r;
    if (!problem.empty())
        return Result::Fail(problem + "; " + BlockingInfo());
    // The close is queued and not called directly, so it starts after this function has returned.
    // It is queued ahead of Deliver's own finishing call, and tied to the widget: if the widget is
    // destroyed first, the call is dropped.
    return Deliver(
        [target](QtDisplay& display, std::string& why) {
            QWidget* widget = WidgetOf(display, target);
            if (!widget) {
                why = "the window has gone";
                return false;
            }
            // The close box: the window manager asks the window to close.
            QMetaObject::invokeMethod(
                widget, [widget] { widget->close(); }, Qt::QueuedConnection);
            return true;
        },
        thread);
}

// Works in two deliveries, one to open the menu and one to click the item, since the item has no
// place on the screen until the menu is open. The position is worked out beforehand from the
// model.
Result QtScriptTarget::SystemMenu(UINT commandId) {
    if (Result r = WaitIdle(0); !r)
        return r;
    WindowId target = 0;
    DWORD thread = 0;
    int index = -1;
    std::string problem;
    if (Result r = Look([&](QtDisplay& display) {
            const MirroredWindow* top = TopWindow(display.Mirror());
            if (!top || !top->state.enabled) {
                problem = "no window whose system menu can be used";
                return;
            }
            target = top->state.id;
            thread = top->state.thread;
            // The menu: Close, a separator, then the items the program appended.
            std::vector<int> path;
            // Close is at 0 and the separator at 1, so appended items start at 2: the second one
            // has the path {1} and the index 3. Items inside a submenu have longer paths and are
            // reported as not found.
            if (commandId == SC_CLOSE)
                index = 0;
            else if (MenuPath(top->state.systemMenu, commandId, path) && path.size() == 1)
                index = 2 + path.front();
            else
                problem = "the system menu of \"" + top->state.text.str() + "\" has no item " +
                          std::to_string(commandId);
        });
        !r)
        return r;
    if (!problem.empty())
        return Result::Fail(problem + "; " + BlockingInfo());
    // The menu opens on a right click into the window and runs a loop of its own.
    if (Result r = Deliver(
            [target](QtDisplay& display, std::string& why) {
                QWidget* widget = WidgetOf(display, target);
                if (!widget) {
                    why = "the window has gone";
                    return false;
                }
                ActivateFor(*widget);
                const QPoint point = widget->rect().center();
                // The event queue takes ownership of the event, so it must be allocated with new
                // and is not deleted here.
                QCoreApplication::postEvent(widget, new QContextMenuEvent(QContextMenuEvent::Mouse, point,
                                                                          widget->mapToGlobal(point)));
                return true;
            },
            0);
        !r)
        return r;
    // The menu opens while the event is being handled, which may be after the delivery was
    // reported, so its appearance is waited for separately.
    if (Result r = WaitUntil([](QtDisplay&) { return OpenPopupMenu() != nullptr; }, 0, "the system menu"); !r)
        return r;
    return Deliver(
        [index](QtDisplay&, std::string& why) {
            // Looked up again, because the menu may have closed since the wait saw it.
            QMenu* menu = OpenPopupMenu();
            if (!menu) {
                why = "the system menu closed";
                return false;
            }
            return ClickMenuAction(*menu, index, why);
        },
        thread);
}

// Finds the command in the model's menu of the frontmost frame, then clicks its way down through
// the real menus, one level per click. For the path {0, 2} it clicks the first title in the bar
// and then the third action of the menu that opens.
Result QtScriptTarget::Menu(UINT commandId) {
    if (Result r = WaitIdle(0); !r)
        return r;
    WindowId frame = 0;
    DWORD thread = 0;
    std::vector<int> path;
    std::string problem;
    if (Result r = Look([&](QtDisplay& display) {
            for (const MirroredWindow* top : ShownTopLevels(display.Mirror())) {
                if (top->state.kind != WindowKind::Frame)
                    continue;
                // The search ends at the first frame even if it cannot be used: a user would not
                // reach past it to another one.
                if (!top->state.enabled || !top->menuBar) {
                    problem = "no frame whose menu can be used";
                    return;
                }
                frame = top->state.id;
                thread = top->state.thread;
                if (!MenuPath(top->state.menu, commandId, path))
                    problem = "the menu has no item " + std::to_string(commandId);
                return;
            }
            problem = "no frame whose menu can be used";
        });
        !r)
        return r;
    if (!problem.empty())
        return Result::Fail(problem + "; " + BlockingInfo());
    // The title in the menu bar first, then each menu the path opens.
    const int title = path.front();
    if (Result r = Deliver(
            [frame, title](QtDisplay& display, std::string& why) {
                const MirroredWindow* window = FindById(display.Mirror(), frame);
                QMenuBar* bar = window ? window->menuBar.data() : nullptr;
                // The path comes from an earlier look, and the bar may have been rebuilt or
                // shortened since, so the index is checked against the actions it has now.
                if (!bar || title >= bar->actions().size()) {
                    why = "the menu bar has gone";
                    return false;
                }
                QAction* action = bar->actions()[title];
                if (!action->isEnabled()) {
                    why = "the menu \"" + action->text().toStdString() + "\" is disabled";
                    return false;
                }
                ActivateFor(*bar);
                PostMouseClick(*bar, bar->actionGeometry(action).center());
                return true;
            },
            path.size() == 1 ? thread : 0);
        !r)
        return r;
    // Starts at 1 because the title was level 0. A command placed directly in the bar has a path
    // of one entry; the loop is then skipped and the click on the bar was the whole step.
    for (size_t level = 1; level < path.size(); ++level) {
        if (Result r = WaitUntil([](QtDisplay&) { return OpenPopupMenu() != nullptr; }, 0, "the menu"); !r)
            return r;
        const int index = path[level];
        // Only the last click runs the command, so only then is there work for the program's
        // thread to settle. Clicks before it just open menus.
        const bool last = level + 1 == path.size();
        if (Result r = Deliver(
                [index](QtDisplay&, std::string& why) {
                    QMenu* menu = OpenPopupMenu();
                    if (!menu) {
                        why = "the menu closed";
                        return false;
                    }
                    // A submenu opened from this menu is the active popup now; its parent item
                    // is clicked in the menu that holds it.
                    return ClickMenuAction(*menu, index, why);
                },
                last ? thread : 0);
            !r)
            return r;
    }
    return {};
}

// Clicks the button for `answer` in the box that WaitBox found last, if it is still open, or else
// in the oldest one. With no box open it waits for one to appear.
Result QtScriptTarget::AnswerBox(int answer) {
    unsigned long long chosen = 0;
    UINT style = 0;
    DWORD thread = 0;
    CString text;
    // Used for both looks below, so the box is chosen by one rule. It copies what is needed out of
    // the request, because the open boxes may be read on the Qt thread only.
    auto pick = [this, &chosen, &style, &thread, &text](QtDisplay& display) {
        const auto open = display.Requests().OpenBoxes();
        if (open.empty())
            return false;
        const QtRequestPresenter::OpenBox* box = &open.front();
        for (const QtRequestPresenter::OpenBox& candidate : open) {
            if (candidate.request.id == m_lastBox)
                box = &candidate;
        }
        chosen = box->request.id;
        style = box->request.style;
        thread = box->request.thread;
        text = box->request.text;
        return true;
    };
    bool any = false;
    if (Result r = Look([&any, &pick](QtDisplay& display) { any = pick(display); }); !r)
        return r;
    // WaitBox also sets m_lastBox, so the second look chooses the box that was just found.
    if (!any) {
        if (Result r = WaitBox(std::string(), 0); !r)
            return r;
        if (Result r = Look([&pick](QtDisplay& display) { pick(display); }); !r)
            return r;
    }
    // Checked before clicking, so a script that expects another kind of box learns which buttons
    // this one has.
    if (!scripted::BoxOffers(style, answer))
        return Result::Fail("the message box \"" + text.str() + "\" has no " + scripted::AnswerName(answer) +
                            " button (its buttons: " + scripted::BoxButtonsName(style) + ")");
    const std::string boxText = text.str();
    if (Result r = Deliver(
            [chosen, answer, boxText](QtDisplay& display, std::string& why) {
                // Looked up by id, so that if the box has been replaced by another one meanwhile,
                // that one is not answered by mistake.
                QMessageBox* box = display.Requests().BoxFor(chosen);
                QAbstractButton* button = box ? QtRequestPresenter::ButtonFor(*box, answer) : nullptr;
                if (!button) {
                    why = "the message box \"" + boxText + "\" closed before it was answered";
                    return false;
                }
                ActivateFor(*box);
                PostMouseClick(*button, ClickPoint(*button));
                return true;
            },
            0);
        !r)
        return r;
    // Deliver was given no thread because its settling wait ignores a time-out. Here the program
    // must have taken the answer, so a thread that stays busy is a failure.
    if (!WaitForThreadIdle(thread, m_timeout))
        return Result::Fail("the program did not take the answer within " + std::to_string(m_timeout) +
                            " ms; " + BlockingInfo());
    return {};
}

void QtScriptTarget::AddStandingAnswer(const scripted::StandingAnswer& answer) {
    (void)Look([answer](QtDisplay& display) { display.Requests().AddStandingAnswer(answer); });
}

namespace {

// The file dialog's own button for `role` (Save or Open; Cancel).
QPushButton* FileDialogButton(QFileDialog& dialog, bool accept) {
    // The name belongs to Qt's own file dialog. A native dialog has no such child, which is why
    // the presenter has to turn native dialogs off for these steps to work.
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!buttons)
        return nullptr;
    if (!accept)
        return buttons->button(QDialogButtonBox::Cancel);
    // A saving dialog has a Save button and an opening one has Open; the second is tried when the
    // first is missing.
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    return save ? save : buttons->button(QDialogButtonBox::Open);
}

}  // namespace

// Types the path into the dialog's name field, presses its accept button and waits for the dialog
// to end. If several dialogs are open, the oldest is answered.
Result QtScriptTarget::AnswerSaveAs(const CString& path) {
    if (Result r = WaitFileDialog(0); !r)
        return r;
    unsigned long long id = 0;
    DWORD thread = 0;
    const QString typed = ToQString(path);
    if (Result r = Deliver(
            [typed, &id, &thread](QtDisplay& display, std::string& why) {
                const auto open = display.Requests().OpenFileDialogs();
                if (open.empty()) {
                    why = "the file dialog closed before it was answered";
                    return false;
                }
                // The id and thread are taken before the clicks, because the request is forgotten
                // as soon as the dialog finishes.
                id = open.front().first.id;
                thread = open.front().first.thread;
                QFileDialog& dialog = *open.front().second;
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QPushButton* accept = FileDialogButton(dialog, true);
                if (!name || !accept) {
                    why = "the file dialog has no name field or no Save button";
                    return false;
                }
                ActivateFor(dialog);
                // The order counts: the click puts the focus in the name field, the typing
                // replaces the suggested name, and only then is the button pressed. All of it is
                // posted in one go, so nothing of the script's comes between.
                PostMouseClick(*name, name->rect().center());
                PostTyping(*name, typed);
                PostMouseClick(*accept, accept->rect().center());
                return true;
            },
            0);
        !r)
        return r;
    // An existing file is confirmed in a box of the dialog's own: the script chose the file.
    if (Result r = WaitUntil(
            [id](QtDisplay& display) {
                // The condition also acts: each time it is polled it presses Yes in any visible
                // question belonging to the dialog. It holds once the dialog has been answered or
                // hidden; a dialog that refuses the path stays open until the wait runs out.
                QFileDialog* dialog = display.Requests().FileDialogFor(id);
                if (!dialog || !dialog->isVisible())
                    return true;
                for (QMessageBox* question : dialog->findChildren<QMessageBox*>()) {
                    if (QAbstractButton* yes =
                            question->isVisible() ? question->button(QMessageBox::Yes) : nullptr)
                        PostMouseClick(*yes, yes->rect().center());
                }
                return false;
            },
            0, "the end of the file dialog");
        !r)
        return r;
    // The result does not matter here: the file has been chosen, and saving it may take the
    // program longer than a step.
    WaitForThreadIdle(thread, m_timeout);
    return {};
}

// Presses the dialog's Cancel button, so the program is told of a cancelled dialog just as when a
// user does it.
Result QtScriptTarget::CancelSaveAs() {
    if (Result r = WaitFileDialog(0); !r)
        return r;
    DWORD thread = 0;
    if (Result r = Deliver(
            [&thread](QtDisplay& display, std::string& why) {
                const auto open = display.Requests().OpenFileDialogs();
                QPushButton* cancel = open.empty() ? nullptr : FileDialogButton(*open.front().second, false);
                if (!cancel) {
                    why = "the file dialog closed before it was answered";
                    return false;
                }
                // Read before the click, since the presenter drops the request once the dialog is
                // finished.
                thread = open.front().first.thread;
                ActivateFor(*cancel);
                PostMouseClick(*cancel, cancel->rect().center());
                return true;
            },
            0);
        !r)
        return r;
    WaitForThreadIdle(thread, m_timeout);
    return {};
}

// Reads a control without requiring it to be shown or enabled, unlike the steps that give input.
// It does wait for the window's thread to be idle, so a reading is not taken halfway through an
// update.
Result QtScriptTarget::ReadControl(int controlId, scripted::ControlReading& out) {
    DWORD thread = 0;
    if (Result r = WaitUntil(
            [controlId, &thread](QtDisplay& display) {
                const MirroredWindow* window = FindControl(display.Mirror(), controlId, false);
                if (window)
                    thread = window->state.thread;
                return window && IsThreadIdle(thread) && !display.Requests().AnsweringItself();
            },
            0, Describe(controlId) + " with its window's thread idle");
        !r)
        return r;
    bool found = false;
    // Queued behind everything the program showed before its thread went idle.
    if (Result r = Look([controlId, &out, &found](QtDisplay& display) {
            if (const MirroredWindow* window = FindControl(display.Mirror(), controlId, false)) {
                out = Read(*window);
                found = true;
            }
        });
        !r)
        return r;
    // The control was there during the wait but not in the look that followed, so its window must
    // have closed in between.
    if (!found)
        return Result::Fail("no " + Describe(controlId) + " in any window");
    return {};
}

// Waits until the painted control at the end of the path shows `bitmap` and its thread has come to
// rest, so that a picture passed through on the way to another one is not accepted.
Result QtScriptTarget::WaitBitmap(const scripted::ControlPath& path, UINT bitmap, DWORD timeoutMs) {
    UINT shown = 0;
    bool found = false;
    Result r = WaitUntil(
        [&](QtDisplay& display) {
            const MirroredWindow* window = FindControlAt(display.Mirror(), path);
            // Set anew in every round, so after a time-out it tells whether the control was there
            // at the last look.
            found = window != nullptr;
            if (!window)
                return false;
            shown = LastBitmapId(window->state.paint);
            return shown == bitmap && IsThreadIdle(window->state.thread) &&
                   !display.Requests().AnsweringItself();
        },
        timeoutMs, path.Describe() + " showing bitmap " + std::to_string(bitmap));
    // The bitmap last seen is added only when there was a control to show one; otherwise the plain
    // message is enough.
    if (r || !found)
        return r;
    return Result::Fail(r.error() + " (it shows bitmap " + std::to_string(shown) + ")");
}

// The counterpart of ReadControl for a control whose id alone is not unique. The path is followed
// again in the second look, because windows along it may have been replaced since the wait.
Result QtScriptTarget::ReadControlAt(const scripted::ControlPath& path, scripted::ControlReading& out,
                                     DWORD timeoutMs) {
    DWORD thread = 0;
    if (Result r = WaitUntil(
            [&path, &thread](QtDisplay& display) {
                const MirroredWindow* window = FindControlAt(display.Mirror(), path);
                if (window)
                    thread = window->state.thread;
                return window && IsThreadIdle(thread) && !display.Requests().AnsweringItself();
            },
            timeoutMs, path.Describe() + " with its window's thread idle");
        !r)
        return r;
    bool found = false;
    if (Result r = Look([&path, &out, &found](QtDisplay& display) {
            if (const MirroredWindow* window = FindControlAt(display.Mirror(), path)) {
                out = Read(*window);
                found = true;
            }
        });
        !r)
        return r;
    if (!found)
        return Result::Fail(path.Describe() + " has gone");
    return {};
}

// The title of the front window as the widget shows it, or an empty string, and still a success,
// when no window is shown.
Result QtScriptTarget::ReadCaption(CString& caption) {
    if (Result r = WaitIdle(0); !r)
        return r;
    return Look([&caption](QtDisplay& display) {
        const MirroredWindow* top = TopWindow(display.Mirror());
        caption = top ? FromQString(top->widget->windowTitle()) : CString();
    });
}

// Leaves the program to finish by itself: every box gets its default answer and file dialogs are
// cancelled, those already open included. The standing answers are dropped, as they belong to the
// script that has ended.
void QtScriptTarget::RunUnattended() {
    (void)Look([](QtDisplay& display) {
        display.Requests().ClearStandingAnswers();
        display.Requests().SetAutoAnswer(true);
    });
}

}  // namespace plat
