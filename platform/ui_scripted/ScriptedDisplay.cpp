#include "platform/ui_scripted/ScriptedDisplay.h"

#include <chrono>
#include <thread>

#include "platform/os/MessageBoxHook.h"
#include "platform/ui/Input.h"
#include "platform/ui_scripted/TraceWriter.h"

namespace plat::scripted {
namespace {

struct AnswerNameEntry {
    const char* name;
    int code;
};
const AnswerNameEntry kAnswers[] = {{"OK", IDOK},       {"Cancel", IDCANCEL}, {"Abort", IDABORT},
                                    {"Retry", IDRETRY}, {"Ignore", IDIGNORE}, {"Yes", IDYES},
                                    {"No", IDNO}};

std::string Number(unsigned long long n) {
    return std::to_string(n);
}

}  // namespace

int AnswerFromName(const std::string& name) {
    for (const AnswerNameEntry& a : kAnswers)
        if (CString(name.c_str()).CompareNoCase(a.name) == 0)
            return a.code;
    return 0;
}

void TraceBox(TraceWriter& trace, const BoxInfo& box, const char* answer) {
    trace.Write("\"event\":\"box\",\"text\":" + TraceWriter::Quote(box.text) + ",\"caption\":" +
                TraceWriter::Quote(box.caption) + ",\"buttons\":\"" + box.Buttons().str() + "\",\"icon\":\"" +
                box.Icon().str() + "\",\"systemModal\":" + (box.SystemModal() ? "true" : "false") +
                ",\"answer\":" + (answer ? "\"" + std::string(answer) + "\"" : std::string("null")));
}

const char* AnswerName(int answer) {
    for (const AnswerNameEntry& a : kAnswers)
        if (a.code == answer)
            return a.name;
    return "";
}

CString BoxInfo::Buttons() const {
    static const char* const names[] = {"OK",          "OKCancel", "AbortRetryIgnore",
                                        "YesNoCancel", "YesNo",    "RetryCancel"};
    UINT type = style & MB_TYPEMASK;
    return type <= MB_RETRYCANCEL ? names[type] : "OK";
}

CString BoxInfo::Icon() const {
    switch (style & MB_ICONMASK) {
    case MB_ICONSTOP:
        return "stop";
    case MB_ICONQUESTION:
        return "question";
    case MB_ICONEXCLAMATION:
        return "exclamation";
    case MB_ICONINFORMATION:
        return "information";
    default:
        return "none";
    }
}

bool BoxInfo::SystemModal() const {
    return (style & MB_SYSTEMMODAL) != 0;
}

int BoxInfo::DefaultAnswer() const {
    return DefaultMessageBoxAnswer(style);
}

bool BoxInfo::Offers(int answer) const {
    static const int offered[][3] = {
        {IDOK, 0, 0},     {IDOK, IDCANCEL, 0},   {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0}};
    UINT type = style & MB_TYPEMASK;
    if (type > MB_RETRYCANCEL)
        type = MB_OK;
    for (int code : offered[type])
        if (code && code == answer)
            return true;
    return false;
}

ScriptedDisplay::ScriptedDisplay(DialogUnitMetrics metrics) : m_metrics(metrics) {}

ScriptedDisplay::~ScriptedDisplay() = default;

void ScriptedDisplay::SetTrace(TraceWriter* trace) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trace = trace;
}

void ScriptedDisplay::SetAutoAnswer(bool on) {
    std::vector<BoxInfo> boxes;
    std::vector<FileDialogInfo> files;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_autoAnswer = on;
        if (!on)
            return;
        boxes.assign(m_boxes.begin(), m_boxes.end());
        files.assign(m_files.begin(), m_files.end());
    }
    for (const BoxInfo& box : boxes)
        Answer(box.id, box.DefaultAnswer());
    for (const FileDialogInfo& file : files)
        AnswerFile(file.id, false, CString());
}

DialogUnitMetrics ScriptedDisplay::Metrics() {
    return m_metrics;
}

std::string ScriptedDisplay::TopCaptionLocked(WindowId id) const {
    for (int depth = 0; depth < 64; ++depth) {
        auto it = m_windows.find(id);
        if (it == m_windows.end())
            return "";
        if (!it->second.parent)
            return it->second.caption.str();
        id = it->second.parent;
    }
    return "";
}

void ScriptedDisplay::TraceWindowLocked(const Tracked& w) {
    if (!m_trace)
        return;
    m_trace->Write("\"event\":\"window\",\"caption\":" + TraceWriter::Quote(w.caption) +
                   ",\"template\":" + Number(w.templateId) + ",\"window\":" + Number(w.id) + ",\"kind\":\"" +
                   WindowKindName(w.kind) + "\"");
}

void ScriptedDisplay::WindowCreated(const WindowState& state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Tracked& w = m_windows[state.id];
    w.id = state.id;
    w.parent = state.parent;
    w.kind = state.kind;
    w.templateId = state.templateId;
    w.controlId = state.controlId;
    w.caption = state.text;
    w.text = state.text;
    if (!state.parent && state.visible) {
        w.announced = true;
        TraceWindowLocked(w);
    }
    m_changed.notify_all();
}

void ScriptedDisplay::WindowChanged(const WindowState& state, unsigned changed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Tracked& w = m_windows[state.id];
    w.id = state.id;
    w.parent = state.parent;
    w.kind = state.kind;
    w.templateId = state.templateId;
    w.controlId = state.controlId;
    if (!state.parent) {
        bool captionChanged = w.caption != state.text;
        w.caption = state.text;
        if (state.visible && (!w.announced || captionChanged)) {
            w.announced = true;
            TraceWindowLocked(w);
        }
    } else if ((changed & ChangeText) && w.text != state.text &&
               (state.kind == WindowKind::Static || state.kind == WindowKind::Edit)) {
        if (m_trace)
            m_trace->Write(
                "\"event\":\"text\",\"window\":" + TraceWriter::Quote(TopCaptionLocked(state.id).c_str()) +
                ",\"id\":" + std::to_string(state.controlId) + ",\"text\":" + TraceWriter::Quote(state.text));
    }
    w.text = state.text;
    m_changed.notify_all();
}

void ScriptedDisplay::WindowDestroyed(WindowId id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_windows.find(id);
    if (it == m_windows.end())
        return;
    if (!it->second.parent && it->second.announced && m_trace)
        m_trace->Write("\"event\":\"closed\",\"caption\":" + TraceWriter::Quote(it->second.caption) +
                       ",\"template\":" + Number(it->second.templateId) + ",\"window\":" + Number(id));
    m_windows.erase(it);
    m_changed.notify_all();
}

void ScriptedDisplay::ShowMessageBox(const MessageBoxRequest& request) {
    BoxInfo box;
    box.id = request.id;
    box.text = request.text;
    box.caption = request.caption;
    box.style = request.style;
    box.thread = request.thread;
    bool autoAnswer = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_boxes.push_back(box);
        autoAnswer = m_autoAnswer;
        m_changed.notify_all();
    }
    if (autoAnswer)
        Answer(box.id, box.DefaultAnswer());
}

void ScriptedDisplay::MessageBoxClosed(unsigned long long id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it) {
        if (it->id != id)
            continue;
        if (m_trace)
            TraceBox(*m_trace, *it, nullptr);
        m_boxes.erase(it);
        break;
    }
    m_changed.notify_all();
}

bool ScriptedDisplay::Answer(unsigned long long id, int answer) {
    BoxInfo box;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_boxes.begin();
        while (it != m_boxes.end() && it->id != id)
            ++it;
        if (it == m_boxes.end())
            return false;
        box = *it;
        m_boxes.erase(it);
        if (m_trace)
            TraceBox(*m_trace, box, AnswerName(answer));
        m_changed.notify_all();
    }
    return AnswerMessageBox(id, answer);
}

void ScriptedDisplay::ShowFileDialog(const FileDialogRequest& request) {
    FileDialogInfo info;
    info.id = request.id;
    info.request = request;
    bool autoAnswer = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files.push_back(info);
        autoAnswer = m_autoAnswer;
        m_changed.notify_all();
    }
    if (autoAnswer)
        AnswerFile(info.id, false, CString());
}

void ScriptedDisplay::FileDialogClosed(unsigned long long id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        if (it->id == id) {
            m_files.erase(it);
            break;
        }
    }
    m_changed.notify_all();
}

bool ScriptedDisplay::AnswerFile(unsigned long long id, bool ok, const CString& path) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_files.begin();
        while (it != m_files.end() && it->id != id)
            ++it;
        if (it == m_files.end())
            return false;
        if (m_trace)
            m_trace->Write(std::string("\"event\":\"") + (it->request.open ? "open" : "save-as") +
                           "\",\"name\":" + TraceWriter::Quote(it->request.fileName) +
                           ",\"answer\":" + (ok ? TraceWriter::Quote(path) : std::string("null")));
        m_files.erase(it);
        m_changed.notify_all();
    }
    return AnswerFileDialog(id, ok, path);
}

void ScriptedDisplay::SetWaitCursor(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waitCursor = on;
}

void ScriptedDisplay::Beep(UINT) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_beeps;
    if (m_trace)
        m_trace->Write("\"event\":\"beep\"");
}

std::vector<BoxInfo> ScriptedDisplay::OpenBoxes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_boxes.begin(), m_boxes.end()};
}

std::vector<FileDialogInfo> ScriptedDisplay::OpenFileDialogs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_files.begin(), m_files.end()};
}

bool ScriptedDisplay::WaitFor(const std::function<bool()>& ready, DWORD timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (ready())
            return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                                     deadline - now, std::chrono::milliseconds(10)));
    }
}

bool ScriptedDisplay::WaitCursorOn() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waitCursor;
}

int ScriptedDisplay::BeepCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_beeps;
}

}  // namespace plat::scripted
