/*
 * Builds the Qt widget for a mirrored window and wires its signals to functions that post the
 * input to the window's id. Make picks a top-level or a control, tags the widget with the id and
 * stores it in the MirroredWindow; AddScrollBars comes later, once that widget exists. Handlers
 * capture the id by value, not the window entry, so they hold no reference to an entry that may be
 * erased. Where Qt moves a selection or slider by itself, the handler also asks MirrorInput to put
 * the model's back.
 */
#include "platform/ui_qt/QtWidgetFactory.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "platform/ui/Input.h"
#include "platform/ui/WinMessages.h"
#include "platform/ui_qt/DisplayListPainter.h"
#include "platform/ui_qt/QtControls.h"
#include "platform/ui_qt/QtText.h"

namespace plat {

namespace {

// The scroll code of a scroll bar action, as the framework's scroll messages carry it.
bool ScrollCodeOf(int action, UINT& code) {
    // Codes follow the rise or fall of the value, so a horizontal bar uses the same ones: a step
    // that raises it is SB_LINEDOWN. Other actions report false and post nothing.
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

}  // namespace

QtWidgetFactory::QtWidgetFactory(QObject& context, MirrorInput& input, QFont dialogFont)
    : m_context(context), m_input(input), m_font(std::move(dialogFont)) {}

QWidget* QtWidgetFactory::Make(MirroredWindow& window, QWidget* parentClient) const {
    QWidget* widget = parentClient ? MakeControl(window.state, parentClient) : MakeTopLevel(window);
    if (!widget)
        return nullptr;
    SetMirroredId(*widget, window.state.id);
    window.widget = widget;
    // Only a frame gets a client of its own in MakeTopLevel; for other windows the widget itself
    // is the parent of the child controls.
    if (!window.client)
        window.client = widget;
    return widget;
}

QWidget* QtWidgetFactory::MakeTopLevel(MirroredWindow& window) const {
    const WindowId id = window.state.id;
    auto* top = new TopLevelWidget();
    top->setFont(m_font);
    // Closing only posts a request; the widget has to survive until the mirror removes it.
    top->setAttribute(Qt::WA_DeleteOnClose, false);
    top->onClose = [id] { PostCloseInput(id); };
    top->onSystemCommand = [id](UINT command) { PostSystemMenuInput(id, command); };
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (window.state.hasSystemMenu || (window.state.style & WS_SYSMENU))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (window.state.minimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    top->setWindowFlags(flags);
    top->setWindowIcon(ProgramWindowIcon());
    // A frame's controls are attached to this inner client rather than to the top-level, which
    // also holds the menu bar.
    if (window.state.kind == WindowKind::Frame) {
        window.menuBar = new QMenuBar(top);
        auto* client = new PaintedWidget(top);
        window.client = client;
    }
    return top;
}

QWidget* QtWidgetFactory::MakeControl(const WindowState& state, QWidget* parent) const {
    const WindowId id = state.id;
    switch (state.kind) {
    case WindowKind::Static: {
        auto* label = new StaticLabel(parent);
        // Left, centred and right text have the type values 0 to 2 and wrap; higher types, such as
        // SS_ICON (3), do not.
        label->setWordWrap((state.style & kStaticTypeMask) <= SS_RIGHT);
        // Without this Qt guesses the format, and a text with tags in it would be shown as markup.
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
        // clicked comes from a user's click and not from setChecked, so the mirror can write the
        // state without a guard here.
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
        MirrorInput& input = m_input;
        // currentRowChanged also fires when the mirror refills the list, and with -1 when no row
        // is current; neither is a user's choice. After a real one the model's selection is
        // written back in the applying state, so that write does not post again.
        QObject::connect(list, &QListWidget::currentRowChanged, &m_context, [&input, id](int row) {
            if (input.IsApplying() || row < 0)
                return;
            PostSelectInput(id, row);
            input.RevertSelection(id);
        });
        return list;
    }
    case WindowKind::ComboBox: {
        auto* combo = new QComboBox(parent);
        MirrorInput& input = m_input;
        // activated is sent for the user's choice even when the item is the current one, so
        // choosing the same item again is posted too.
        QObject::connect(combo, &QComboBox::activated, &m_context, [&input, id](int index) {
            if (input.IsApplying() || index < 0)
                return;
            PostSelectInput(id, index);
            input.RevertSelection(id);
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

void QtWidgetFactory::ConnectEdit(QWidget* widget, WindowId id, bool multiLine) const {
    MirrorInput& input = m_input;
    if (!multiLine) {
        auto* edit = static_cast<QLineEdit*>(widget);
        // textEdited is not sent for setText, so unlike the multi-line edit below this needs no
        // IsApplying check.
        QObject::connect(edit, &QLineEdit::textEdited, &m_context, [&input, id](const QString& text) {
            if (input.NoteTyped(id, text))
                PostTextInput(id, FromQString(text));
        });
        return;
    }
    auto* edit = static_cast<QPlainTextEdit*>(widget);
    QObject::connect(edit, &QPlainTextEdit::textChanged, &m_context, [&input, id, edit] {
        if (input.IsApplying())
            return;
        // The text is noted in Qt's form and posted in the framework's: "a\nb" is noted as it is
        // and sent as "a\r\nb".
        const QString text = edit->toPlainText();
        if (input.NoteTyped(id, text))
            PostTextInput(id, FromQtLines(text));
    });
}

void QtWidgetFactory::AddScrollBars(MirroredWindow& window) const {
    // Repeated calls add nothing, since a bar is made only while its pointer is null.
    if (!IsPaintedKind(window.state.kind) || !window.widget)
        return;
    if (window.state.vscroll.present && !window.vbar)
        window.vbar = MakeScrollBar(window, true);
    if (window.state.hscroll.present && !window.hbar)
        window.hbar = MakeScrollBar(window, false);
}

QScrollBar* QtWidgetFactory::MakeScrollBar(MirroredWindow& window, bool vertical) const {
    const WindowId id = window.state.id;
    auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, window.widget);
    bar->setFocusPolicy(Qt::NoFocus);
    MarkOverlay(*bar);
    const int which = vertical ? SB_VERT : SB_HORZ;
    MirrorInput& input = m_input;
    QObject::connect(bar, &QScrollBar::actionTriggered, &m_context, [&input, id, bar, which](int action) {
        UINT code = 0;
        if (input.IsApplying() || !ScrollCodeOf(action, code))
            return;
        // During this signal sliderPosition already holds the new place while value does not: from
        // 10, one step of 1 posts 11.
        PostScrollInput(id, which, code, bar->sliderPosition());
        // The slider moves itself after this signal; the model's position replaces it.
        QTimer::singleShot(0, bar, [&input, id] { input.RevertScrollBars(id); });
    });
    // A drag sends SB_THUMBTRACK for its moves and ends with this one SB_THUMBPOSITION.
    QObject::connect(bar, &QScrollBar::sliderReleased, &m_context, [id, bar, which] {
        PostScrollInput(id, which, SB_THUMBPOSITION, bar->sliderPosition());
    });
    return bar;
}

}  // namespace plat
