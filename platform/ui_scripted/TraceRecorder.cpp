/*
 * Turns notifications about windows, boxes and file dialogs into trace lines. Window notifications
 * update a table of last known states, and a line is written where a state differs from what the
 * trace already says. Controls changed under a hidden window are queued there by id and written
 * when it shows, with the state they have by then. Boxes and file dialogs are held from opening
 * until they are answered or closed, so each gives one line. One mutex guards all of this: the
 * public methods take it, and the private helpers count on it being held.
 */
#include "platform/ui_scripted/TraceRecorder.h"

#include <algorithm>

#include "platform/ui/WinMessages.h"
#include "platform/ui_scripted/BoxStyle.h"
#include "platform/ui_scripted/TraceWriter.h"

namespace plat::scripted {
namespace {

// Texts of other kinds are still stored, but apart from a wizard's buttons no child window's text
// reaches the trace.
bool TracesText(WindowKind kind) {
    return kind == WindowKind::Static || kind == WindowKind::Edit;
}

bool TracesBitmap(WindowKind kind) {
    return kind == WindowKind::BitmapButton;
}

// The name the trace gives a wizard's button, by its control id; null for any other id.
const char* WizardButtonName(int controlId) {
    switch (controlId) {
    case static_cast<int>(ID_WIZBACK):
        return "back";
    case static_cast<int>(ID_WIZNEXT):
        return "next";
    case static_cast<int>(ID_WIZFINISH):
        return "finish";
    case IDCANCEL:
        return "cancel";
    default:
        return nullptr;
    }
}

// Builds the line without its braces or its answer: the caller appends the "answer" member, and
// the trace writer adds the braces.
std::string BoxMembers(const MessageBoxRequest& box) {
    return "\"event\":\"box\",\"text\":" + TraceWriter::Quote(box.text) +
           ",\"caption\":" + TraceWriter::Quote(box.caption) + ",\"buttons\":\"" + BoxButtonsName(box.style) +
           "\",\"icon\":\"" + BoxIconName(box.style) +
           "\",\"systemModal\":" + ((box.style & MB_SYSTEMMODAL) ? "true" : "false");
}

std::string FileMembers(const FileDialogRequest& file) {
    return std::string("\"event\":\"") + (file.open ? "open" : "save-as") +
           "\",\"name\":" + TraceWriter::Quote(file.fileName);
}

}  // namespace

// Taking the lock means that, once this returns, no event is still being written to the former
// trace.
void TraceRecorder::SetTrace(TraceWriter* trace) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trace = trace;
}

// Call with m_mutex held; it guards m_trace here and keeps the lines in the order of the events.
void TraceRecorder::Write(const std::string& members) {
    if (m_trace)
        m_trace->Write(members);
}

TraceRecorder::Tracked* TraceRecorder::FindLocked(WindowId id) {
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : &it->second;
}

WindowId TraceRecorder::TopLevelOfLocked(WindowId id) const {
    // The parent chain is short; the bound only guards against a broken one.
    for (int depth = 0; depth < 64; ++depth) {
        auto it = m_windows.find(id);
        // An ancestor that is not in the table ends the walk with 0, and the callers then write
        // nothing for the control.
        if (it == m_windows.end())
            return 0;
        if (!it->second.parent)
            return id;
        id = it->second.parent;
    }
    return 0;
}

void TraceRecorder::TraceWindowLocked(WindowId id, const Tracked& w, const char* event) {
    std::string members =
        std::string("\"event\":\"") + event + "\",\"caption\":" + TraceWriter::Quote(w.text) +
        ",\"template\":" + std::to_string(w.templateId) + ",\"window\":" + std::to_string(id);
    // Compares contents, since comparing the two char pointers would not be reliable. "hidden" and
    // "closed" lines carry no kind.
    if (std::string(event) == "window")
        members += std::string(",\"kind\":\"") + WindowKindName(w.kind) + "\"";
    Write(members);
}

// Writes a control's text if its top-level window is shown, else queues the control. It is called
// both when a text changes and from the flush, so w.text must be up to date before the call.
void TraceRecorder::TraceTextLocked(WindowId control, Tracked& w) {
    WindowId top = TopLevelOfLocked(control);
    Tracked* topWindow = top ? FindLocked(top) : nullptr;
    if (!topWindow)
        return;
    if (!topWindow->shown) {
        // Traced once the window shows, as the text it has then.
        auto& pending = topWindow->pendingTexts;
        // Several changes while hidden queue the control once, at the place of its first change.
        if (std::find(pending.begin(), pending.end(), control) == pending.end())
            pending.push_back(control);
        return;
    }
    // Compared with the last text written, not the last one set: a control traced as "Pass" that
    // goes to "Fail" and back while its window is hidden gives no event.
    if (w.text == w.tracedText)
        return;
    w.tracedText = w.text;
    Write("\"event\":\"text\",\"window\":" + TraceWriter::Quote(topWindow->text) +
          ",\"id\":" + std::to_string(w.controlId) + ",\"text\":" + TraceWriter::Quote(w.text));
}

// The id alone is not enough, as ordinary dialogs can have an IDCANCEL button too; the direct
// parent must be a property sheet in wizard mode.
bool TraceRecorder::IsWizardButtonLocked(const Tracked& w) {
    if (w.kind != WindowKind::PushButton || !WizardButtonName(w.controlId))
        return false;
    const Tracked* sheet = FindLocked(w.parent);
    return sheet && sheet->kind == WindowKind::PropertySheet && sheet->wizard;
}

// A wizard button's text, enabled state and own visibility, traced as they change (and once when
// its sheet first shows), so that a page's button rules can be read from the trace.
void TraceRecorder::TraceButtonLocked(WindowId control, Tracked& w) {
    Tracked* sheet = FindLocked(w.parent);
    if (!sheet)
        return;
    if (!sheet->shown) {
        // Buttons share the queue of the texts, so both come out in the order they first changed;
        // the flush tells them apart again.
        auto& pending = sheet->pendingTexts;
        if (std::find(pending.begin(), pending.end(), control) == pending.end())
            pending.push_back(control);
        return;
    }
    const std::string state = w.text.str() + (w.enabled ? "\1" : "\0") + (w.visible ? "\1" : "\0");
    if (w.tracedButton == state)
        return;
    w.tracedButton = state;
    Write("\"event\":\"button\",\"window\":" + TraceWriter::Quote(sheet->text) + ",\"button\":\"" +
          WizardButtonName(w.controlId) + "\",\"text\":" + TraceWriter::Quote(w.text) + ",\"enabled\":" +
          (w.enabled ? "true" : "false") + ",\"visible\":" + (w.visible ? "true" : "false"));
}

// The caller sets `shown` first, or the trace calls below would only queue the controls again.
void TraceRecorder::FlushTextsLocked(Tracked& top) {
    std::vector<WindowId> pending;
    // The list is emptied before the loop, so nothing called from the loop can change the vector
    // being walked.
    pending.swap(top.pendingTexts);
    for (WindowId control : pending) {
        Tracked* w = FindLocked(control);
        // The control was destroyed while it waited; destroying a window does not remove its id
        // from these queues.
        if (!w)
            continue;
        if (IsWizardButtonLocked(*w))
            TraceButtonLocked(control, *w);
        else
            TraceTextLocked(control, *w);
    }
}

// Goes up two levels: the control's parent is the row, and its position among the grandparent's
// children is the number. A lamp in the third child window of a panel gives 2.
int TraceRecorder::RowOfLocked(const Tracked& control) {
    Tracked* holder = control.parent ? FindLocked(control.parent) : nullptr;
    Tracked* above = holder && holder->parent ? FindLocked(holder->parent) : nullptr;
    if (!above)
        return -1;
    const auto it = std::find(above->children.begin(), above->children.end(), control.parent);
    return it == above->children.end() ? -1 : static_cast<int>(it - above->children.begin());
}

void TraceRecorder::TraceBitmapLocked(WindowId control, Tracked& w) {
    // Bitmap 0 is never traced and does not change tracedBitmap, so going from 7 to 0 and back to
    // 7 writes 7 once.
    if (w.bitmap == 0 || w.bitmap == w.tracedBitmap)
        return;
    WindowId top = TopLevelOfLocked(control);
    Tracked* topWindow = top ? FindLocked(top) : nullptr;
    if (!topWindow)
        return;
    if (!topWindow->shown) {
        auto& pending = topWindow->pendingBitmaps;
        if (std::find(pending.begin(), pending.end(), control) == pending.end())
            pending.push_back(control);
        return;
    }
    w.tracedBitmap = w.bitmap;
    // Worked out at the time of writing, so a bitmap that was held back gets the row its holder
    // has when the window shows.
    const int row = RowOfLocked(w);
    Write("\"event\":\"bitmap\",\"window\":" + TraceWriter::Quote(topWindow->text) +
          (row >= 0 ? ",\"row\":" + std::to_string(row) : std::string()) +
          ",\"id\":" + std::to_string(w.controlId) + ",\"bitmap\":" + std::to_string(w.bitmap));
}

void TraceRecorder::FlushBitmapsLocked(Tracked& top) {
    std::vector<WindowId> pending;
    pending.swap(top.pendingBitmaps);
    for (WindowId control : pending) {
        if (Tracked* w = FindLocked(control))
            TraceBitmapLocked(control, *w);
    }
}

void TraceRecorder::WindowCreated(const WindowState& state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // References into a std::map stay valid when other entries are added or erased, so `w` can be
    // kept across the calls below.
    Tracked& w = m_windows[state.id];
    // Clears whatever an earlier window with the same id left behind.
    w = Tracked{};
    w.parent = state.parent;
    w.kind = state.kind;
    w.templateId = state.templateId;
    w.controlId = state.controlId;
    w.text = state.text;
    // The text a control is created with counts as known: it gives no "text" event until it
    // changes.
    w.tracedText = state.text;
    if (state.parent) {
        if (Tracked* parent = FindLocked(state.parent))
            parent->children.push_back(state.id);
    }
    if (TracesBitmap(state.kind)) {
        w.bitmap = LastBitmapId(state.paint);
        TraceBitmapLocked(state.id, w);
    }
    w.enabled = state.enabled;
    w.visible = state.visible;
    w.wizard = state.wizardMode;
    // A top-level window created hidden writes nothing here; its first "window" event comes from
    // WindowChanged.
    if (!state.parent && state.visible) {
        w.shown = w.everShown = true;
        TraceWindowLocked(state.id, w, "window");
    }
    // Comes last because the check and the line need the kind, id, parent and flags stored above.
    if (state.parent && IsWizardButtonLocked(w))
        TraceButtonLocked(state.id, w);
}

void TraceRecorder::WindowChanged(const WindowState& state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Tracked* found = FindLocked(state.id);
    if (!found) {
        // First notice of this window: its present text is taken as known, as for a created one,
        // so only later changes are traced.
        m_windows[state.id].tracedText = state.text;
        found = FindLocked(state.id);
    }
    Tracked& w = *found;
    w.parent = state.parent;
    w.kind = state.kind;
    w.templateId = state.templateId;
    w.controlId = state.controlId;
    w.enabled = state.enabled;
    w.visible = state.visible;
    w.wizard = state.wizardMode;
    if (state.parent) {
        w.text = state.text;
        if (TracesText(state.kind))
            TraceTextLocked(state.id, w);
        if (TracesBitmap(state.kind)) {
            w.bitmap = LastBitmapId(state.paint);
            TraceBitmapLocked(state.id, w);
        } else if (IsWizardButtonLocked(w))
            TraceButtonLocked(state.id, w);
        return;
    }
    // Must be worked out before w.text is overwritten on the next line.
    const bool captionChanged = w.text != state.text;
    w.text = state.text;
    // A shown window renamed from "A" to "B" gives a second "window" event; other changes to a
    // shown window give none.
    if (state.visible && (!w.shown || captionChanged)) {
        w.shown = w.everShown = true;
        // The window's own line goes first, so that the held-back lines follow the event that
        // introduces it.
        TraceWindowLocked(state.id, w, "window");
        FlushTextsLocked(w);
        FlushBitmapsLocked(w);
    } else if (!state.visible && w.shown) {
        w.shown = false;
        TraceWindowLocked(state.id, w, "hidden");
    }
}

void TraceRecorder::WindowDestroyed(WindowId id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_windows.find(id);
    if (it == m_windows.end())
        return;
    // everShown outlasts hiding, so a window hidden before it is destroyed gives "hidden" and then
    // "closed", while one that never showed gives neither.
    if (!it->second.parent && it->second.everShown)
        TraceWindowLocked(id, it->second, "closed");
    // The remaining children keep their order, and those after the removed one move down a row:
    // with child 0 gone, child 1 becomes row 0.
    if (Tracked* parent = it->second.parent ? FindLocked(it->second.parent) : nullptr)
        parent->children.erase(std::remove(parent->children.begin(), parent->children.end(), id),
                               parent->children.end());
    m_windows.erase(it);
}

// Nothing is written yet. The line needs the answer, so boxes appear in the trace in the order
// they end, not the order they open.
void TraceRecorder::BoxShown(const MessageBoxRequest& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boxes[request.id] = request;
}

void TraceRecorder::BoxAnswered(unsigned long long id, int answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_boxes.find(id);
    if (it == m_boxes.end())
        return;
    Write(BoxMembers(it->second) + ",\"answer\":\"" + AnswerName(answer) + "\"");
    // Erasing the request makes a later BoxClosed for the same id do nothing, so an answered box
    // does not get a second line with null.
    m_boxes.erase(it);
}

void TraceRecorder::BoxClosed(unsigned long long id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_boxes.find(id);
    if (it == m_boxes.end())
        return;
    Write(BoxMembers(it->second) + ",\"answer\":null");
    m_boxes.erase(it);
}

void TraceRecorder::FileDialogShown(const FileDialogRequest& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[request.id] = request;
}

void TraceRecorder::FileDialogAnswered(unsigned long long id, bool ok, const CString& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(id);
    if (it == m_files.end())
        return;
    // When `ok` is false the path is ignored, and the line is the same as for a dialog closed
    // unanswered.
    Write(FileMembers(it->second) + ",\"answer\":" + (ok ? TraceWriter::Quote(path) : std::string("null")));
    m_files.erase(it);
}

void TraceRecorder::FileDialogClosed(unsigned long long id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(id);
    if (it == m_files.end())
        return;
    Write(FileMembers(it->second) + ",\"answer\":null");
    m_files.erase(it);
}

void TraceRecorder::CloseOpenRequests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Requests are numbered as they open: the maps are oldest first.
    for (const auto& [id, box] : m_boxes)
        Write(BoxMembers(box) + ",\"answer\":null");
    for (const auto& [id, file] : m_files)
        Write(FileMembers(file) + ",\"answer\":null");
    // With the maps empty, an answer or close that still arrives for one of these requests writes
    // nothing.
    m_boxes.clear();
    m_files.clear();
}

void TraceRecorder::Beep() {
    std::lock_guard<std::mutex> lock(m_mutex);
    Write("\"event\":\"beep\"");
}

}  // namespace plat::scripted
