#pragma once
// What dialogs and property sheets do alike: the nested modal loop (ModalState.h holds a run's
// state and its end), the owner disabled and the focus handed back around a modal run, and the
// pieces of their keyboard handling that match (Enter, Escape).
#include <functional>

#include "platform/ui/CWnd.h"

namespace plat {

// Whether window is ancestor or lies inside it, without crossing into another top-level window.
bool IsWithin(const CWnd* ancestor, const CWnd* window);

// Key and left-button messages: the ones a dialog's keyboard handling looks at.
bool IsDialogInput(const MSG& msg);

// As a click on button: BN_CLICKED to its parent.
void SendButtonClick(CWnd* button);

// Sends IDCANCEL to window, unless its Cancel button is there and disabled.
void SendCancelUnlessDisabled(CWnd* window);

// Push buttons, plain or owner-drawn.
bool IsPushButton(const CWnd* window);

// Enter aimed at `target` inside `window` (a dialog or a sheet). False when target is an edit
// that takes Enter as text, and nothing is done. Otherwise presses the focused push button
// inside window, else the default button `findDefault` gives, when it takes input; when it gives
// none, `noDefault` runs.
bool PressEnterButton(CWnd& window, CWnd* target, const std::function<CWnd*()>& findDefault,
                      const std::function<void()>& noDefault);

// Runs the nested modal loop for window until endRequested is set or the window is gone. Quit
// ends this loop and is passed on to the enclosing one, with result -1.
void RunModalMessageLoop(const CWnd& window, const bool& endRequested, int& result);

// A modal run's owner: parent's top-level window, else the thread's main window, else the
// active one. Construction disables it and notes the focus; the window taking the focus for
// the run gives it back afterwards with RestoreFocus.
class ModalOwner {
public:
    explicit ModalOwner(CWnd* parent);
    CWnd* Get() const { return m_owner; }
    // Enables the owner again, if it was enabled before, and brings it to the top.
    void Reenable() const;
    // Gives the focus back to the control that had it, unless something has it now.
    void RestoreFocus() const;

private:
    CWnd* m_owner = nullptr;
    bool m_reenable = false;
    HWND m_focusBefore = nullptr;
};

}  // namespace plat
