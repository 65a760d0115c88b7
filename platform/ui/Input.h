#pragma once
// The user's input, as a display (or a test driver) gives it back. Each function posts to the
// thread that owns the window and returns at once; false when the window does not exist.
// The owning thread applies the input as a user's: input to a hidden or disabled window (or a
// window under a modal dialog or box) is ignored, a text beyond the edit's limit is cut, an
// auto check box toggles, a radio button checks itself and clears its group, and the parent
// gets the notification (BN_CLICKED, EN_CHANGE, LBN_SELCHANGE, CBN_SELCHANGE, UDN_DELTAPOS, ...).
#include "platform/ui/UiTypes.h"
#include "platform/ui/WinMessages.h"
#include "platform/ui/WizardButton.h"
#include "platform/os/CString.h"

namespace plat {

// A mouse click (press and release) on a button, check box, radio button, static or window.
bool PostClick(WindowId window);
// The user replaced the edit's whole text with `text` (as after select-all and typing).
bool PostTextInput(WindowId edit, const CString& text);
// The user chose item `index` of a list box or drop-list combo box.
bool PostSelectInput(WindowId listOrCombo, int index);
// The user pressed a spin arrow: step +1 for up (or right), -1 for down (or left).
bool PostSpinInput(WindowId spin, int step);
// The user moved the focus to the window (a click into an edit, Tab).
bool PostFocusInput(WindowId window);
// A key went down and up with the focus on `window` (or the focused control within it when it
// is a top-level window). modifiers: plat::KeyModShift | KeyModControl | KeyModAlt.
bool PostKeyInput(WindowId window, UINT virtualKey, UINT modifiers = 0);
// The close box (the system menu's Close) of a top-level window.
bool PostCloseInput(WindowId topLevel);
// An item of the system menu (including the appended ones).
bool PostSystemMenuInput(WindowId topLevel, UINT commandId);
// An item of a frame's menu bar.
bool PostMenuInput(WindowId frame, UINT commandId);
// A wizard button of a property sheet (the same as clicking the button).
bool PostWizardButtonInput(WindowId sheet, WizardButton button);
// A scroll bar action (SB_LINEDOWN, SB_THUMBPOSITION with pos, ...); bar SB_VERT or SB_HORZ.
bool PostScrollInput(WindowId window, int bar, UINT code, int pos = 0);

// Answers of asynchronous requests (see Display.h). False when the request is no longer open.
bool AnswerMessageBox(unsigned long long requestId, int answer);
// ok false: Cancel. path: the chosen file; the default extension is added when it has none.
bool AnswerFileDialog(unsigned long long requestId, bool ok, const CString& path);

}  // namespace plat
