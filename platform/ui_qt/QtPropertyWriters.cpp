/*
 * Writes a mirrored window's model state into the Qt widgets that stand for it, one function per
 * group of properties. Each takes what it needs from window.state, so the caller updates that
 * state first and then calls the writers for what changed. Many compare before writing, and list,
 * combo and scroll bar writes block signals, so that the model's own values do not come back as
 * input. Choices in the menu bar travel the other way, through PostMenuInput. Geometry relies on
 * the menu bar's contents, so menus have to be written before it.
 */
#include "platform/ui_qt/QtPropertyWriters.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/ui/Input.h"
#include "platform/ui/WinMessages.h"
#include "platform/ui_qt/DisplayListPainter.h"
#include "platform/ui_qt/QtControls.h"
#include "platform/ui_qt/QtText.h"

namespace plat {

namespace {

constexpr int kScrollBarExtent = 16;

// With SS_NOPREFIX an "&" is ordinary text and is shown as it stands; otherwise the text goes
// through DisplayTextOf first.
QString LabelText(const WindowState& state) {
    return ToQString((state.style & SS_NOPREFIX) ? state.text : DisplayTextOf(state.text));
}

Qt::Alignment StaticAlignment(DWORD style) {
    // The type is a number in the low five bits, not a set of flags, so it is masked out and
    // compared whole. SS_RIGHT combined with SS_NOTIFY still gives SS_RIGHT here.
    switch (style & kStaticTypeMask) {
    case SS_CENTER:
        return Qt::AlignHCenter | Qt::AlignTop;
    case SS_RIGHT:
        return Qt::AlignRight | Qt::AlignTop;
    default:
        return Qt::AlignLeft | Qt::AlignTop;
    }
}

Qt::Alignment EditAlignment(DWORD style) {
    // Centring is tested first and wins when both style bits are set.
    if (style & ES_CENTER)
        return Qt::AlignHCenter | Qt::AlignVCenter;
    if (style & ES_RIGHT)
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// The model's limit, so the widget never takes more than the model keeps; text set by the
// program is not limited, so a longer text raises the widget's limit to fit it.
void SetLineEditLimit(QLineEdit& edit, const WindowState& state) {
    // A limit of zero or less counts as 32767. With a limit of 10 and a program text of 12
    // characters, the widget's limit becomes 12.
    const int limit = state.textLimit > 0 ? state.textLimit : 32767;
    edit.setMaxLength(std::max(limit, static_cast<int>(ToQString(state.text).size())));
}

// Compares the count, then the texts in order. WriteItems uses the answer to leave an unchanged
// list alone instead of clearing and refilling it.
bool SameItems(const QListWidget& list, const std::vector<CString>& items) {
    if (list.count() != static_cast<int>(items.size()))
        return false;
    for (int i = 0; i < list.count(); ++i) {
        if (list.item(i)->text() != ToQString(items[static_cast<size_t>(i)]))
            return false;
    }
    return true;
}

bool SameItems(const QComboBox& combo, const std::vector<CString>& items) {
    if (combo.count() != static_cast<int>(items.size()))
        return false;
    for (int i = 0; i < combo.count(); ++i) {
        if (combo.itemText(i) != ToQString(items[static_cast<size_t>(i)]))
            return false;
    }
    return true;
}

QStringList ToQStringList(const std::vector<CString>& items) {
    QStringList list;
    for (const CString& item : items)
        list << ToQString(item);
    return list;
}

void WriteScrollBar(QScrollBar* bar, const ScrollBarState& state) {
    if (!bar)
        return;
    if (!state.present) {
        bar->hide();
        return;
    }
    // Setting range and value would otherwise emit signals that look just like the user scrolling.
    QSignalBlocker block(bar);
    const int page = std::max(state.page, 0);
    // The model's maximum is the last unit of the content, while Qt's is the last position of the
    // thumb. With min 0, max 99 and page 10 the last position is 90; a page of 0 counts as 1 and
    // gives 99. A page larger than the content leaves only min.
    const int maxPos = std::max(state.min, state.max - std::max(page, 1) + 1);
    bar->setRange(state.min, maxPos);
    bar->setPageStep(std::max(page, 1));
    bar->setSingleStep(1);
    // Comes after setRange, because the bar clamps the value to the range it has at that moment.
    bar->setValue(state.pos);
    bar->setVisible(state.shown);
}

}  // namespace

// The offscreen and minimal platforms have no window stacking worth asking for; WriteVisible skips
// raise() there.
bool PlatformStacksWindows() {
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

// Needs a live widget. A parent of 0 means a top-level window, whose rectangle is taken as the
// client area with the menu bar added on top. A 400 by 300 rectangle with a menu 22 high gives a
// 400 by 322 widget and a client at y 22, still 400 by 300.
void WriteGeometry(MirroredWindow& window) {
    const CRect& r = window.state.rect;
    QWidget* widget = window.widget;
    if (window.state.parent == 0) {
        const bool hasMenu = window.menuBar && !window.state.menu.empty();
        // The height comes from the size hint, which depends on the actions in the bar. An empty
        // menu hides the bar and takes no space.
        const int menuHeight = hasMenu ? window.menuBar->sizeHint().height() : 0;
        if (window.menuBar) {
            window.menuBar->setVisible(hasMenu);
            window.menuBar->setGeometry(0, 0, r.Width(), menuHeight);
        }
        if (window.client != window.widget && window.client)
            window.client->setGeometry(0, menuHeight, r.Width(), r.Height());
        // The model knows no user resizing; the window keeps the size it is given.
        widget->setFixedSize(std::max(1, r.Width()), std::max(1, r.Height() + menuHeight));
        widget->move(r.left, r.top);
        return;
    }
    int height = r.Height();
    // A combo box's rectangle includes its drop-down list; the closed box is one line high.
    if (window.state.kind == WindowKind::ComboBox)
        height = std::min(height, widget->sizeHint().height());
    widget->setGeometry(r.left, r.top, std::max(0, r.Width()), std::max(0, height));
    // The bars are placed from the widget's size, so this follows setGeometry.
    PlaceScrollBars(window);
}

// Top-level windows show their text as the title, whatever their kind. Edits fall through to the
// default, because WriteEditText has to weigh their text against what the user is typing.
void WriteText(MirroredWindow& window) {
    const WindowState& state = window.state;
    QWidget* widget = window.widget;
    if (state.parent == 0) {
        const QString title = ToQString(state.text);
        if (widget->windowTitle() != title)
            widget->setWindowTitle(title);
        return;
    }
    switch (state.kind) {
    case WindowKind::Static: {
        // The static casts here trust the kind: a Static must be mirrored by a QLabel, the buttons
        // by a QAbstractButton, and a GroupBox by a QGroupBox.
        auto* label = static_cast<QLabel*>(widget);
        const QString text = LabelText(state);
        if (label->text() != text)
            label->setText(text);
        label->setAlignment(StaticAlignment(state.style));
        return;
    }
    case WindowKind::PushButton:
    case WindowKind::CheckBox:
    case WindowKind::RadioButton: {
        // Buttons read "&" as the mnemonic mark and "&&" as an ampersand, as the model writes them.
        auto* button = static_cast<QAbstractButton*>(widget);
        const QString text = ToQString(state.text);
        if (button->text() != text)
            button->setText(text);
        return;
    }
    case WindowKind::GroupBox: {
        auto* group = static_cast<QGroupBox*>(widget);
        const QString text = ToQString(state.text);
        if (group->title() != text)
            group->setTitle(text);
        return;
    }
    default:
        return;
    }
}

// Keeps a late answer from the model from undoing newer typing. Suppose "a", "ab" and "abc" are
// pending. If the model reports "ab", the first two are dropped and the widget keeps "abc". If it
// then reports "abc", nothing is pending and the texts already agree. If it had reported "x"
// instead, the whole queue would be cleared and "x" written.
void WriteEditText(MirroredWindow& window) {
    const WindowState& state = window.state;
    const bool multiLine = IsMultiLineEdit(state);
    const QString modelText = multiLine ? ToQtLines(state.text) : ToQString(state.text);
    auto& pending = window.pendingTexts;
    if (!pending.empty()) {
        // Finds the first match, so with "a", "ab", "a" pending a report of "a" settles only the
        // first entry and the later two stay.
        const auto it = std::find(pending.begin(), pending.end(), modelText);
        if (it == pending.end()) {
            pending.clear();  // the model chose a text of its own: it wins
        } else {
            pending.erase(pending.begin(), it + 1);
            // Leaving here also skips the limit, read-only and alignment updates below.
            if (!pending.empty())
                return;  // the widget is ahead of the model: more typing is on its way
        }
    }
    if (!multiLine) {
        auto* edit = static_cast<QLineEdit*>(window.widget.data());
        // Goes before setText, which would cut a text longer than the old limit.
        SetLineEditLimit(*edit, state);
        edit->setReadOnly(state.style & ES_READONLY);
        edit->setAlignment(EditAlignment(state.style));
        if (edit->text() == modelText)
            return;
        // setText moves the cursor to the end, so the old position is put back, cut to the new
        // length: position 5 in a new text of 3 characters becomes 3.
        const int cursor = edit->cursorPosition();
        edit->setText(modelText);
        edit->setCursorPosition(std::min(cursor, static_cast<int>(modelText.size())));
        return;
    }
    auto* edit = static_cast<QPlainTextEdit*>(window.widget.data());
    edit->setReadOnly(state.style & ES_READONLY);
    const QString current = edit->toPlainText();
    if (current == modelText)
        return;
    if (!current.isEmpty() && modelText.startsWith(current)) {
        // Result logs grow at the end: append instead of laying out the whole text again.
        QTextCursor end(edit->document());
        end.movePosition(QTextCursor::End);
        // Only the new tail goes in: "ab" growing to "abcd" inserts "cd". An empty widget takes
        // the setPlainText path instead.
        end.insertText(modelText.mid(current.size()));
        return;
    }
    edit->setPlainText(modelText);
}

void WriteItems(MirroredWindow& window) {
    const WindowState& state = window.state;
    if (auto* list = dynamic_cast<QListWidget*>(window.widget.data())) {
        // Clearing and refilling moves the current row, and without the block each move would be
        // signalled as if the user had picked it.
        QSignalBlocker block(list);
        if (!SameItems(*list, state.items)) {
            list->clear();
            list->addItems(ToQStringList(state.items));
        }
        list->setCurrentRow(state.selection);
        // Qt keeps the current row and the selection apart, so a model without a selection clears
        // both.
        if (state.selection < 0)
            list->clearSelection();
        return;
    }
    if (auto* combo = dynamic_cast<QComboBox*>(window.widget.data())) {
        QSignalBlocker block(combo);
        if (!SameItems(*combo, state.items)) {
            combo->clear();
            combo->addItems(ToQStringList(state.items));
        }
        // Set after any refill, since clear() loses the index; -1 leaves the box with nothing
        // chosen.
        combo->setCurrentIndex(state.selection);
    }
}

void WriteValue(MirroredWindow& window) {
    const WindowState& state = window.state;
    if (auto* bar = dynamic_cast<QProgressBar*>(window.widget.data())) {
        // The model's range may run backwards: 100 to 0 becomes 0 to 100.
        const int low = std::min(state.rangeLow, state.rangeHigh);
        const int high = std::max(state.rangeLow, state.rangeHigh);
        // An empty range is widened by one, because Qt shows 0 to 0 as a busy indicator.
        bar->setRange(low, high == low ? low + 1 : high);
        // QProgressBar ignores values outside its range, so a position of 150 in 0 to 100 is
        // clamped to 100 instead of being lost.
        bar->setValue(std::clamp(state.position, low, std::max(low, high)));
        return;
    }
    if (auto* edit = dynamic_cast<QLineEdit*>(window.widget.data())) {
        SetLineEditLimit(*edit, state);
        return;
    }
    if (auto* edit = dynamic_cast<QPlainTextEdit*>(window.widget.data())) {
        // This widget's vertical scroll bar counts lines, not pixels, so the model's first visible
        // line can be used directly.
        if (QScrollBar* bar = edit->verticalScrollBar())
            bar->setValue(state.firstVisibleLine);
    }
}

void WriteColors(MirroredWindow& window) {
    const WindowState& state = window.state;
    QWidget* widget = window.widget;
    if (auto* painted = dynamic_cast<PaintedWidget*>(widget)) {
        painted->SetBackground(state.brushColor);
        return;
    }
    // Starts from the parent's palette, not the widget's own, so a colour the model has since
    // dropped to CLR_NONE does not linger from an earlier call.
    QPalette palette = widget->parentWidget() ? widget->parentWidget()->palette() : QApplication::palette();
    // The brush wins over the text background; CLR_NONE in both leaves the inherited background.
    const COLORREF background = state.brushColor != CLR_NONE ? state.brushColor : state.textBkColor;
    // Edits and lists draw with the Text and Base roles, the other controls with WindowText and
    // Window; a colour set on the wrong role would not show.
    const bool editLike = state.kind == WindowKind::Edit || state.kind == WindowKind::ListBox;
    if (state.textColor != CLR_NONE)
        palette.setColor(editLike ? QPalette::Text : QPalette::WindowText, ToQColor(state.textColor));
    if (background != CLR_NONE)
        palette.setColor(editLike ? QPalette::Base : QPalette::Window, ToQColor(background));
    widget->setPalette(palette);
    // Controls such as labels do not fill their own background, so Qt is told to do it when a
    // colour is set. Edits and lists already fill theirs from Base.
    widget->setAutoFillBackground(background != CLR_NONE && !editLike);
}

void WriteButtonState(MirroredWindow& window) {
    const WindowState& state = window.state;
    QWidget* widget = window.widget;
    if (auto* check = dynamic_cast<QCheckBox*>(widget)) {
        // The third state is allowed only while the model is in it.
        check->setTristate(state.check == BST_INDETERMINATE);
        check->setCheckState(state.check == BST_CHECKED         ? Qt::Checked
                             : state.check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                                : Qt::Unchecked);
    } else if (auto* radio = dynamic_cast<QRadioButton*>(widget)) {
        radio->setChecked(state.check == BST_CHECKED);
    } else if (auto* button = dynamic_cast<QPushButton*>(widget)) {
        button->setDefault(state.defaultButton);
        button->setDown(state.pushed);
    }
}

void WritePaint(MirroredWindow& window) {
    auto* painted = dynamic_cast<PaintedWidget*>(window.widget.data());
    if (!painted)
        return;
    const WindowState& state = window.state;
    // A copy, so the icon added below goes to the widget without entering the model's recorded
    // list. It is added only when an icon window has painted nothing itself.
    DisplayList list = state.paint;
    if (state.kind == WindowKind::Icon && list.empty()) {
        PaintOp icon;
        icon.kind = PaintOp::Kind::Icon;
        icon.resourceId = state.iconId;
        list.push_back(icon);
    }
    painted->SetDisplayList(std::move(list));
}

void WriteScrollBars(MirroredWindow& window) {
    if (!IsPaintedKind(window.state.kind))
        return;
    // Both bars are written before placing, since the length of one depends on whether the other
    // is shown.
    WriteScrollBar(window.vbar, window.state.vscroll);
    WriteScrollBar(window.hbar, window.state.hscroll);
    PlaceScrollBars(window);
}

// When both bars show, each stops short of the shared corner. In a 200 by 100 widget the vertical
// bar is at (184, 0), 16 by 84, and the horizontal one at (0, 84), 184 by 16. Uses the widget's
// current size, so it has to run again after a resize.
void PlaceScrollBars(MirroredWindow& window) {
    QWidget* widget = window.widget;
    const bool vertical = window.vbar && window.state.vscroll.shown;
    const bool horizontal = window.hbar && window.state.hscroll.shown;
    if (vertical) {
        window.vbar->setGeometry(widget->width() - kScrollBarExtent, 0, kScrollBarExtent,
                                 widget->height() - (horizontal ? kScrollBarExtent : 0));
    }
    if (horizontal) {
        window.hbar->setGeometry(0, widget->height() - kScrollBarExtent,
                                 widget->width() - (vertical ? kScrollBarExtent : 0), kScrollBarExtent);
    }
    RaiseOverlays(*widget);
}

void WriteMenus(MirroredWindow& window) {
    const WindowState& state = window.state;
    if (auto* top = dynamic_cast<TopLevelWidget*>(window.widget.data()))
        top->SetSystemMenu(state.systemMenu);
    if (auto* status = dynamic_cast<StatusBarWidget*>(window.widget.data())) {
        std::vector<QString> panes;
        for (const CString& pane : state.statusPanes)
            panes.push_back(ToQString(pane));
        status->SetPanes(std::move(panes));
    }
    if (!window.menuBar)
        return;
    // The bar is rebuilt from nothing on each call, so actions must not be kept by pointer from
    // one call to the next.
    window.menuBar->clear();
    const WindowId id = state.id;
    // A named std::function lets the lambda call itself for nested popups. Capturing it by
    // reference is fine because it runs only during this call; the handlers connected below
    // outlive the call and so hold plain copies of the ids.
    std::function<void(QMenu&, const std::vector<MenuItem>&)> fill =
        [&fill, id](QMenu& menu, const std::vector<MenuItem>& items) {
            for (const MenuItem& item : items) {
                if (item.separator) {
                    menu.addSeparator();
                    continue;
                }
                const QString text = ToQString(item.text);
                if (!item.popup.empty()) {
                    fill(*menu.addMenu(text), item.popup);
                    continue;
                }
                QAction* action = menu.addAction(text.section(u'\t', 0, 0));
                action->setEnabled(item.enabled);
                // An unchecked item is not checkable, so choosing it cannot put up a mark before
                // the model sets one.
                action->setCheckable(item.checked);
                action->setChecked(item.checked);
                const UINT command = item.id;
                QObject::connect(action, &QAction::triggered, [id, command] { PostMenuInput(id, command); });
            }
        };
    for (const MenuItem& item : state.menu) {
        const QString text = ToQString(item.text);
        if (!item.popup.empty()) {
            fill(*window.menuBar->addMenu(text), item.popup);
            continue;
        }
        // An entry without a popup sits directly in the bar and acts as a command itself.
        QAction* action = window.menuBar->addAction(text);
        action->setEnabled(item.enabled);
        const UINT command = item.id;
        QObject::connect(action, &QAction::triggered, [id, command] { PostMenuInput(id, command); });
    }
}

// Returns true only when this call brought a hidden top-level window onto the screen; child
// windows, hiding and windows already visible give false.
bool WriteVisible(MirroredWindow& window) {
    QWidget* widget = window.widget;
    if (window.state.parent != 0) {
        // isVisible() would be false for every child of a hidden parent. A child the model hides
        // at that time would then look hidden already, be skipped, and appear with the parent;
        // isVisibleTo looks at the child's own setting.
        if (widget->isVisibleTo(widget->parentWidget()) != window.state.visible)
            widget->setVisible(window.state.visible);
        return false;
    }
    if (!window.state.visible) {
        if (widget->isVisible())
            widget->hide();
        return false;
    }
    if (widget->isVisible())
        return false;
    widget->show();
    if (PlatformStacksWindows())
        widget->raise();
    return true;
}

}  // namespace plat
