#pragma once
// Message boxes, beeps and the wait cursor. Boxes work from any thread and before any window
// exists: the asking thread runs a nested loop (MSGF_MESSAGEBOX filter; its timers keep firing)
// with its top-level windows disabled until the display answers. Without a display the box
// gets its default answer. Results: IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7, ...
#include "platform/os/CString.h"
#include "platform/ui/UiTypes.h"

// The application's box: the caption is the application's title.
int AfxMessageBox(const char* text, UINT type = 0 /* MB_OK */, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = 0, UINT helpId = 0);

namespace plat {

// The framework's handler behind plat::ShowMessageBox (installed by SetDisplay).
int FrameworkMessageBox(const char* text, const char* caption, UINT style);
// Tells the display to beep (MB_OK or an MB_ICON* value).
BOOL MessageBeep(UINT type);
// The process-wide wait cursor count: on while above 0.
void BeginWaitCursor();
void EndWaitCursor();
// Clears the count (after a box, as the framework does).
void RestoreWaitCursor();
bool IsWaitCursorOn();

}  // namespace plat

// Shows the wait cursor for its lifetime.
class CWaitCursor {
public:
    CWaitCursor() { plat::BeginWaitCursor(); }
    ~CWaitCursor() { plat::EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() {}
};
