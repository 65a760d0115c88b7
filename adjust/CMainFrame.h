#pragma once
// The main frame: half the screen, centred, with the menu, the accelerators and the standard
// status bar ("Ready" and the lock-key indicators).
#include "platform/ui/CFrameWnd.h"

class CMainFrame : public CFrameWnd {
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT cs) override;

private:
    CStatusBar m_wndStatusBar;
};
