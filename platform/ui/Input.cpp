/*
 * Turns user actions into messages posted to the window's own queue, so nothing here touches a
 * window directly. The public functions pack their arguments into wParam, lParam or a payload and
 * go through Post, or through PostPair where an action has a press and a release. Where the target
 * must first be found, it is looked up in snapshots of the model. A true result means the message
 * was queued, not that the window acted on it.
 */
#include "platform/ui/Input.h"

#include "platform/ui/Display.h"
#include "platform/ui/Message.h"

namespace plat {
namespace {

bool Post(WindowId window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
          std::shared_ptr<const MessagePayload> payload = nullptr) {
    return PostMessage(ToHwnd(window), message, wParam, lParam, std::move(payload)) != FALSE;
}

// Searches depth first and returns the window itself when it has the focus; 0 means that neither
// it nor a descendant has it.
WindowId FocusedWithin(WindowId window) {
    WindowState state;
    if (!SnapshotWindow(window, state))
        return 0;
    if (state.focused)
        return window;
    for (WindowId child : ChildWindows(window))
        if (WindowId found = FocusedWithin(child))
            return found;
    return 0;
}

// Looks at direct children only; if two share an id, the first created wins.
WindowId ChildWithId(WindowId parent, int controlId) {
    for (WindowId child : ChildWindows(parent)) {
        WindowState state;
        if (SnapshotWindow(child, state) && state.controlId == controlId)
            return child;
    }
    return 0;
}

// An input is delivered once its first half is queued: the press alone may end the window (a
// button that closes its dialog), and then its release has nobody to reach.
bool PostPair(WindowId window, UINT down, UINT up, WPARAM wParam = 0, LPARAM lParam = 0) {
    if (!Post(window, down, wParam, lParam))
        return false;
    Post(window, up, wParam, lParam);
    return true;
}

}  // namespace

bool PostClick(WindowId window) {
    return PostPair(window, WM_LBUTTONDOWN, WM_LBUTTONUP);
}

bool PostTextInput(WindowId edit, const CString& text) {
    // The text travels in a shared payload because wParam and lParam hold only numbers.
    auto payload = std::make_shared<MessagePayload>();
    payload->text = text;
    return Post(edit, WM_PLAT_TEXTINPUT, 0, 0, std::move(payload));
}

bool PostSelectInput(WindowId listOrCombo, int index) {
    return Post(listOrCombo, WM_PLAT_SELECTINPUT, static_cast<WPARAM>(index));
}

bool PostSpinInput(WindowId spin, int step) {
    return Post(spin, WM_PLAT_SPININPUT, static_cast<WPARAM>(static_cast<intptr_t>(step)));
}

bool PostFocusInput(WindowId window) {
    return Post(window, WM_PLAT_FOCUSINPUT);
}

bool PostKeyInput(WindowId window, UINT virtualKey, UINT modifiers) {
    WindowState state;
    if (!SnapshotWindow(window, state))
        return false;
    WindowId target = window;
    // Only a top-level window passes the key on to its focused descendant; without one it gets the
    // key itself.
    if (!state.parent)
        if (WindowId focused = FocusedWithin(window))
            target = focused;
    // The low word is a repeat count of 1 and the modifiers sit in bits 16 to 18: modifiers 2
    // gives 0x20001.
    LPARAM flags = static_cast<LPARAM>(1 | ((modifiers & 0x7) << 16));
    return PostPair(target, WM_KEYDOWN, WM_KEYUP, virtualKey, flags);
}

bool PostCloseInput(WindowId topLevel) {
    return Post(topLevel, WM_SYSCOMMAND, SC_CLOSE);
}

bool PostSystemMenuInput(WindowId topLevel, UINT commandId) {
    return Post(topLevel, WM_SYSCOMMAND, commandId);
}

bool PostMenuInput(WindowId frame, UINT commandId) {
    return Post(frame, WM_PLAT_MENUINPUT, commandId);
}

bool PostWizardButtonInput(WindowId sheet, WizardButton button) {
    // Indexed by the value of WizardButton, so the order here must match that enum.
    static const int ids[] = {static_cast<int>(ID_WIZBACK), static_cast<int>(ID_WIZNEXT),
                              static_cast<int>(ID_WIZFINISH), IDCANCEL};
    WindowId target = ChildWithId(sheet, ids[static_cast<int>(button)]);
    return target && PostClick(target);
}

// Any bar other than SB_HORZ scrolls vertically.
bool PostScrollInput(WindowId window, int bar, UINT code, int pos) {
    return Post(window, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                MAKEWPARAM(code, static_cast<unsigned>(pos)), 0);
}

}  // namespace plat
