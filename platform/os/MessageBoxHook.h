#pragma once
// Every message box of the system passes through ShowMessageBox. The window framework installs
// its handler when a display starts; before that (and in programs without a display) the default
// handler writes the box to standard error and answers with the box's default button.
#include "platform/os/WinTypes.h"

namespace plat {

using MessageBoxHandler = int (*)(const char* text, const char* caption, UINT style);

void SetMessageBoxHandler(MessageBoxHandler handler);
int ShowMessageBox(const char* text, const char* caption, UINT style);

// The answer a box gets when nobody can answer it: its default button.
int DefaultMessageBoxAnswer(UINT style);

}  // namespace plat
