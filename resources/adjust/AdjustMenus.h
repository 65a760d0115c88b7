#pragma once
// The main frame's menu and accelerators (resource IDR_MAINFRAME), in the form the framework's
// lookups take (plat::SetMenuLookup, plat::SetAcceleratorLookup).
#include <vector>

#include "platform/ui/CFrameWnd.h"
#include "platform/ui/WindowState.h"

namespace adjust {

bool MenuResource(UINT id, std::vector<plat::MenuItem>& out);
bool AcceleratorResource(UINT id, std::vector<ACCEL>& out);

}  // namespace adjust
