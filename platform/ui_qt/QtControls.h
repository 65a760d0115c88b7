#pragma once
// The widgets that mirror framework windows. None of them changes its own state on input: each
// reports the user's action through a callback, and the mirror writes the model's answer back.
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include <functional>
#include <vector>

#include "platform/ui/DisplayList.h"
#include "platform/ui/WindowState.h"

class QScrollBar;
class QToolButton;

namespace plat {

// The framework window a widget stands for (0 for widgets of the display's own).
void SetMirroredId(QObject& widget, WindowId id);
WindowId MirroredId(const QObject* widget);

// Widgets of the display's own that lie above a window's children (scroll bars, borders).
void MarkOverlay(QWidget& widget);
void RaiseOverlays(QWidget& parent);

// Windows that show what they painted: plain windows, dialogs, pages, views, owner-drawn
// buttons, icons. The background (the model's brush, else the palette's) comes first, then
// the display list; child widgets lie above both.
class PaintedWidget : public QWidget {
public:
    explicit PaintedWidget(QWidget* parent, Qt::WindowFlags flags = {});

    void SetDisplayList(DisplayList list);
    void SetBackground(COLORREF color);  // CLR_NONE: the palette's colour of the role below
    // Views are white like documents, everything else has the dialog colour.
    void SetDefaultBackgroundRole(QPalette::ColorRole role) { m_defaultRole = role; }
    // A sunken border drawn above the children, which fill the whole window.
    void SetSunkenBorder(bool sunken);
    // Owner-drawn buttons and statics with SS_NOTIFY report a click (press and release inside).
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DisplayList m_list;
    COLORREF m_background = CLR_NONE;
    QPalette::ColorRole m_defaultRole = QPalette::Window;
    QWidget* m_border = nullptr;
    bool m_pressed = false;
};

// A top-level window: its close box and system menu go to the model instead of closing it.
class TopLevelWidget : public PaintedWidget {
public:
    TopLevelWidget();

    // Items appended to the system menu, offered on a right click into the window.
    void SetSystemMenu(std::vector<MenuItem> items);
    std::function<void()> onClose;
    std::function<void(UINT commandId)> onSystemCommand;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::vector<MenuItem> m_systemMenu;
};

// Check boxes and radio buttons that leave their check to the model.
class ModelCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {}
};

class ModelRadioButton : public QRadioButton {
public:
    explicit ModelRadioButton(QWidget* parent);

protected:
    void nextCheckState() override {}
};

// A static text; with SS_NOTIFY it reports clicks.
class StaticLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The two arrows of an up-down control; the handler writes the buddy, not this widget.
class SpinArrows : public QWidget {
public:
    SpinArrows(QWidget* parent, bool horizontal);
    std::function<void(int step)> onStep;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_horizontal;
    QToolButton* m_up;
    QToolButton* m_down;
};

// A status bar: the first pane takes what the others leave.
class StatusBarWidget : public QWidget {
public:
    explicit StatusBarWidget(QWidget* parent) : QWidget(parent) {}
    void SetPanes(std::vector<QString> panes);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QString> m_panes;
};

}  // namespace plat
