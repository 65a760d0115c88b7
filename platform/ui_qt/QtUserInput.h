#pragma once
// The user's input as events, for the Qt display's scripted runs: mouse clicks and key presses
// are posted to the widget as Qt's own input events (press, then release), so the widget and the
// display handle them exactly as a user's, in order, after what Qt has queued already. Qt thread
// only.
#include <QPoint>
#include <QString>

class QWidget;

namespace plat {

// A press and a release of the left button at `point` (the widget's coordinates).
void PostMouseClick(QWidget& widget, QPoint point);
// Where a user clicks a widget: a check box or radio button on its indicator, else the middle.
QPoint ClickPoint(const QWidget& widget);
// A key press and release; `text` is what the key types (empty for keys that type nothing).
void PostKeyClick(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  const QString& text = QString());
// Select-all, then the text typed character by character (Delete for an empty text): the edit's
// whole text replaced as typed.
void PostTyping(QWidget& edit, const QString& text);

}  // namespace plat
