#pragma once
// The script's target in real windows: a script played with the Qt display acts on its widgets as
// a user does (mouse clicks, key presses and typing posted to the widgets as Qt input events, the
// window's close box, a combo box's list opened and an item chosen by keys, menus clicked open)
// and reads back what the widgets show. Runs on a thread of its own (not the Qt thread and not a
// program thread): every look at the widgets is a call run on the Qt thread through the display's
// queue, so it sees everything the program changed before it.
//
// When to act is the model's to say, as with the scripted display: an action waits until its
// window's thread waits for input, and lets the program settle afterwards. Which widget is which
// control comes from the display's mirror of the windows.
#include "platform/ui/ProgramThread.h"
#include "platform/ui_scripted/ScriptTarget.h"

namespace plat {

class QtDisplay;

class QtScriptTarget final : public scripted::ScriptTarget {
public:
    // `display` and `program` must outlive this target; `program` has been started.
    QtScriptTarget(QtDisplay& display, const ProgramThread& program, DWORD stepLimitMs);

    DWORD DefaultTimeout() const override { return m_timeout; }
    void SetDefaultTimeout(DWORD ms) override { m_timeout = ms; }
    bool Ended() const override;
    int ExitCode() const override;

    scripted::Result WaitWindow(const scripted::WindowMatch& window, DWORD timeoutMs) override;
    scripted::Result WaitGone(const scripted::WindowMatch& window, DWORD timeoutMs) override;
    scripted::Result WaitBox(const std::string& containing, DWORD timeoutMs) override;
    scripted::Result WaitIdle(DWORD timeoutMs) override;
    scripted::Result WaitExit(DWORD timeoutMs) override;
    scripted::Result WaitFileDialog(DWORD timeoutMs) override;
    scripted::Result WaitBitmap(const scripted::ControlPath& path, UINT bitmap, DWORD timeoutMs) override;

    scripted::Result Click(int controlId) override;
    scripted::Result Type(int controlId, const CString& text) override;
    scripted::Result Select(int controlId, int index) override;
    scripted::Result Check(int controlId, int state) override;
    scripted::Result Spin(int controlId, int step) override;
    scripted::Result Focus(int controlId) override;
    scripted::Result Key(UINT virtualKey, UINT modifiers, int controlId) override;
    scripted::Result Wizard(WizardButton button) override;
    scripted::Result Close() override;
    scripted::Result SystemMenu(UINT commandId) override;
    scripted::Result Menu(UINT commandId) override;

    scripted::Result AnswerBox(int answer) override;
    void AddStandingAnswer(const scripted::StandingAnswer& answer) override;
    scripted::Result AnswerSaveAs(const CString& path) override;
    scripted::Result CancelSaveAs() override;

    scripted::Result ReadControl(int controlId, scripted::ControlReading& out) override;
    scripted::Result ReadControlAt(const scripted::ControlPath& path, scripted::ControlReading& out,
                                   DWORD timeoutMs) override;
    scripted::Result ReadCaption(CString& caption) override;

    void RunUnattended() override;

private:
    DWORD Limit(DWORD timeoutMs) const { return timeoutMs ? timeoutMs : m_timeout; }
    // Polls `ready` on the Qt thread until it holds, the program ends or the limit passes.
    scripted::Result WaitUntil(const std::function<bool(QtDisplay&)>& ready, DWORD timeoutMs,
                               const std::string& what);
    // A look at the widgets on the Qt thread.
    scripted::Result Look(const std::function<void(QtDisplay&)>& look);
    // Input on the Qt thread: `post` posts the events (false with `why` when it cannot); returns
    // once Qt has handled them, then lets the window's thread settle.
    scripted::Result Deliver(const std::function<bool(QtDisplay&, std::string& why)>& post, DWORD thread);
    // Waits until the control is shown and its window's thread waits for input, then checks it
    // can take input; its window id and thread come back.
    scripted::Result PrepareInput(int controlId, WindowId& control, DWORD& thread);
    scripted::Result WaitThread(DWORD thread, DWORD timeoutMs);
    // Clicks a control found by PrepareInput.
    scripted::Result ClickControl(WindowId control, DWORD thread);
    std::string BlockingInfo();

    QtDisplay& m_display;
    const ProgramThread& m_program;
    DWORD m_timeout;
    DWORD m_settle = 1000;
    unsigned long long m_lastBox = 0;
};

}  // namespace plat
