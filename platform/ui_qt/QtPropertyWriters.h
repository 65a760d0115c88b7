#pragma once
// Writing the model's state of one window into the widgets that mirror it. Each writer sets only
// what differs from what the widget shows, so a widget the user is working in keeps its cursor
// and scroll position where the model has not changed. Qt thread only.
#include "platform/ui_qt/MirroredWindow.h"

namespace plat {

void WriteGeometry(MirroredWindow& window);
void WriteText(MirroredWindow& window);
// An edit's text, unless the widget is ahead of the model with texts the user typed.
void WriteEditText(MirroredWindow& window);
void WriteItems(MirroredWindow& window);
void WriteValue(MirroredWindow& window);
void WriteColors(MirroredWindow& window);
// Check marks, and the default and pushed looks of push buttons.
void WriteButtonState(MirroredWindow& window);
void WritePaint(MirroredWindow& window);
// The scroll bars of painted windows (QtWidgetFactory::AddScrollBars makes them first).
void WriteScrollBars(MirroredWindow& window);
void PlaceScrollBars(MirroredWindow& window);
void WriteMenus(MirroredWindow& window);
// Shows or hides the widget; true when it showed a hidden top-level window.
bool WriteVisible(MirroredWindow& window);

// Platforms without a window stack (offscreen, minimal) only complain when asked to raise one.
bool PlatformStacksWindows();

}  // namespace plat
