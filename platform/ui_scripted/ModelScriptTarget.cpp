/*
 * Carries out the script steps that need more than a plain call to the driver: choosing between
 * template id and caption, and gathering a control's state into a ControlReading. Both control
 * readers first let the driver wait, then copy a WindowState field by field. A failed wait is
 * returned at once, leaving the reading untouched.
 */
#include "platform/ui_scripted/ModelScriptTarget.h"

namespace plat::scripted {

Result ModelScriptTarget::WaitWindow(const WindowMatch& window, DWORD timeoutMs) {
    // Template id 0 means that the window is matched by caption; script template ids start at 1,
    // so the two cannot be confused.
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
    // The driver's reads do not wait, so this keeps the values from being taken while the owning
    // thread is still working.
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
    out.bitmap = LastBitmapId(s.paint);
    return {};
}

Result ModelScriptTarget::ReadControlAt(const ControlPath& path, ControlReading& out, DWORD timeoutMs) {
    WindowId found = 0;
    if (Result r = m_driver.WaitControlAt(path, found, timeoutMs); !r)
        return r;
    const WindowState s = m_driver.StateOf(found);
    // The window can disappear between the wait and the read; an id of 0 shows that.
    if (!s.id)
        return Result::Fail(path.Describe() + " has gone");
    out.text = s.text;
    out.textWithoutMnemonics = false;
    out.enabled = s.enabled;
    // It and every window it lies in.
    out.visible = true;
    WindowState w = s;
    // One hidden ancestor makes the control count as hidden. The bound of 64 ends the walk even if
    // the parent links form a loop.
    for (int depth = 0; depth < 64 && w.id; ++depth) {
        out.visible = out.visible && w.visible;
        if (!w.parent)
            break;
        w = m_driver.StateOf(w.parent);
    }
    out.check = s.check;
    out.selection = s.selection;
    out.items = s.items;
    out.bitmap = LastBitmapId(s.paint);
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
