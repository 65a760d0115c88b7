#include "platform/ui_scripted/ModelScriptTarget.h"

namespace plat::scripted {

Result ModelScriptTarget::WaitWindow(const WindowMatch& window, DWORD timeoutMs) {
    if (window.templateId)
        return m_driver.WaitWindow(window.templateId, nullptr, timeoutMs);
    return m_driver.WaitWindow(window.caption.c_str(), nullptr, timeoutMs);
}

Result ModelScriptTarget::WaitGone(const WindowMatch& window, DWORD timeoutMs) {
    if (window.templateId)
        return m_driver.WaitGone(window.templateId, timeoutMs);
    return m_driver.WaitGone(window.caption.c_str(), timeoutMs);
}

Result ModelScriptTarget::WaitBox(const std::string& containing, DWORD timeoutMs) {
    return m_driver.WaitBox(nullptr, containing.empty() ? nullptr : containing.c_str(), timeoutMs);
}

Result ModelScriptTarget::ReadControl(int controlId, ControlReading& out) {
    if (Result r = m_driver.WaitControlIdle(controlId); !r)
        return r;
    WindowState s;
    if (Result r = m_driver.State(controlId, s); !r)
        return r;
    out.text = s.text;
    out.textWithoutMnemonics = false;
    out.enabled = s.enabled;
    out.visible = m_driver.IsVisible(controlId);
    out.check = s.check;
    out.selection = s.selection;
    out.items = s.items;
    return {};
}

Result ModelScriptTarget::ReadCaption(CString& caption) {
    if (Result r = m_driver.WaitIdle(); !r)
        return r;
    WindowId top = m_driver.TopWindow();
    caption = top ? m_driver.Caption(top) : CString();
    return {};
}

void ModelScriptTarget::RunUnattended() {
    m_driver.Display().ClearStandingAnswers();
    m_driver.Display().SetAutoAnswer(true);
}

}  // namespace plat::scripted
