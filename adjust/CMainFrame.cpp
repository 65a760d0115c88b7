/*
 * Sizes the main window from the screen before it is created, then adds the status bar and centres
 * the window.
 */
#include "adjust/CMainFrame.h"

#include "platform/ui/CGdiObject.h"

namespace {

const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

}  // namespace

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // A 1920 by 1080 screen gives a 960 by 540 window at 480, 270.
    cs.x = width / 4;
    cs.y = height / 4;
    cs.cx = width / 2;
    cs.cy = height / 2;
    return CFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1)
        return -1;
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 4))
        return -1;
    CenterWindow();
    return 0;
}
