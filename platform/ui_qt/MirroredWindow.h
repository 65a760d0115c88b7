#pragma once
// One framework window as the Qt display mirrors it: the model's last state and the widgets that
// stand for it. Qt thread only.
#include <QPointer>
#include <QString>

#include <deque>

#include "platform/ui/WinMessages.h"
#include "platform/ui/WindowState.h"

class QMenuBar;
class QScrollBar;
class QWidget;

namespace plat {

struct MirroredWindow {
    WindowState state;
    QPointer<QWidget> widget;
    QPointer<QWidget> client;  // where child windows go
    QPointer<QMenuBar> menuBar;
    QPointer<QScrollBar> vbar;
    QPointer<QScrollBar> hbar;
    std::deque<QString> pendingTexts;  // edit texts posted and not yet seen in the model
};

inline bool IsMultiLineEdit(const WindowState& state) {
    return state.kind == WindowKind::Edit && (state.style & ES_MULTILINE);
}

// Windows that show what they painted and carry the model's own scroll bars; edits and lists
// scroll themselves.
inline bool IsPaintedKind(WindowKind kind) {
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

// The static control's type bits of a window style.
constexpr DWORD kStaticTypeMask = 0x1F;

}  // namespace plat
