#pragma once
// Scroll-bar controls are not used on their own; OnVScroll and OnHScroll receive null for a
// window's own bars and the spin control for a spin.
#include "platform/ui/CWnd.h"

class CScrollBar : public CWnd {};
