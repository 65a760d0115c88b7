#pragma once
// The state of a modal run that dialogs and property sheets share: whether the nested loop
// runs, whether an end was asked for, and the result the run ends with.
class CWnd;

namespace plat {

class ModalState {
public:
    // A new modal run: no end asked for, and -1 (what quit leaves) as the result.
    void Begin() {
        m_endRequested = false;
        m_result = -1;
    }
    // A modeless window starts without an end asked for.
    void ClearEnd() { m_endRequested = false; }

    // Runs the nested loop for `window` until End, quit, or the window is gone; the result.
    int RunLoop(const CWnd& window);
    // Asks the run to end with `result`: wakes the loop (the end may come from outside a
    // message: a hook, a box's loop), or, outside the loop, hides the window.
    void End(CWnd& window, int result);

    bool InLoop() const { return m_inLoop; }
    bool EndRequested() const { return m_endRequested; }
    int Result() const { return m_result; }

private:
    bool m_inLoop = false;
    bool m_endRequested = false;
    int m_result = -1;
};

}  // namespace plat
