#pragma once
// The in-process driver of the scripted display, for tests: it installs the display, starts the
// program's entry on its program thread, and acts and reads as a user would. Every wait is
// bounded (the driver's default limit unless one is given) and a failure says what did not
// happen.
//
// An action waits (bounded) until its control is shown and the thread that owns it is idle, then
// acts, then lets the program settle: it waits until that thread is idle again, but no longer than
// the settle time (1 s); a program still busy then (a long measurement) is left working, and the
// next step waits for what it needs. So a progress window's Abort can be pressed while the program
// thread is busy. Reads do not wait: WaitIdle or WaitControlIdle first when needed, or WaitState /
// WaitText for what another thread sets. Controls are named by their control id; the driver looks
// in the top-level windows from front to back (skipping disabled ones for actions), inside pages
// and child dialogs, preferring a visible control. Windows are found by template id or by caption.
//
//     plat::scripted::Driver d;
//     ASSERT_TRUE(d.Start(entry)) ;
//     ASSERT_TRUE(d.WaitWindow("OSTRACAL"));
//     ASSERT_TRUE(d.Click(1002));
//     plat::scripted::BoxInfo box;
//     ASSERT_TRUE(d.WaitBox(&box, "not connected"));
//     ASSERT_TRUE(d.AnswerBox(IDOK));
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Input.h"
#include "platform/ui/ProgramThread.h"
#include "platform/ui_scripted/ControlPath.h"
#include "platform/ui_scripted/Result.h"
#include "platform/ui_scripted/ScriptedDisplay.h"

namespace plat::scripted {

class Driver {
public:
    explicit Driver(DWORD defaultTimeoutMs = 10000, TraceWriter* trace = nullptr);
    // Ends a program still running (quit, then waits up to the default limit) and removes the
    // display.
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    void SetDefaultTimeout(DWORD ms) { m_timeout = ms; }
    void SetSettleTime(DWORD ms) { m_settle = ms; }
    // Waits until the thread that owns `controlId`'s window is idle.
    Result WaitControlIdle(int controlId, DWORD timeoutMs = 0);
    DWORD DefaultTimeout() const { return m_timeout; }
    ScriptedDisplay& Display() { return m_display; }

    // Program. `args` are the arguments after the program's name (argv[0], "program" unless set).
    void SetProgramName(const std::string& name) { m_programName = name; }
    Result Start(ProgramEntry entry, const std::vector<std::string>& args = {});
    Result WaitIdle(DWORD timeoutMs = 0);
    Result WaitExit(int* exitCode = nullptr, DWORD timeoutMs = 0);
    bool Ended() const;
    int ExitCode() const;
    DWORD ProgramThreadId() const;

    // Windows. The found window's id goes to *found when given.
    Result WaitWindow(UINT templateId, WindowId* found = nullptr, DWORD timeoutMs = 0);
    Result WaitWindow(const char* caption, WindowId* found = nullptr, DWORD timeoutMs = 0);
    Result WaitWindowGone(WindowId window, DWORD timeoutMs = 0);
    // Until no shown window has this template (or caption).
    Result WaitGone(UINT templateId, DWORD timeoutMs = 0);
    Result WaitGone(const char* caption, DWORD timeoutMs = 0);
    WindowId FindWindowByTemplate(UINT templateId) const;  // visible top-level or page; 0 if none
    WindowId FindWindowByCaption(const char* caption) const;
    WindowId TopWindow() const;  // the front visible top-level window, 0 if none
    // The front visible top-level window that is not disabled (by a modal dialog or box above it).
    WindowId TopInputWindow() const;
    // A control of the top-level windows (see above); 0 when there is none.
    WindowId FindControl(int controlId, bool forInput = false) const;
    // A control inside `window` (any depth).
    WindowId FindControlIn(WindowId window, int controlId) const;
    // The control a path leads to (its first control as FindControl finds it); 0 when it leads
    // nowhere.
    WindowId FindControlAt(const ControlPath& path) const;
    // Waits until the path leads to a control whose window's thread is idle.
    Result WaitControlAt(const ControlPath& path, WindowId& found, DWORD timeoutMs = 0);
    // Waits until the bitmap button the path leads to shows `bitmap`; a failure names the one
    // it shows.
    Result WaitBitmap(const ControlPath& path, UINT bitmap, DWORD timeoutMs = 0);
    // Waits until `ready` holds for the control's state (the control found as State() finds
    // it). For what another thread sets after a window is shown; `what` names it in a failure.
    Result WaitState(int controlId, const std::function<bool(const WindowState&)>& ready,
                     const std::string& what, DWORD timeoutMs = 0);
    // Waits until the control shows `text`; a failure names the text it shows instead.
    Result WaitText(int controlId, const CString& text, DWORD timeoutMs = 0);

    // Actions on a control id (waiting for idle first, and for idle after). They fail when the
    // control is missing, hidden or disabled, or the window under it cannot take input.
    Result Click(int controlId);
    Result Type(int controlId, const CString& text);
    Result Select(int controlId, int index);
    Result Check(int controlId, int state);
    Result Spin(int controlId, int step);
    Result Focus(int controlId);
    // Key to controlId, or without one (0) to the focused control of the front window that takes
    // input, once that window's thread waits for input (other threads may be busy).
    Result Key(UINT virtualKey, UINT modifiers = 0, int controlId = 0);
    Result Wizard(WizardButton button);
    Result Close(WindowId window = 0);  // the top window when 0
    Result SystemMenu(UINT commandId, WindowId window = 0);
    Result Menu(UINT commandId, WindowId frame = 0);
    // The same actions on a window id.
    Result ClickWindow(WindowId window);

    // Reading. State() fails when the control does not exist.
    Result State(int controlId, WindowState& out) const;
    WindowState StateOf(WindowId window) const;
    CString Text(int controlId) const;
    bool IsEnabled(int controlId) const;
    bool IsVisible(int controlId) const;  // effectively: it and its parents
    int CheckState(int controlId) const;
    std::vector<CString> Items(int controlId) const;
    int Selection(int controlId) const;
    DisplayList Paint(int controlId) const;
    CString Caption(WindowId window) const;

    // Message boxes: waits for an open box (whose text contains `containing` when given).
    Result WaitBox(BoxInfo* box = nullptr, const char* containing = nullptr, DWORD timeoutMs = 0);
    // Answers the box last waited for if still open, else the oldest; fails when the box has no
    // such button.
    Result AnswerBox(int answer);
    // File dialogs.
    Result WaitFileDialog(FileDialogInfo* info = nullptr, DWORD timeoutMs = 0);
    Result AnswerSaveAs(const CString& path);
    Result CancelSaveAs();

private:
    DWORD Limit(DWORD timeoutMs) const { return timeoutMs ? timeoutMs : m_timeout; }
    Result WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs, const std::string& what);
    Result InputTarget(int controlId, WindowId& out) const;
    Result Act(WindowId target, const std::function<bool()>& post, const std::string& what);
    // Waits until the control is shown and its thread idle, then checks that it takes input.
    Result PrepareInput(int controlId, WindowId& out);
    Result WaitThreadOf(WindowId window, DWORD timeoutMs = 0);
    std::string BlockingInfo() const;
    DWORD m_timeout;
    DWORD m_settle = 1000;
    ScriptedDisplay m_display;
    ProgramThread m_program;
    unsigned long long m_lastBox = 0;
    std::string m_programName = "program";
};

}  // namespace plat::scripted
