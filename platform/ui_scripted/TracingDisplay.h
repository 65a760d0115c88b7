#pragma once
// A display that traces what another display shows: every call goes on to the display it wraps
// (which draws the windows and takes the user's answers) and to a TraceRecorder. Answers given in
// the wrapped display's own windows reach the recorder through that display (BoxAnswered,
// FileDialogAnswered).
#include "platform/ui/Display.h"
#include "platform/ui_scripted/TraceRecorder.h"

namespace plat::scripted {

class TracingDisplay final : public Display {
public:
    // Neither is owned; both must outlive this display.
    TracingDisplay(Display& shown, TraceRecorder& recorder) : m_shown(shown), m_recorder(recorder) {}

    DialogUnitMetrics Metrics() override { return m_shown.Metrics(); }
    void WindowCreated(const WindowState& state) override;
    void WindowChanged(const WindowState& state, unsigned changed) override;
    void WindowDestroyed(WindowId id) override;
    void ShowMessageBox(const MessageBoxRequest& request) override;
    void MessageBoxClosed(unsigned long long id) override;
    void ShowFileDialog(const FileDialogRequest& request) override;
    void FileDialogClosed(unsigned long long id) override;
    void SetWaitCursor(bool on) override { m_shown.SetWaitCursor(on); }
    void Beep(UINT type) override;

private:
    Display& m_shown;
    TraceRecorder& m_recorder;
};

}  // namespace plat::scripted
