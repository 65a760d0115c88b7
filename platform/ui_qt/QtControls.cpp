/*
 * Builds the Qt widgets that stand in for framework windows and turns input on them into
 * callbacks. Model state comes in through setters that store it and call update(), and the paint
 * handlers later draw from the stored copy. Clicks, closes, steps and menu choices go out through
 * std::function members, which are tested before use and may be left unset. Two dynamic properties
 * tie plain QObjects to the mirror: one carries the window id, the other marks widgets to be kept
 * above their siblings.
 */
#include "platform/ui_qt/QtControls.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "platform/ui/WinMessages.h"
#include "platform/ui_qt/DisplayListPainter.h"

namespace plat {

namespace {

constexpr const char* kIdProperty = "ostraWindowId";
constexpr const char* kOverlayProperty = "ostraOverlay";

// Being a child widget, the border can lie above its sibling children, which the parent's own
// paintEvent could not draw over. It ignores the mouse so that clicks reach what is beneath it,
// and has no background of its own so that only the edge covers anything.
class SunkenBorder : public QWidget {
public:
    explicit SunkenBorder(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        MarkOverlay(*this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        PaintOp edge;
        edge.kind = PaintOp::Kind::Edge;
        edge.rect = CRect(0, 0, width(), height());
        edge.format = EDGE_SUNKEN;
        PaintDisplayList(painter, DisplayList{edge});
    }
};

// Recurses into popups, passing the same handler down. The handler and the id are captured by
// value, so the connections do not depend on the arguments once this returns.
void AddMenuItems(QMenu& menu, const std::vector<MenuItem>& items, const std::function<void(UINT)>& choose) {
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        const QString text = QString::fromUtf8(item.text.GetString());
        if (!item.popup.empty()) {
            AddMenuItems(*menu.addMenu(text), item.popup, choose);
            continue;
        }
        // The part after a tab is the shortcut column and is cut off: "Open\tCtrl+O" becomes
        // "Open".
        QAction* action = menu.addAction(text.section(u'\t', 0, 0));
        action->setEnabled(item.enabled);
        // Must come before setChecked, which has no effect on an action that is not checkable.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        const UINT id = item.id;
        QObject::connect(action, &QAction::triggered, [choose, id] { choose(id); });
    }
}

}  // namespace

void SetMirroredId(QObject& widget, WindowId id) {
    widget.setProperty(kIdProperty, QVariant::fromValue(id));
}

void MarkOverlay(QWidget& widget) {
    widget.setProperty(kOverlayProperty, true);
}

void RaiseOverlays(QWidget& parent) {
    for (QObject* child : parent.children()) {
        if (auto* widget = qobject_cast<QWidget*>(child);
            widget && widget->property(kOverlayProperty).toBool())
            widget->raise();
    }
}

// A null widget and one without the property both give 0, so callers need not test first.
WindowId MirroredId(const QObject* widget) {
    if (!widget)
        return 0;
    const QVariant value = widget->property(kIdProperty);
    return value.isValid() ? value.value<WindowId>() : 0;
}

PaintedWidget::PaintedWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

void PaintedWidget::SetDisplayList(DisplayList list) {
    m_list = std::move(list);
    update();
}

void PaintedWidget::SetBackground(COLORREF color) {
    if (color == m_background)
        return;
    m_background = color;
    update();
}

// m_border doubles as the state: non-null means sunken. Asking for the current state again changes
// nothing, so a second border is never created.
void PaintedWidget::SetSunkenBorder(bool sunken) {
    if (sunken == (m_border != nullptr))
        return;
    if (!sunken) {
        delete m_border;
        m_border = nullptr;
        return;
    }
    m_border = new SunkenBorder(this);
    m_border->setGeometry(rect());
    // A child created after its parent was shown stays hidden until it is shown itself.
    m_border->show();
}

void PaintedWidget::resizeEvent(QResizeEvent* event) {
    if (m_border)
        m_border->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void PaintedWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(),
                     m_background == CLR_NONE ? palette().color(m_defaultRole) : ToQColor(m_background));
    PaintDisplayList(painter, m_list);
}

void PaintedWidget::mousePressEvent(QMouseEvent* event) {
    // Remembers a left press only while a handler is set; the release handler needs this to tell a
    // full click from a release alone.
    m_pressed = onClick && event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void PaintedWidget::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Reset before the callback runs, so the handler never sees a press still pending. A release
    // outside the widget also ends the press, without a click.
    m_pressed = false;
    if (click && onClick) {
        onClick();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

TopLevelWidget::TopLevelWidget() : PaintedWidget(nullptr, Qt::Window) {}

void TopLevelWidget::SetSystemMenu(std::vector<MenuItem> items) {
    m_systemMenu = std::move(items);
}

void TopLevelWidget::closeEvent(QCloseEvent* event) {
    // The model decides whether the window goes; it hides or destroys it when it does.
    event->ignore();
    if (onClose)
        onClose();
}

void TopLevelWidget::contextMenuEvent(QContextMenuEvent* event) {
    // Without extra items or a handler for them no menu opens at all, not even one with Close
    // alone.
    if (m_systemMenu.empty() || !onSystemCommand) {
        PaintedWidget::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction* close = menu.addAction(QStringLiteral("Close"));
    QObject::connect(close, &QAction::triggered, [this] {
        if (onClose)
            onClose();
    });
    menu.addSeparator();
    AddMenuItems(menu, m_systemMenu, onSystemCommand);
    menu.exec(event->globalPos());
}

ModelRadioButton::ModelRadioButton(QWidget* parent) : QRadioButton(parent) {
    // Radio groups are the model's: Qt's own exclusivity would clear buttons the model keeps.
    setAutoExclusive(false);
}

// Looks at the release alone, unlike PaintedWidget: a left release inside the label counts as the
// click, and other releases go on to QLabel.
void StaticLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (onClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        onClick();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

// "Up" means +1 whatever the direction, so in a horizontal control it is the right arrow.
SpinArrows::SpinArrows(QWidget* parent, bool horizontal)
    : QWidget(parent), m_horizontal(horizontal), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    m_up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
    m_down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        // A held button emits clicked repeatedly, and each one becomes a step. Without focus on
        // the buttons, the keyboard stays with the control being edited.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    QObject::connect(m_up, &QToolButton::clicked, [this] {
        if (onStep)
            onStep(+1);
    });
    QObject::connect(m_down, &QToolButton::clicked, [this] {
        if (onStep)
            onStep(-1);
    });
}

void SpinArrows::resizeEvent(QResizeEvent*) {
    if (m_horizontal) {
        const int half = width() / 2;
        m_down->setGeometry(0, 0, half, height());
        // The second button takes the rest, so an odd size leaves no gap: a width of 17 gives 8
        // for down and 9 for up.
        m_up->setGeometry(half, 0, width() - half, height());
        return;
    }
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

void StatusBarWidget::SetPanes(std::vector<QString> panes) {
    m_panes = std::move(panes);
    update();
}

void StatusBarWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const int fixedWidth = 70;
    const int count = static_cast<int>(m_panes.size());
    // Panes are laid out from the right, 70 wide with gaps of 2, and pane 0 stretches back to the
    // left margin. With a width of 300 and three panes, the last spans 228 to 298, the middle one
    // 156 to 226, and the first 2 to 154.
    int right = width() - 2;
    for (int i = count - 1; i >= 0; --i) {
        const int left = i == 0 ? 2 : std::max(2, right - fixedWidth);
        const QRect pane(left, 2, right - left, height() - 4);
        PaintOp edge;
        edge.kind = PaintOp::Kind::Edge;
        // QRect's right() and bottom() name the last pixel inside, while the edge rectangle ends
        // one past it, hence the + 1.
        edge.rect = CRect(pane.left(), pane.top(), pane.right() + 1, pane.bottom() + 1);
        edge.format = EDGE_SUNKEN;
        PaintDisplayList(painter, DisplayList{edge});
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(pane.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, m_panes[i]);
        right = left - 2;
    }
}

}  // namespace plat
