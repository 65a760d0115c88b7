/*
 * Runs a window's nested modal loop and hands back the result that End recorded.
 */
#include "platform/ui/ModalState.h"

#include "platform/ui/CWnd.h"
#include "platform/ui/DialogSupport_p.h"

namespace plat {

int ModalState::RunLoop(const CWnd& window) {
    m_inLoop = true;
    RunModalMessageLoop(window, m_endRequested, m_result);
    m_inLoop = false;
    return m_result;
}

void ModalState::End(CWnd& window, int result) {
    // Stored before the wake-up message, so the woken loop finds the end already requested.
    m_result = result;
    m_endRequested = true;
    if (m_inLoop)
        window.PostMessage(WM_NULL);
    else if (window.GetSafeHwnd())
        window.ShowWindow(SW_HIDE);
}

}  // namespace plat
