/*
 * Keeps the open message boxes and file dialogs in lists, passes window, box, dialog and beep
 * events to the recorder, and wakes threads blocked in WaitFor. A request enters its list when
 * shown and leaves it when answered or closed. Boxes are answered by a caller, by a standing
 * answer or, with automatic answering on, by their default. One mutex guards the lists and flags;
 * it is released before an answer is delivered.
 */
#include "platform/ui_scripted/ScriptedDisplay.h"

#include <chrono>
#include <thread>

#include "platform/os/MessageBoxHook.h"
#include "platform/ui/Input.h"
#include "platform/ui_scripted/TraceWriter.h"

namespace plat::scripted {

CString BoxInfo::Buttons() const {
    return BoxButtonsName(style);
}

CString BoxInfo::Icon() const {
    return BoxIconName(style);
}

bool BoxInfo::SystemModal() const {
    return (style & MB_SYSTEMMODAL) != 0;
}

int BoxInfo::DefaultAnswer() const {
    return DefaultMessageBoxAnswer(style);
}

bool BoxInfo::Offers(int answer) const {
    return BoxOffers(style, answer);
}

ScriptedDisplay::ScriptedDisplay(DialogUnitMetrics metrics) : m_metrics(metrics) {}

ScriptedDisplay::~ScriptedDisplay() = default;

void ScriptedDisplay::SetTrace(TraceWriter* trace) {
    m_recorder.SetTrace(trace);
}

// Switching on also settles what is already open: boxes get their default, file dialogs a refusal
// with an empty path. Switching off only clears the flag.
void ScriptedDisplay::SetAutoAnswer(bool on) {
    std::vector<BoxInfo> boxes;
    std::vector<FileDialogInfo> files;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_autoAnswer = on;
        if (!on)
            return;
        // Copies are needed because Answer and AnswerFile take the same non-recursive mutex and
        // erase from these lists.
        boxes.assign(m_boxes.begin(), m_boxes.end());
        files.assign(m_files.begin(), m_files.end());
    }
    for (const BoxInfo& box : boxes)
        Answer(box.id, box.DefaultAnswer());
    for (const FileDialogInfo& file : files)
        AnswerFile(file.id, false, CString());
}

// The new answer is stored and the open boxes are checked under one lock, so a box shown meanwhile
// is caught either here or in ShowMessageBox.
void ScriptedDisplay::AddStandingAnswer(const StandingAnswer& answer) {
    std::vector<std::pair<unsigned long long, int>> due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_standing.push_back(answer);
        for (const BoxInfo& box : m_boxes) {
            if (int given = OwnAnswerLocked(box))
                due.emplace_back(box.id, given);
        }
    }
    for (const auto& [id, given] : due)
        Answer(id, given);
}

void ScriptedDisplay::ClearStandingAnswers() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_standing.clear();
}

// The caller must hold m_mutex. Automatic answering goes first, so while it is on the standing
// answers are not consulted. A result of 0 leaves the box open.
int ScriptedDisplay::OwnAnswerLocked(const BoxInfo& box) const {
    if (m_autoAnswer)
        return box.DefaultAnswer();
    return StandingAnswerFor(m_standing, box.text, box.style);
}

DialogUnitMetrics ScriptedDisplay::Metrics() {
    return m_metrics;
}

void ScriptedDisplay::WindowCreated(const WindowState& state) {
    m_recorder.WindowCreated(state);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.notify_all();
}

void ScriptedDisplay::WindowChanged(const WindowState& state, unsigned) {
    m_recorder.WindowChanged(state);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.notify_all();
}

void ScriptedDisplay::WindowDestroyed(WindowId id) {
    m_recorder.WindowDestroyed(id);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.notify_all();
}

void ScriptedDisplay::ShowMessageBox(const MessageBoxRequest& request) {
    BoxInfo box;
    box.id = request.id;
    box.text = request.text;
    box.caption = request.caption;
    box.style = request.style;
    box.thread = request.thread;
    // Recorded before the box is listed: once listed, another thread may answer it, and the
    // recorder would then hear of the answer first.
    m_recorder.BoxShown(request);
    int ownAnswer = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_boxes.push_back(box);
        ownAnswer = OwnAnswerLocked(box);
        m_changed.notify_all();
    }
    if (ownAnswer)
        Answer(box.id, ownAnswer);
}

// A box that Answer has already taken off the list is not found here; its closing is recorded all
// the same.
void ScriptedDisplay::MessageBoxClosed(unsigned long long id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it) {
        if (it->id == id) {
            m_boxes.erase(it);
            break;
        }
    }
    m_recorder.BoxClosed(id);
    m_changed.notify_all();
}

// Taking the box off the list under the lock decides who answers: of two callers with the same id,
// the second finds nothing and gets false without reaching AnswerMessageBox.
bool ScriptedDisplay::Answer(unsigned long long id, int answer) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_boxes.begin();
        while (it != m_boxes.end() && it->id != id)
            ++it;
        if (it == m_boxes.end())
            return false;
        m_boxes.erase(it);
        m_recorder.BoxAnswered(id, answer);
        m_changed.notify_all();
    }
    return AnswerMessageBox(id, answer);
}

void ScriptedDisplay::ShowFileDialog(const FileDialogRequest& request) {
    FileDialogInfo info;
    info.id = request.id;
    info.request = request;
    m_recorder.FileDialogShown(request);
    bool autoAnswer = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files.push_back(info);
        autoAnswer = m_autoAnswer;
        m_changed.notify_all();
    }
    // Standing answers apply to boxes only; a file dialog is refused here just when automatic
    // answering is on.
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
    m_recorder.FileDialogClosed(id);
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
        m_files.erase(it);
        m_recorder.FileDialogAnswered(id, ok, path);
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
    m_recorder.Beep();
}

std::vector<BoxInfo> ScriptedDisplay::OpenBoxes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_boxes.begin(), m_boxes.end()};
}

std::vector<FileDialogInfo> ScriptedDisplay::OpenFileDialogs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_files.begin(), m_files.end()};
}

// The condition runs without m_mutex, so it may call OpenBoxes and the other locking readers. It
// is tested before the clock, so a timeout of 0 still gives one test.
bool ScriptedDisplay::WaitFor(const std::function<bool()>& ready, DWORD timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (ready())
            return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::unique_lock<std::mutex> lock(m_mutex);
        // A change between the test and this wait would wake nobody, so one wait is capped at 10
        // ms. With a 25 ms timeout and no notifications, the tests fall at about 0, 10, 20 and 25
        // ms.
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
