/*
 * Calls are recorded before they are passed on, so an event is in the trace before the wrapped
 * display can react to it. The recorder gets less than the display: the `changed` mask and the
 * beep type go to the display alone. Metrics and wait cursor calls are forwarded straight from the
 * header and are not recorded here.
 */
#include "platform/ui_scripted/TracingDisplay.h"

namespace plat::scripted {

void TracingDisplay::WindowCreated(const WindowState& state) {
    m_recorder.WindowCreated(state);
    m_shown.WindowCreated(state);
}

void TracingDisplay::WindowChanged(const WindowState& state, unsigned changed) {
    m_recorder.WindowChanged(state);
    m_shown.WindowChanged(state, changed);
}

void TracingDisplay::WindowDestroyed(WindowId id) {
    m_recorder.WindowDestroyed(id);
    m_shown.WindowDestroyed(id);
}

void TracingDisplay::ShowMessageBox(const MessageBoxRequest& request) {
    // Recorded first: the wrapped display may answer at once.
    m_recorder.BoxShown(request);
    m_shown.ShowMessageBox(request);
}

void TracingDisplay::MessageBoxClosed(unsigned long long id) {
    m_recorder.BoxClosed(id);
    m_shown.MessageBoxClosed(id);
}

void TracingDisplay::ShowFileDialog(const FileDialogRequest& request) {
    m_recorder.FileDialogShown(request);
    m_shown.ShowFileDialog(request);
}

void TracingDisplay::FileDialogClosed(unsigned long long id) {
    m_recorder.FileDialogClosed(id);
    m_shown.FileDialogClosed(id);
}

void TracingDisplay::Beep(UINT type) {
    m_recorder.Beep();
    m_shown.Beep(type);
}

}  // namespace plat::scripted
