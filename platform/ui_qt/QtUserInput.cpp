/*
 * Turns a click, a key or a whole text into Qt input events queued for a widget. Nothing is
 * handled before these functions return: the events wait in Qt's queue, which takes ownership of
 * them. Typing is built from key clicks, so its keys arrive in the order they are posted.
 */
#include "platform/ui_qt/QtUserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace plat {

void PostMouseClick(QWidget& widget, QPoint point) {
    const QPointF local(point);
    const QPointF global(widget.mapToGlobal(point));
    QCoreApplication::postEvent(&widget, new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    // In a release the button is already up, so no button is held while the one that changed is
    // still the left.
    QCoreApplication::postEvent(&widget, new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

QPoint ClickPoint(const QWidget& widget) {
    // A check box's click counts only on its indicator and label, which may be narrower than
    // the widget.
    QStyle::SubElement indicator = QStyle::SE_CustomBase;
    if (qobject_cast<const QCheckBox*>(&widget))
        indicator = QStyle::SE_CheckBoxIndicator;
    else if (qobject_cast<const QRadioButton*>(&widget))
        indicator = QStyle::SE_RadioButtonIndicator;
    // SE_CustomBase stands for no indicator; such widgets, and a style that gives an invalid
    // rectangle, use the middle.
    if (indicator != QStyle::SE_CustomBase) {
        QStyleOptionButton option;
        option.initFrom(&widget);
        const QRect box = widget.style()->subElementRect(indicator, &option, &widget);
        if (box.isValid())
            return box.center();
    }
    return widget.rect().center();
}

void PostKeyClick(QWidget& widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

void PostTyping(QWidget& edit, const QString& text) {
    // With everything selected, the first key typed replaces the old text; an empty text has no
    // such key, so Delete clears it.
    PostKeyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        PostKeyClick(edit, Qt::Key_Delete);
        return;
    }
    // "a\r\nb" becomes the keys a, Return and b.
    for (const QChar c : text) {
        if (c == u'\r')
            continue;  // a line end is one Enter
        if (c == u'\n')
            PostKeyClick(edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        else
            PostKeyClick(edit, 0, Qt::NoModifier, QString(c));
    }
}

}  // namespace plat
