#pragma once
// The scripted display: keeps no widgets; it records what the program shows (for the driver
// and the trace) and holds open message boxes and file dialogs until someone answers them.
// With auto-answer on (after a script has ended), boxes get their default answer and file
// dialogs are cancelled as soon as they appear.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/ui/Display.h"

namespace plat::scripted {

class TraceWriter;

struct BoxInfo {
    unsigned long long id = 0;
    CString text;
    CString caption;
    UINT style = 0;
    DWORD thread = 0;
    // "OK", "OKCancel", "YesNo", "YesNoCancel", "RetryCancel", "AbortRetryIgnore"
    CString Buttons() const;
    // "none", "exclamation", "stop", "question", "information"
    CString Icon() const;
    bool SystemModal() const;
    int DefaultAnswer() const;
    // Whether `answer` (IDOK, IDYES, ...) is one of the box's buttons.
    bool Offers(int answer) const;
};

struct FileDialogInfo {
    unsigned long long id = 0;
    FileDialogRequest request;
};

// "OK" -> IDOK and back; 0 / "" for unknown names and codes.
int AnswerFromName(const std::string& name);
const char* AnswerName(int answer);

// The trace line of a box that went: `answer` names the button that answered it; null when the
// box closed unanswered.
void TraceBox(TraceWriter& trace, const BoxInfo& box, const char* answer);

class ScriptedDisplay : public Display {
public:
    explicit ScriptedDisplay(DialogUnitMetrics metrics = {});
    ~ScriptedDisplay() override;

    // The trace is written as things happen (not owned; null: none).
    void SetTrace(TraceWriter* trace);
    void SetAutoAnswer(bool on);

    DialogUnitMetrics Metrics() override;
    void WindowCreated(const WindowState& state) override;
    void WindowChanged(const WindowState& state, unsigned changed) override;
    void WindowDestroyed(WindowId id) override;
    void ShowMessageBox(const MessageBoxRequest& request) override;
    void MessageBoxClosed(unsigned long long id) override;
    void ShowFileDialog(const FileDialogRequest& request) override;
    void FileDialogClosed(unsigned long long id) override;
    void SetWaitCursor(bool on) override;
    void Beep(UINT type) override;

    // Open boxes, oldest first.
    std::vector<BoxInfo> OpenBoxes() const;
    std::vector<FileDialogInfo> OpenFileDialogs() const;
    // Answers box `id`; traces the box with its answer. False when it is not open.
    bool Answer(unsigned long long id, int answer);
    bool AnswerFile(unsigned long long id, bool ok, const CString& path);
    // Waits until `ready` holds for the open boxes (checked on every change); false on time-out.
    bool WaitFor(const std::function<bool()>& ready, DWORD timeoutMs);

    bool WaitCursorOn() const;
    int BeepCount() const;

private:
    // What the trace needs to know of each window.
    struct Tracked {
        WindowId id = 0;
        WindowId parent = 0;
        WindowKind kind = WindowKind::Window;
        UINT templateId = 0;
        int controlId = 0;
        CString caption;
        CString text;
        bool announced = false;
    };
    std::string TopCaptionLocked(WindowId id) const;
    void TraceWindowLocked(const Tracked& w);
    DialogUnitMetrics m_metrics;
    std::map<WindowId, Tracked> m_windows;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<BoxInfo> m_boxes;
    std::deque<FileDialogInfo> m_files;
    TraceWriter* m_trace = nullptr;
    bool m_autoAnswer = false;
    bool m_waitCursor = false;
    int m_beeps = 0;
};

}  // namespace plat::scripted
