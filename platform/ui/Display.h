#pragma once
// The display: what shows the framework's windows and gives the user's input back.
//
// The framework keeps every window as a model object owned by one thread (the thread that
// created it; the program thread for the programs' dialogs, the progress thread for the
// progress dialog). A display implements this interface and is installed once, with
// plat::SetDisplay, before the program's entry runs.
//
// Threading
// - The framework calls a display from whichever thread changes a window: the owning thread,
//   and also other threads for the few properties the system sets across threads (the
//   progress dialog's message, bar and button). Calls for one window arrive in the order of the
//   changes. Calls are made while the framework's model lock is held: a display must copy what
//   it needs and return at once (queue the work to its own thread). It must never block, wait
//   for its own thread or for a user, and never change a window from inside a call; reading
//   (plat::SnapshotWindow) and the Post and Answer functions of platform/ui/Input.h are allowed.
// - The program thread blocks for long times (instrument I/O). A display keeps drawing from
//   the snapshots it was given and must never depend on the program thread to make progress.
// - Input goes back only through platform/ui/Input.h: those functions post to the owning
//   thread's queue and return at once; the owning thread applies the input when it next pumps
//   (so input made while it is busy waits, as users expect).
//
// Model state overwrites widget state
// - A display's widgets never act on input themselves. A click, a typed text, a chosen item is
//   forwarded; the model decides (a disabled control ignores it, a text limit truncates it, a
//   handler may refuse a change) and the resulting state arrives as WindowChanged. The display
//   then shows exactly the state it was given, replacing whatever its widget did meanwhile.
//
// Geometry
// - WindowState carries both the template rectangle in dialog units (dluRect) and the pixel
//   rectangle the framework computed with this display's Metrics(). A display may place widgets
//   by either; Metrics() is called on the program thread and must return at once (compute the
//   dialog font's base units when the display starts).
//
// Boxes and file dialogs are asynchronous: ShowMessageBox / ShowFileDialog only announce the
// request; the display answers later with plat::AnswerMessageBox / plat::AnswerFileDialog from
// any thread. Meanwhile the asking thread runs a nested loop (its timers keep firing) with its
// top-level windows disabled. MessageBoxClosed / FileDialogClosed tell the display the request
// is over (answered, or abandoned because its thread quit).
#include <vector>

#include "platform/ui/WindowState.h"

namespace plat {

struct DialogUnitMetrics {
    int baseUnitX = 6;   // pixels per 4 horizontal dialog units
    int baseUnitY = 13;  // pixels per 8 vertical dialog units
    int screenWidth = 1280;
    int screenHeight = 1024;
    int iconSize = 32;
};

struct MessageBoxRequest {
    unsigned long long id = 0;
    CString text;
    CString caption;
    UINT style = 0;      // MB_* buttons | icon | default button | MB_SYSTEMMODAL ...
    DWORD thread = 0;    // the asking thread
    WindowId owner = 0;  // the top-level window it belongs to, 0 when none
};

struct FileDialogRequest {
    unsigned long long id = 0;
    bool open = false;  // false: Save As
    CString title;
    CString defaultExtension;  // without the dot; appended to a name without extension
    CString fileName;          // initial name
    CString filter;            // "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"
    CString initialDirectory;
    DWORD flags = 0;
    DWORD thread = 0;
    WindowId owner = 0;
};

class Display {
public:
    virtual ~Display() = default;

    virtual DialogUnitMetrics Metrics() = 0;

    // A window was created (children after their parent); the state is complete.
    virtual void WindowCreated(const WindowState& state) = 0;
    // Some of `changed` (ChangeBits) changed; the state is complete.
    virtual void WindowChanged(const WindowState& state, unsigned changed) = 0;
    // The window is gone (its children went before it).
    virtual void WindowDestroyed(WindowId id) = 0;

    virtual void ShowMessageBox(const MessageBoxRequest& request) = 0;
    virtual void MessageBoxClosed(unsigned long long id) = 0;
    virtual void ShowFileDialog(const FileDialogRequest& request) = 0;
    virtual void FileDialogClosed(unsigned long long id) = 0;

    // The process's wait cursor (an hourglass over every window) goes on or off.
    virtual void SetWaitCursor(bool on) = 0;
    // MessageBeep: type is MB_OK or an MB_ICON* value.
    virtual void Beep(UINT type) = 0;
};

// Installs the display (null removes it) and, with it, the framework's message-box handler, so
// every plat::ShowMessageBox reaches the display. Call before the program's windows exist.
void SetDisplay(Display* display);
Display* CurrentDisplay();

// The metrics in use: the display's, or the defaults above without a display.
DialogUnitMetrics CurrentMetrics();

// Copies of the model, safe from any thread. False when the window does not exist.
bool SnapshotWindow(WindowId id, WindowState& out);
std::vector<WindowState> SnapshotAllWindows();  // parents before their children
// Top-level windows, front to back.
std::vector<WindowId> TopLevelWindows();
std::vector<WindowId> ChildWindows(WindowId parent);  // in creation (tab) order

}  // namespace plat
