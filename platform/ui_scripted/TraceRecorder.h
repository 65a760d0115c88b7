#pragma once
// What the trace records of a run, whichever display shows it (see TraceWriter.h for the lines):
//   - a top-level window's "window" event when it is shown (first or again) and when its caption
//     changes while shown; "hidden" when it is hidden; "closed" when a window that was shown goes;
//   - "text" events of statics and edits. A window's texts follow its "window" event: what a
//     control shows while its window is hidden is traced once the window shows, as the text it
//     then has (intermediate texts nobody saw are left out);
//   - "bitmap" events of bitmap buttons (the activity monitor's lamps) when the bitmap they show
//     changes, held back while their window is hidden as texts are; with the button's row (the
//     index of the child window holding it among its parent's children) when that window is
//     itself a child;
//   - "button" events of a wizard's Back, Next, Finish and Cancel buttons: their text, enabled
//     state and own visibility once the sheet shows, then whenever one of them changes (the same
//     rule for a hidden sheet as for texts);
//   - boxes and file dialogs with their answers (null when they closed unanswered), beeps.
// Thread-safe; it never takes the framework's model lock, so displays may call it from inside
// their notifications (which come under that lock) and from their own threads.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/Display.h"

namespace plat::scripted {

class TraceWriter;

class TraceRecorder {
public:
    // Null: nothing is written (the recorder still follows the windows).
    void SetTrace(TraceWriter* trace);

    void WindowCreated(const WindowState& state);
    void WindowChanged(const WindowState& state);
    void WindowDestroyed(WindowId id);

    void BoxShown(const MessageBoxRequest& request);
    // The box was answered; traced with its answer at once.
    void BoxAnswered(unsigned long long id, int answer);
    // The box is over; traced with a null answer when it was not answered.
    void BoxClosed(unsigned long long id);

    void FileDialogShown(const FileDialogRequest& request);
    void FileDialogAnswered(unsigned long long id, bool ok, const CString& path);
    void FileDialogClosed(unsigned long long id);
    // The process ends now: the boxes and file dialogs still open are traced with a null answer,
    // oldest first.
    void CloseOpenRequests();

    void Beep();

private:
    struct Tracked {
        WindowId parent = 0;
        WindowKind kind = WindowKind::Window;
        UINT templateId = 0;
        int controlId = 0;
        CString text;        // the caption of a top-level window, else the control's text
        CString tracedText;  // controls: the text the trace knows
        bool enabled = true;
        bool visible = false;      // its own flag
        bool wizard = false;       // a sheet in wizard mode
        std::string tracedButton;  // wizard buttons: the state the trace knows (text, flags)
        bool shown = false;        // top-level: the trace says it is shown
        bool everShown = false;
        std::vector<WindowId> pendingTexts;    // top-level: controls changed while it was hidden
        UINT bitmap = 0;                       // bitmap buttons: the bitmap shown
        UINT tracedBitmap = 0;                 // and the one the trace knows
        std::vector<WindowId> pendingBitmaps;  // top-level: bitmaps changed while it was hidden
        std::vector<WindowId> children;        // in the order they were made
    };

    void Write(const std::string& members);
    void TraceWindowLocked(WindowId id, const Tracked& w, const char* event);
    void TraceTextLocked(WindowId control, Tracked& w);
    void FlushTextsLocked(Tracked& top);
    void TraceBitmapLocked(WindowId control, Tracked& w);
    void FlushBitmapsLocked(Tracked& top);
    // The index of the window holding `control` among its parent's children; -1 when that window
    // is top-level.
    int RowOfLocked(const Tracked& control);
    bool IsWizardButtonLocked(const Tracked& w);
    void TraceButtonLocked(WindowId control, Tracked& w);
    WindowId TopLevelOfLocked(WindowId id) const;
    Tracked* FindLocked(WindowId id);

    std::mutex m_mutex;
    TraceWriter* m_trace = nullptr;
    std::map<WindowId, Tracked> m_windows;
    std::map<unsigned long long, MessageBoxRequest> m_boxes;
    std::map<unsigned long long, FileDialogRequest> m_files;
};

}  // namespace plat::scripted
