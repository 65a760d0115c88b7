#pragma once
// The scripted display: keeps no widgets; it records what the program shows (for the driver
// and the trace) and holds open message boxes and file dialogs until someone answers them.
// A standing answer (a script's "on box") answers the boxes it fits as soon as they open. With
// auto-answer on (after a script has ended), boxes get their default answer and file dialogs are
// cancelled as soon as they appear.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/ui/Display.h"
#include "platform/ui_scripted/BoxStyle.h"
#include "platform/ui_scripted/TraceRecorder.h"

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

class ScriptedDisplay : public Display {
public:
    explicit ScriptedDisplay(DialogUnitMetrics metrics = {});
    ~ScriptedDisplay() override;

    // The trace is written as things happen (not owned; null: none).
    void SetTrace(TraceWriter* trace);
    TraceRecorder& Recorder() { return m_recorder; }
    void SetAutoAnswer(bool on);
    // From now on (and for the boxes open now) boxes it fits get its answer; traced as answers.
    void AddStandingAnswer(const StandingAnswer& answer);
    void ClearStandingAnswers();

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
    // The request of a box whose answer `answer` is given by the display itself (auto-answer or
    // a standing answer), 0 when it is left to the driver.
    int OwnAnswerLocked(const BoxInfo& box) const;

    DialogUnitMetrics m_metrics;
    TraceRecorder m_recorder;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<BoxInfo> m_boxes;
    std::deque<FileDialogInfo> m_files;
    std::vector<StandingAnswer> m_standing;
    bool m_autoAnswer = false;
    bool m_waitCursor = false;
    int m_beeps = 0;
};

}  // namespace plat::scripted
