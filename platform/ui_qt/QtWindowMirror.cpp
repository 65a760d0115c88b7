#include "platform/ui_qt/QtWindowMirror.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "platform/ui/Input.h"
#include "platform/ui/ProgramThread.h"
#include "platform/ui/WinMessages.h"
#include "platform/ui_qt/DisplayListPainter.h"
#include "platform/ui_qt/QtControls.h"
#include "platform/ui_qt/QtText.h"
#include "platform/ui_qt/SnapshotWriter.h"

namespace plat {

namespace {

constexpr int kScrollBarExtent = 16;
// When the shown picture is taken if the program does not become idle.
constexpr qint64 kSettleQuietMs = 150;
constexpr qint64 kSettleLimitMs = 1000;
constexpr int kSettlePollMs = 10;
constexpr DWORD kStaticTypeMask = 0x1F;

// Widget changes made while the model's state is written into them (focus moving away from a
// control that is hidden, a list reset) are the display's own, not the user's.
class ApplyingScope {
public:
    explicit ApplyingScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~ApplyingScope() { --m_depth; }
    ApplyingScope(const ApplyingScope&) = delete;
    ApplyingScope& operator=(const ApplyingScope&) = delete;

private:
    int& m_depth;
};

// Platforms without a window stack (offscreen, minimal) only complain when asked to raise one.
bool PlatformStacksWindows() {
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

bool IsMultiLineEdit(const WindowState& state) {
    return state.kind == WindowKind::Edit && (state.style & ES_MULTILINE);
}

bool IsPaintedKind(WindowKind kind) {
    switch (kind) {
    case WindowKind::Window:
    case WindowKind::Dialog:
    case WindowKind::PropertySheet:
    case WindowKind::PropertyPage:
    case WindowKind::Icon:
    case WindowKind::BitmapButton:
    case WindowKind::Frame:
    case WindowKind::View:
        return true;
    default:
        return false;
    }
}

QString LabelText(const WindowState& state) {
    return ToQString((state.style & SS_NOPREFIX) ? state.text : DisplayTextOf(state.text));
}

Qt::Alignment StaticAlignment(DWORD style) {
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
    if (style & ES_CENTER)
        return Qt::AlignHCenter | Qt::AlignVCenter;
    if (style & ES_RIGHT)
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// The model's limit, so the widget never takes more than the model keeps; text set by the
// program is not limited, so a longer text raises the widget's limit to fit it.
void SetLineEditLimit(QLineEdit& edit, const WindowState& state) {
    const int limit = state.textLimit > 0 ? state.textLimit : 32767;
    edit.setMaxLength(std::max(limit, static_cast<int>(ToQString(state.text).size())));
}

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

// The scroll code of a scroll bar action, as the framework's scroll messages carry it.
bool ScrollCodeOf(int action, UINT& code) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        return true;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        return true;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        return true;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        return true;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        return true;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        return true;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        return true;
    default:
        return false;
    }
}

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
    : m_font(std::move(dialogFont)), m_snapshots(snapshots), m_settleTimer(new QTimer(this)) {
    m_clock.start();
    m_settleTimer->setInterval(kSettlePollMs);
    QObject::connect(m_settleTimer, &QTimer::timeout, this, [this] { CheckSettled(); });
    qApp->installEventFilter(this);
}

QtWindowMirror::~QtWindowMirror() {
    qApp->removeEventFilter(this);
    for (auto& [id, mirror] : m_windows) {
        if (mirror.state.parent != 0)
            continue;
        FinishShown(id);
        SaveClosed(mirror);
    }
    for (auto& [id, mirror] : m_windows) {
        if (mirror.state.parent == 0 && mirror.widget)
            delete mirror.widget.data();
    }
}

QString QtWindowMirror::SnapshotName(const WindowState& state) {
    const QString caption = ToQString(state.text);
    if (state.templateId == 0)
        return caption;
    return QString::number(state.templateId) + (caption.isEmpty() ? QString() : u'-' + caption);
}

QtWindowMirror::Mirror* QtWindowMirror::Find(WindowId id) {
    const auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : &it->second;
}

const QtWindowMirror::Mirror* QtWindowMirror::Find(WindowId id) const {
    const auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : &it->second;
}

QWidget* QtWindowMirror::WidgetFor(WindowId id) const {
    const Mirror* mirror = Find(id);
    return mirror ? mirror->widget.data() : nullptr;
}

const WindowState* QtWindowMirror::StateOf(WindowId id) const {
    const Mirror* mirror = Find(id);
    return mirror ? &mirror->state : nullptr;
}

QtWindowMirror::Mirror* QtWindowMirror::TopLevelOf(WindowId id) {
    Mirror* mirror = Find(id);
    // The parent chain is short; the bound only guards against a broken chain.
    for (int depth = 0; mirror && mirror->state.parent != 0 && depth < 64; ++depth)
        mirror = Find(mirror->state.parent);
    return mirror && mirror->state.parent == 0 ? mirror : nullptr;
}

WindowId QtWindowMirror::TopLevelIdOf(const QObject* object) const {
    for (; object; object = object->parent()) {
        const WindowId id = MirroredId(object);
        if (id == 0)
            continue;
        const Mirror* mirror = Find(id);
        for (int depth = 0; mirror && mirror->state.parent != 0 && depth < 64; ++depth)
            mirror = Find(mirror->state.parent);
        return mirror ? mirror->state.id : 0;
    }
    return 0;
}

void QtWindowMirror::Created(const WindowState& state) {
    if (Find(state.id))
        return Changed(state, ChangeAll);
    QWidget* parentClient = nullptr;
    if (state.parent != 0) {
        Mirror* parent = Find(state.parent);
        if (!parent || !parent->client)
            return;  // its parent was never shown here; nothing to attach it to
        parentClient = parent->client;
    }
    Mirror& mirror = m_windows[state.id];
    mirror.state = state;
    ApplyingScope applying(m_applyingDepth);
    if (!MakeWidget(mirror, parentClient)) {
        m_windows.erase(state.id);
        return;
    }
    Apply(mirror, ChangeAll, true);
    if (state.parent != 0) {
        if (Mirror* parent = Find(state.parent); parent && parent->widget)
            RaiseOverlays(*parent->widget);
    }
    TreeChanged(state.id);
}

void QtWindowMirror::Changed(const WindowState& state, unsigned changed) {
    Mirror* mirror = Find(state.id);
    if (!mirror)
        return Created(state);
    mirror->state = state;
    ApplyingScope applying(m_applyingDepth);
    Apply(*mirror, changed, false);
    TreeChanged(state.id);
}

void QtWindowMirror::Destroyed(WindowId id) {
    Mirror* mirror = Find(id);
    if (!mirror)
        return;
    if (mirror->state.parent == 0) {
        FinishShown(id);
        SaveClosed(*mirror);
    } else if (Mirror* top = TopLevelOf(id); top) {
        FinishShown(top->state.id);
        // A closing window loses its children first; the closed picture shows it whole.
        if (top->shownOnce && top->beforeTeardown.isNull() && m_snapshots && m_snapshots->IsEnabled() &&
            top->widget)
            top->beforeTeardown = SnapshotWriter::Picture(*top->widget);
    }
    ApplyingScope applying(m_applyingDepth);
    RemoveTree(id);
}

void QtWindowMirror::TreeChanged(WindowId id) {
    Mirror* top = TopLevelOf(id);
    if (!top)
        return;
    top->beforeTeardown = QImage();
    top->lastChange = m_clock.elapsed();
}

void QtWindowMirror::RemoveTree(WindowId id) {
    std::vector<WindowId> doomed{id};
    for (size_t i = 0; i < doomed.size(); ++i) {
        for (const auto& [childId, child] : m_windows) {
            if (child.state.parent == doomed[i])
                doomed.push_back(childId);
        }
    }
    Mirror* mirror = Find(id);
    if (mirror && mirror->widget) {
        // Later, not now: the widget may be inside one of its own handlers (a context menu).
        mirror->widget->hide();
        mirror->widget->deleteLater();
    }
    for (WindowId gone : doomed)
        m_windows.erase(gone);
}

void QtWindowMirror::WindowShown(Mirror& topLevel) {
    if (topLevel.shownOnce)
        return;
    topLevel.shownOnce = true;
    if (!m_snapshots || !m_snapshots->IsEnabled())
        return;
    topLevel.shownPending = true;
    topLevel.shownAt = topLevel.lastChange = m_clock.elapsed();
    if (!m_settleTimer->isActive())
        m_settleTimer->start();
}

void QtWindowMirror::CheckSettled() {
    if (IsUiIdle()) {
        // Everything the program did before it went idle is queued by now: apply it, then the
        // windows show what the program painted.
        if (m_runPendingWork)
            m_runPendingWork();
        std::vector<WindowId> pending;
        for (const auto& [id, mirror] : m_windows) {
            if (mirror.shownPending)
                pending.push_back(id);
        }
        for (WindowId id : pending)
            FinishShown(id);
        m_settleTimer->stop();
        return;
    }
    const qint64 now = m_clock.elapsed();
    std::vector<WindowId> settled;
    bool waiting = false;
    for (const auto& [id, mirror] : m_windows) {
        if (!mirror.shownPending)
            continue;
        if (now - mirror.lastChange >= kSettleQuietMs || now - mirror.shownAt >= kSettleLimitMs)
            settled.push_back(id);
        else
            waiting = true;
    }
    for (WindowId id : settled)
        FinishShown(id);
    if (!waiting)
        m_settleTimer->stop();
}

void QtWindowMirror::FinishShown(WindowId topLevel) {
    Mirror* mirror = Find(topLevel);
    if (!mirror || !mirror->shownPending)
        return;
    mirror->shownPending = false;
    if (m_snapshots && mirror->widget)
        m_snapshots->Save(*mirror->widget, SnapshotName(mirror->state), QStringLiteral("shown"));
}

void QtWindowMirror::SaveClosed(Mirror& topLevel) {
    if (!topLevel.shownOnce || topLevel.closedSaved || !m_snapshots || !topLevel.widget)
        return;
    topLevel.closedSaved = true;
    const QImage picture = topLevel.beforeTeardown.isNull() ? SnapshotWriter::Picture(*topLevel.widget)
                                                            : topLevel.beforeTeardown;
    m_snapshots->SavePicture(picture, SnapshotName(topLevel.state), QStringLiteral("closed"));
}

QWidget* QtWindowMirror::MakeWidget(Mirror& mirror, QWidget* parentClient) {
    QWidget* widget = parentClient ? MakeControl(mirror, parentClient) : MakeTopLevel(mirror);
    if (!widget)
        return nullptr;
    SetMirroredId(*widget, mirror.state.id);
    mirror.widget = widget;
    if (!mirror.client)
        mirror.client = widget;
    return widget;
}

QWidget* QtWindowMirror::MakeTopLevel(Mirror& mirror) {
    const WindowId id = mirror.state.id;
    auto* top = new TopLevelWidget();
    top->setFont(m_font);
    top->setAttribute(Qt::WA_DeleteOnClose, false);
    top->onClose = [id] { PostCloseInput(id); };
    top->onSystemCommand = [id](UINT command) { PostSystemMenuInput(id, command); };
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (mirror.state.hasSystemMenu || (mirror.state.style & WS_SYSMENU))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (mirror.state.minimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    top->setWindowFlags(flags);
    if (mirror.state.kind == WindowKind::Frame) {
        mirror.menuBar = new QMenuBar(top);
        auto* client = new PaintedWidget(top);
        mirror.client = client;
    }
    return top;
}

QWidget* QtWindowMirror::MakeControl(Mirror& mirror, QWidget* parent) {
    const WindowState& state = mirror.state;
    const WindowId id = state.id;
    switch (state.kind) {
    case WindowKind::Static: {
        auto* label = new StaticLabel(parent);
        label->setWordWrap((state.style & kStaticTypeMask) <= SS_RIGHT);
        label->setTextFormat(Qt::PlainText);
        if (state.style & SS_NOTIFY)
            label->onClick = [id] { PostClick(id); };
        if ((state.style & kStaticTypeMask) == SS_BLACKFRAME)
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
        else if (state.style & SS_SUNKEN)
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return label;
    }
    case WindowKind::Edit: {
        const bool multiLine = (state.style & ES_MULTILINE) != 0;
        QWidget* edit = multiLine ? static_cast<QWidget*>(new QPlainTextEdit(parent)) : new QLineEdit(parent);
        ConnectEdit(edit, id, multiLine);
        return edit;
    }
    case WindowKind::PushButton: {
        auto* button = new QPushButton(parent);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, [id] { PostClick(id); });
        return button;
    }
    case WindowKind::CheckBox: {
        auto* check = new ModelCheckBox(parent);
        QObject::connect(check, &QCheckBox::clicked, [id] { PostClick(id); });
        return check;
    }
    case WindowKind::RadioButton: {
        auto* radio = new ModelRadioButton(parent);
        QObject::connect(radio, &QRadioButton::clicked, [id] { PostClick(id); });
        return radio;
    }
    case WindowKind::GroupBox: {
        auto* group = new QGroupBox(parent);
        // A frame drawn behind its controls: it must not take their clicks.
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        group->setFocusPolicy(Qt::NoFocus);
        return group;
    }
    case WindowKind::ListBox: {
        auto* list = new QListWidget(parent);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        QObject::connect(list, &QListWidget::currentRowChanged, this, [this, id](int row) {
            if (IsApplying() || row < 0)
                return;
            PostSelectInput(id, row);
            RevertSelection(id);
        });
        return list;
    }
    case WindowKind::ComboBox: {
        auto* combo = new QComboBox(parent);
        QObject::connect(combo, &QComboBox::activated, this, [this, id](int index) {
            if (IsApplying() || index < 0)
                return;
            PostSelectInput(id, index);
            RevertSelection(id);
        });
        return combo;
    }
    case WindowKind::Spin: {
        auto* spin = new SpinArrows(parent, (state.style & UDS_HORZ) != 0);
        spin->onStep = [id](int step) { PostSpinInput(id, step); };
        return spin;
    }
    case WindowKind::Progress: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        return bar;
    }
    case WindowKind::StatusBar:
        return new StatusBarWidget(parent);
    case WindowKind::BitmapButton: {
        auto* button = new PaintedWidget(parent);
        button->onClick = [id] { PostClick(id); };
        return button;
    }
    default: {
        auto* painted = new PaintedWidget(parent);
        painted->SetSunkenBorder((state.style & WS_BORDER) || (state.exStyle & WS_EX_CLIENTEDGE));
        if (state.kind == WindowKind::View)
            painted->SetDefaultBackgroundRole(QPalette::Base);
        return painted;
    }
    }
}

void QtWindowMirror::ConnectEdit(QWidget* widget, WindowId id, bool multiLine) {
    if (!multiLine) {
        auto* edit = static_cast<QLineEdit*>(widget);
        QObject::connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            Mirror* mirror = Find(id);
            if (!mirror)
                return;
            mirror->pendingTexts.push_back(text);
            PostTextInput(id, FromQString(text));
        });
        return;
    }
    auto* edit = static_cast<QPlainTextEdit*>(widget);
    QObject::connect(edit, &QPlainTextEdit::textChanged, this, [this, id, edit] {
        Mirror* mirror = Find(id);
        if (IsApplying() || !mirror)
            return;
        const QString text = edit->toPlainText();
        mirror->pendingTexts.push_back(text);
        PostTextInput(id, FromQtLines(text));
    });
}

void QtWindowMirror::Apply(Mirror& mirror, unsigned changed, bool created) {
    QWidget* widget = mirror.widget;
    if (!widget)
        return;
    const WindowState& state = mirror.state;
    if (created || (changed & (ChangeGeometry | ChangeMenu)))
        ApplyGeometry(mirror);
    ApplyText(mirror);
    if (IsMultiLineEdit(state) || state.kind == WindowKind::Edit) {
        if (created || (changed & ChangeText))
            ApplyEditText(mirror);
    }
    if (auto* check = dynamic_cast<QCheckBox*>(widget)) {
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
    if (created || (changed & ChangeItems))
        ApplyItems(mirror);
    // Not on every change: the user may have scrolled a log the model knows nothing of.
    if (created || (changed & (ChangeValue | ChangeText)))
        ApplyValue(mirror);
    if (created || (changed & ChangeColors))
        ApplyColors(mirror);
    if (created || (changed & ChangePaint)) {
        if (auto* painted = dynamic_cast<PaintedWidget*>(widget)) {
            DisplayList list = state.paint;
            if (state.kind == WindowKind::Icon && list.empty()) {
                PaintOp icon;
                icon.kind = PaintOp::Kind::Icon;
                icon.resourceId = state.iconId;
                list.push_back(icon);
            }
            painted->SetDisplayList(std::move(list));
        }
    }
    if (created || (changed & (ChangeValue | ChangeGeometry | ChangeStyle)))
        ApplyScrollBars(mirror);
    if (created || (changed & ChangeMenu))
        ApplyMenus(mirror);
    if (state.parent != 0)
        widget->setEnabled(state.enabled);
    ApplyVisible(mirror);
    if (created || (changed & (ChangeFocus | ChangeVisible)))
        ApplyFocus(mirror);
    if (state.parent == 0 && (changed & ChangeZOrder))
        ApplyZOrder();
}

void QtWindowMirror::ApplyGeometry(Mirror& mirror) {
    const CRect& r = mirror.state.rect;
    QWidget* widget = mirror.widget;
    if (mirror.state.parent == 0) {
        const bool hasMenu = mirror.menuBar && !mirror.state.menu.empty();
        const int menuHeight = hasMenu ? mirror.menuBar->sizeHint().height() : 0;
        if (mirror.menuBar) {
            mirror.menuBar->setVisible(hasMenu);
            mirror.menuBar->setGeometry(0, 0, r.Width(), menuHeight);
        }
        if (mirror.client != mirror.widget && mirror.client)
            mirror.client->setGeometry(0, menuHeight, r.Width(), r.Height());
        // The model knows no user resizing; the window keeps the size it is given.
        widget->setFixedSize(std::max(1, r.Width()), std::max(1, r.Height() + menuHeight));
        widget->move(r.left, r.top);
        return;
    }
    int height = r.Height();
    // A combo box's rectangle includes its drop-down list; the closed box is one line high.
    if (mirror.state.kind == WindowKind::ComboBox)
        height = std::min(height, widget->sizeHint().height());
    widget->setGeometry(r.left, r.top, std::max(0, r.Width()), std::max(0, height));
    PlaceScrollBars(mirror);
}

void QtWindowMirror::ApplyText(Mirror& mirror) {
    const WindowState& state = mirror.state;
    QWidget* widget = mirror.widget;
    if (state.parent == 0) {
        const QString title = ToQString(state.text);
        if (widget->windowTitle() != title)
            widget->setWindowTitle(title);
        return;
    }
    switch (state.kind) {
    case WindowKind::Static: {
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

void QtWindowMirror::ApplyEditText(Mirror& mirror) {
    const WindowState& state = mirror.state;
    const bool multiLine = IsMultiLineEdit(state);
    const QString modelText = multiLine ? ToQtLines(state.text) : ToQString(state.text);
    auto& pending = mirror.pendingTexts;
    if (!pending.empty()) {
        const auto it = std::find(pending.begin(), pending.end(), modelText);
        if (it == pending.end()) {
            pending.clear();  // the model chose a text of its own: it wins
        } else {
            pending.erase(pending.begin(), it + 1);
            if (!pending.empty())
                return;  // the widget is ahead of the model: more typing is on its way
        }
    }
    if (!multiLine) {
        auto* edit = static_cast<QLineEdit*>(mirror.widget.data());
        SetLineEditLimit(*edit, state);
        edit->setReadOnly(state.style & ES_READONLY);
        edit->setAlignment(EditAlignment(state.style));
        if (edit->text() == modelText)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(modelText);
        edit->setCursorPosition(std::min(cursor, static_cast<int>(modelText.size())));
        return;
    }
    auto* edit = static_cast<QPlainTextEdit*>(mirror.widget.data());
    edit->setReadOnly(state.style & ES_READONLY);
    const QString current = edit->toPlainText();
    if (current == modelText)
        return;
    if (!current.isEmpty() && modelText.startsWith(current)) {
        // Result logs grow at the end: append instead of laying out the whole text again.
        QTextCursor end(edit->document());
        end.movePosition(QTextCursor::End);
        end.insertText(modelText.mid(current.size()));
        return;
    }
    edit->setPlainText(modelText);
}

void QtWindowMirror::ApplyItems(Mirror& mirror) {
    const WindowState& state = mirror.state;
    if (auto* list = dynamic_cast<QListWidget*>(mirror.widget.data())) {
        QSignalBlocker block(list);
        if (!SameItems(*list, state.items)) {
            list->clear();
            list->addItems(ToQStringList(state.items));
        }
        list->setCurrentRow(state.selection);
        if (state.selection < 0)
            list->clearSelection();
        return;
    }
    if (auto* combo = dynamic_cast<QComboBox*>(mirror.widget.data())) {
        QSignalBlocker block(combo);
        if (!SameItems(*combo, state.items)) {
            combo->clear();
            combo->addItems(ToQStringList(state.items));
        }
        combo->setCurrentIndex(state.selection);
    }
}

void QtWindowMirror::RevertSelection(WindowId id) {
    Mirror* mirror = Find(id);
    if (!mirror)
        return;
    ApplyingScope applying(m_applyingDepth);
    ApplyItems(*mirror);
}

void QtWindowMirror::ApplyValue(Mirror& mirror) {
    const WindowState& state = mirror.state;
    if (auto* bar = dynamic_cast<QProgressBar*>(mirror.widget.data())) {
        const int low = std::min(state.rangeLow, state.rangeHigh);
        const int high = std::max(state.rangeLow, state.rangeHigh);
        bar->setRange(low, high == low ? low + 1 : high);
        bar->setValue(std::clamp(state.position, low, std::max(low, high)));
        return;
    }
    if (auto* edit = dynamic_cast<QLineEdit*>(mirror.widget.data())) {
        SetLineEditLimit(*edit, state);
        return;
    }
    if (auto* edit = dynamic_cast<QPlainTextEdit*>(mirror.widget.data())) {
        if (QScrollBar* bar = edit->verticalScrollBar())
            bar->setValue(state.firstVisibleLine);
    }
}

void QtWindowMirror::ApplyColors(Mirror& mirror) {
    const WindowState& state = mirror.state;
    QWidget* widget = mirror.widget;
    if (auto* painted = dynamic_cast<PaintedWidget*>(widget)) {
        painted->SetBackground(state.brushColor);
        return;
    }
    QPalette palette = widget->parentWidget() ? widget->parentWidget()->palette() : QApplication::palette();
    const COLORREF background = state.brushColor != CLR_NONE ? state.brushColor : state.textBkColor;
    const bool editLike = state.kind == WindowKind::Edit || state.kind == WindowKind::ListBox;
    if (state.textColor != CLR_NONE)
        palette.setColor(editLike ? QPalette::Text : QPalette::WindowText, ToQColor(state.textColor));
    if (background != CLR_NONE)
        palette.setColor(editLike ? QPalette::Base : QPalette::Window, ToQColor(background));
    widget->setPalette(palette);
    widget->setAutoFillBackground(background != CLR_NONE && !editLike);
}

void QtWindowMirror::UpdateScrollBar(Mirror& mirror, QPointer<QScrollBar>& bar, const ScrollBarState& state,
                                     bool vertical) {
    if (!state.present) {
        if (bar)
            bar->hide();
        return;
    }
    const WindowId id = mirror.state.id;
    if (!bar) {
        bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, mirror.widget);
        bar->setFocusPolicy(Qt::NoFocus);
        MarkOverlay(*bar);
        QScrollBar* created = bar;
        const int which = vertical ? SB_VERT : SB_HORZ;
        QObject::connect(created, &QScrollBar::actionTriggered, this, [this, id, created, which](int action) {
            UINT code = 0;
            if (IsApplying() || !ScrollCodeOf(action, code))
                return;
            PostScrollInput(id, which, code, created->sliderPosition());
            // The slider moves itself after this signal; the model's position replaces it.
            QTimer::singleShot(0, created, [this, id] {
                if (Mirror* current = Find(id)) {
                    ApplyingScope applying(m_applyingDepth);
                    ApplyScrollBars(*current);
                }
            });
        });
        QObject::connect(created, &QScrollBar::sliderReleased, this, [id, created, which] {
            PostScrollInput(id, which, SB_THUMBPOSITION, created->sliderPosition());
        });
    }
    QSignalBlocker block(bar.data());
    const int page = std::max(state.page, 0);
    const int maxPos = std::max(state.min, state.max - std::max(page, 1) + 1);
    bar->setRange(state.min, maxPos);
    bar->setPageStep(std::max(page, 1));
    bar->setSingleStep(1);
    bar->setValue(state.pos);
    bar->setVisible(state.shown);
}

void QtWindowMirror::PlaceScrollBars(Mirror& mirror) {
    QWidget* widget = mirror.widget;
    const bool vertical = mirror.vbar && mirror.state.vscroll.shown;
    const bool horizontal = mirror.hbar && mirror.state.hscroll.shown;
    if (vertical) {
        mirror.vbar->setGeometry(widget->width() - kScrollBarExtent, 0, kScrollBarExtent,
                                 widget->height() - (horizontal ? kScrollBarExtent : 0));
    }
    if (horizontal) {
        mirror.hbar->setGeometry(0, widget->height() - kScrollBarExtent,
                                 widget->width() - (vertical ? kScrollBarExtent : 0), kScrollBarExtent);
    }
    RaiseOverlays(*widget);
}

void QtWindowMirror::ApplyScrollBars(Mirror& mirror) {
    // Edits and lists scroll themselves; only painted windows carry the model's scroll bars.
    if (!IsPaintedKind(mirror.state.kind))
        return;
    UpdateScrollBar(mirror, mirror.vbar, mirror.state.vscroll, true);
    UpdateScrollBar(mirror, mirror.hbar, mirror.state.hscroll, false);
    PlaceScrollBars(mirror);
}

void QtWindowMirror::ApplyMenus(Mirror& mirror) {
    const WindowState& state = mirror.state;
    if (auto* top = dynamic_cast<TopLevelWidget*>(mirror.widget.data()))
        top->SetSystemMenu(state.systemMenu);
    if (auto* status = dynamic_cast<StatusBarWidget*>(mirror.widget.data())) {
        std::vector<QString> panes;
        for (const CString& pane : state.statusPanes)
            panes.push_back(ToQString(pane));
        status->SetPanes(std::move(panes));
    }
    if (!mirror.menuBar)
        return;
    mirror.menuBar->clear();
    const WindowId id = state.id;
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
                action->setCheckable(item.checked);
                action->setChecked(item.checked);
                const UINT command = item.id;
                QObject::connect(action, &QAction::triggered, [id, command] { PostMenuInput(id, command); });
            }
        };
    for (const MenuItem& item : state.menu) {
        const QString text = ToQString(item.text);
        if (!item.popup.empty()) {
            fill(*mirror.menuBar->addMenu(text), item.popup);
            continue;
        }
        QAction* action = mirror.menuBar->addAction(text);
        action->setEnabled(item.enabled);
        const UINT command = item.id;
        QObject::connect(action, &QAction::triggered, [id, command] { PostMenuInput(id, command); });
    }
}

void QtWindowMirror::ApplyVisible(Mirror& mirror) {
    QWidget* widget = mirror.widget;
    if (mirror.state.parent != 0) {
        if (widget->isVisibleTo(widget->parentWidget()) != mirror.state.visible)
            widget->setVisible(mirror.state.visible);
        return;
    }
    if (!mirror.state.visible) {
        if (widget->isVisible())
            widget->hide();
        return;
    }
    if (widget->isVisible())
        return;
    widget->show();
    if (PlatformStacksWindows())
        widget->raise();
    WindowShown(mirror);
}

void QtWindowMirror::ApplyFocus(Mirror& mirror) {
    const WindowId top = mirror.state.parent == 0 ? mirror.state.id : 0;
    if (top != 0) {
        // A window just shown: the control the model has focused gets the focus; when the model
        // has focused none, the window itself keeps it, so Qt does not pick a control of its own.
        QWidget* focus = mirror.widget;
        for (auto& [id, other] : m_windows) {
            if (other.state.focused && other.widget && other.widget->isVisible() && TopLevelOf(id) == &mirror)
                focus = other.widget;
        }
        if (!focus->hasFocus())
            focus->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* widget = mirror.widget;
    if (mirror.state.focused && widget->isVisible() && !widget->hasFocus())
        widget->setFocus(Qt::OtherFocusReason);
}

void QtWindowMirror::ApplyZOrder() {
    if (!PlatformStacksWindows())
        return;
    std::vector<Mirror*> tops;
    for (auto& [id, mirror] : m_windows) {
        if (mirror.state.parent == 0 && mirror.widget && mirror.widget->isVisible())
            tops.push_back(&mirror);
    }
    std::sort(tops.begin(), tops.end(),
              [](const Mirror* a, const Mirror* b) { return a->state.zOrder < b->state.zOrder; });
    for (Mirror* mirror : tops) {
        mirror->widget->raise();
        if (mirror->state.active)
            mirror->widget->activateWindow();
    }
}

bool QtWindowMirror::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const WindowId top = TopLevelIdOf(watched);
        if (top == 0)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        UINT virtualKey = 0;
        UINT modifiers = 0;
        if (!DialogKeyOf(*key, virtualKey, modifiers))
            return false;
        const WindowId focused = MirroredId(watched);
        const Mirror* control = Find(focused);
        // A multi-line edit that wants Enter types a line break itself (reported as text).
        if (virtualKey == VK_RETURN && control && IsMultiLineEdit(control->state) &&
            (control->state.style & ES_WANTRETURN) && !(control->state.style & ES_READONLY))
            return false;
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
    for (QObject* object = watched; object; object = object->parent()) {
        const WindowId id = MirroredId(object);
        const Mirror* control = id ? Find(id) : nullptr;
        if (!control || control->state.parent == 0)
            continue;
        const auto* widget = static_cast<const QWidget*>(object);
        if (!control->state.focused && (shortcutFocus || (widget->focusPolicy() & Qt::ClickFocus)))
            PostFocusInput(id);
        break;
    }
    return false;
}

}  // namespace plat
