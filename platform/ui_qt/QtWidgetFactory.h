#pragma once
// Makes the widget that stands for a framework window and connects its input to the model.
// Widgets never change themselves: a click, a typed text, a chosen item or a scroll bar action is
// posted to the window's owning thread, and the mirror writes the model's answer back.
#include <QFont>

#include "platform/ui_qt/MirroredWindow.h"

class QObject;

namespace plat {

// What the input handlers of mirrored widgets ask of the mirror that owns them.
class MirrorInput {
public:
    // True while the model's state is being written into widgets: what the widgets report
    // meanwhile is the display's own doing, not the user's.
    virtual bool IsApplying() const = 0;
    // The user typed `text` into an edit; false when the window is no longer mirrored.
    virtual bool NoteTyped(WindowId id, const QString& text) = 0;
    // The widget moved its selection or slider by itself: show the model's again.
    virtual void RevertSelection(WindowId id) = 0;
    virtual void RevertScrollBars(WindowId id) = 0;

protected:
    ~MirrorInput() = default;
};

class QtWidgetFactory {
public:
    // The connections made live no longer than `context`; `input` must outlive them.
    QtWidgetFactory(QObject& context, MirrorInput& input, QFont dialogFont);

    // The window's widget, a top-level when `parentClient` is null, else a control inside it;
    // sets the window's widget and client. Null when nothing can stand for the window.
    QWidget* Make(MirroredWindow& window, QWidget* parentClient) const;

    // The scroll bars a painted window's state asks for and it lacks yet.
    void AddScrollBars(MirroredWindow& window) const;

private:
    QWidget* MakeTopLevel(MirroredWindow& window) const;
    QWidget* MakeControl(const WindowState& state, QWidget* parent) const;
    void ConnectEdit(QWidget* widget, WindowId id, bool multiLine) const;
    QScrollBar* MakeScrollBar(MirroredWindow& window, bool vertical) const;

    QObject& m_context;
    MirrorInput& m_input;
    QFont m_font;
};

}  // namespace plat
