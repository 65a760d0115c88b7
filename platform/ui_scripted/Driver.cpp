/*
 * Plays the user of a program under test: it finds windows and controls, waits for them, posts
 * input, answers boxes and words the reason when something fails. Conditions are awaited through
 * WaitUntil, which also notices the end of the program. Input to a control goes through
 * PrepareInput, then any check of the control's kind, then Act, which posts it and gives the
 * window's thread time to settle. WaitBox and AnswerBox share m_lastBox, so a script can wait for
 * a box and then answer that same one. The driver's own display is the registered one from
 * construction to destruction.
 */
#include "platform/ui_scripted/Driver.h"

#include <algorithm>

#include "platform/ui/Display.h"
#include "platform/ui/ModelLock.h"

namespace plat::scripted {
namespace {

std::string Describe(int controlId) {
    return "control " + std::to_string(controlId);
}

bool Snapshot(WindowId id, WindowState& out) {
    return id && SnapshotWindow(id, out);
}

// A window counts as visible when it and all its parents are. The walk ends after 64 levels, and a
// window that vanishes on the way, or an id of 0, gives false.
bool EffectivelyVisible(WindowId id) {
    WindowState s;
    for (int depth = 0; depth < 64 && Snapshot(id, s); ++depth) {
        if (!s.visible)
            return false;
        if (!s.parent)
            return true;
        id = s.parent;
    }
    return false;
}

// Disabled itself or under a disabled parent; names the window that is disabled.
bool EffectivelyEnabled(WindowId id, std::string* disabledWindow) {
    WindowState s;
    for (int depth = 0; depth < 64 && Snapshot(id, s); ++depth) {
        if (!s.enabled) {
            // The text names the window that blocks the input, which may be a parent rather than
            // the control asked about; a window without a parent is named by its caption.
            if (disabledWindow)
                *disabledWindow = s.parent ? Describe(s.controlId) : "window \"" + s.text.str() + "\"";
            return false;
        }
        if (!s.parent)
            return true;
        id = s.parent;
    }
    return false;
}

// Searches depth first, so a match deep inside an early child wins over a later sibling. Hidden
// children are searched too, but with `visibleOnly` nothing below them can match, since
// EffectivelyVisible looks at the parents.
WindowId FindIn(WindowId window, int controlId, bool visibleOnly) {
    for (WindowId child : ChildWindows(window)) {
        WindowState s;
        // The window may have been destroyed since the list of children was taken.
        if (!Snapshot(child, s))
            continue;
        if (s.controlId == controlId && (!visibleOnly || EffectivelyVisible(child)))
            return child;
        if (WindowId found = FindIn(child, controlId, visibleOnly))
            return found;
    }
    return 0;
}

// An input is posted in parts (key down and up, button down and up) and the owning thread may
// act on the first part before the next is posted: Escape's key-down ends a dialog, which then
// destroys its windows, and the key-up would find its window gone. The model lock keeps every
// window alive until the whole input is queued; posting under it is allowed (a display posts
// from inside its notifications, which come under it).
bool PostWhileTheWindowLives(const std::function<bool()>& post) {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    return post();
}

}  // namespace

Driver::Driver(DWORD defaultTimeoutMs, TraceWriter* trace) : m_timeout(defaultTimeoutMs) {
    // The display gets its trace before it is registered, so it is already traced when the program
    // first reaches it.
    m_display.SetTrace(trace);
    SetDisplay(&m_display);
}

Driver::~Driver() {
    if (m_program.Started() && !m_program.HasEnded()) {
        // Nobody is left to answer boxes at this point, so automatic answers are switched on
        // before the quit is posted; a box still open could otherwise hold up the end.
        m_display.SetAutoAnswer(true);
        m_program.PostQuit(0);
        m_program.WaitForEnd(m_timeout);
    }
    // The display stays registered while the program is shutting down and still needs it, and is
    // taken out before m_display is destroyed with the driver.
    SetDisplay(nullptr);
    m_display.SetTrace(nullptr);
}

Result Driver::Start(ProgramEntry entry, const std::vector<std::string>& args) {
    // The program name takes the place of argv[0], as a C main expects. The pointers are collected
    // after the list is complete, because growing it would move the strings.
    std::vector<std::string> all{m_programName};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    // The closing null pointer is part of the argv convention and is not counted in argc: two
    // arguments give an argc of 3 and four pointers.
    argv.push_back(nullptr);
    if (!m_program.Start(std::move(entry), static_cast<int>(all.size()), argv.data()))
        return Result::Fail("the program was started already");
    return {};
}

bool Driver::Ended() const {
    return m_program.HasEnded();
}
int Driver::ExitCode() const {
    return m_program.ExitCode();
}
DWORD Driver::ProgramThreadId() const {
    return m_program.ThreadId();
}

// Supplies the tail of failure messages: what could be holding the program up. It lists the open
// boxes, then the top window, then the exit code or the current UI activity, for instance: the top
// window is "Setup"; the program has ended with exit code 0.
std::string Driver::BlockingInfo() const {
    std::string info;
    for (const BoxInfo& box : m_display.OpenBoxes())
        info += "a message box is open: \"" + box.text.str() + "\"; ";
    if (WindowId top = TopWindow())
        info += "the top window is \"" + Caption(top).str() + "\"; ";
    else
        info += "no window is shown; ";
    if (m_program.HasEnded())
        info += "the program has ended with exit code " + std::to_string(m_program.ExitCode());
    else
        info += DescribeUiActivity();
    return info;
}

// Waits until `ready` holds, the program ends or the time runs out. `ready` may run many times, so
// it has to be cheap and repeatable; several callers use it to store the window they found. `what`
// completes the messages "no ... within" and "while waiting for ...".
Result Driver::WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs, const std::string& what) {
    DWORD limit = Limit(timeoutMs);
    bool ended = false;
    bool ok = m_display.WaitFor(
        [&] {
            // The condition is asked before the end of the program, so one that is already met
            // succeeds even after the program has ended.
            if (ready())
                return true;
            // A program that has not been started does not count as ended, so the wait then runs
            // to its limit.
            ended = m_program.Started() && m_program.HasEnded();
            return ended;
        },
        limit);
    if (ok && !ended)
        return {};
    // The program may have met the condition in its last moments, after `ready` was asked and
    // before the end was noticed, so it is asked once more.
    if (ended && ready())
        return {};
    if (ended)
        return Result::Fail("the program ended (exit code " + std::to_string(m_program.ExitCode()) +
                            ") while waiting for " + what);
    return Result::Fail("no " + what + " within " + std::to_string(limit) + " ms; " + BlockingInfo());
}

Result Driver::WaitIdle(DWORD timeoutMs) {
    DWORD limit = Limit(timeoutMs);
    if (WaitForUiIdle(limit))
        return {};
    return Result::Fail("the program did not become idle within " + std::to_string(limit) + " ms; " +
                        BlockingInfo());
}

Result Driver::WaitExit(int* exitCode, DWORD timeoutMs) {
    DWORD limit = Limit(timeoutMs);
    if (!m_program.WaitForEnd(limit))
        return Result::Fail("the program did not end within " + std::to_string(limit) + " ms; " +
                            BlockingInfo());
    if (exitCode)
        *exitCode = m_program.ExitCode();
    return {};
}

WindowId Driver::FindWindowByTemplate(UINT templateId) const {
    // Looks through all windows, not just the top-level ones, so a child window made from the
    // template is found as well, provided its parents are visible.
    for (const WindowState& s : SnapshotAllWindows())
        if (s.templateId == templateId && EffectivelyVisible(s.id))
            return s.id;
    return 0;
}

WindowId Driver::FindWindowByCaption(const char* caption) const {
    for (WindowId id : TopLevelWindows()) {
        WindowState s;
        // Either form of the caption will do: the text as the program set it, or the text as it is
        // displayed.
        if (Snapshot(id, s) && s.visible && (s.text == caption || DisplayTextOf(s.text) == caption))
            return id;
    }
    return 0;
}

WindowId Driver::TopWindow() const {
    for (WindowId id : TopLevelWindows()) {
        WindowState s;
        if (Snapshot(id, s) && s.visible)
            return id;
    }
    return 0;
}

// Unlike TopWindow, this passes over disabled windows, such as the owner of a modal dialog.
WindowId Driver::TopInputWindow() const {
    for (WindowId id : TopLevelWindows()) {
        WindowState s;
        if (Snapshot(id, s) && s.visible && s.enabled)
            return id;
    }
    return 0;
}

Result Driver::WaitWindow(UINT templateId, WindowId* found, DWORD timeoutMs) {
    WindowId id = 0;
    // The condition stores the id it finds, so `id` is the matching window once the wait has
    // succeeded.
    Result r = WaitUntil([&] { return (id = FindWindowByTemplate(templateId)) != 0; }, timeoutMs,
                         "window with template " + std::to_string(templateId));
    if (!r)
        return r;
    if (found)
        *found = id;
    // A window can be visible while its thread is still setting it up, so the thread must become
    // idle too. This second wait gets the time limit afresh: with 500 ms the call may take up to
    // about 1000 ms.
    return WaitThreadOf(id, timeoutMs);
}

Result Driver::WaitWindow(const char* caption, WindowId* found, DWORD timeoutMs) {
    WindowId id = 0;
    Result r = WaitUntil([&] { return (id = FindWindowByCaption(caption)) != 0; }, timeoutMs,
                         std::string("window \"") + caption + "\"");
    if (!r)
        return r;
    if (found)
        *found = id;
    return WaitThreadOf(id, timeoutMs);
}

Result Driver::WaitWindowGone(WindowId window, DWORD timeoutMs) {
    // Hiding the window, or one of its parents, is enough; it need not be destroyed.
    return WaitUntil([&] { return !EffectivelyVisible(window); }, timeoutMs,
                     "end of window " + std::to_string(window));
}

Result Driver::WaitGone(UINT templateId, DWORD timeoutMs) {
    // A program that has ended shows no window.
    return WaitUntil([&] { return m_program.HasEnded() || FindWindowByTemplate(templateId) == 0; }, timeoutMs,
                     "end of the window with template " + std::to_string(templateId));
}

Result Driver::WaitGone(const char* caption, DWORD timeoutMs) {
    return WaitUntil([&] { return m_program.HasEnded() || FindWindowByCaption(caption) == 0; }, timeoutMs,
                     std::string("end of the window \"") + caption + "\"");
}

// Control ids may repeat within a window, for example on pages of which one is shown, so a visible
// match is preferred and a hidden one is the fallback.
WindowId Driver::FindControlIn(WindowId window, int controlId) const {
    if (WindowId visible = FindIn(window, controlId, true))
        return visible;
    return FindIn(window, controlId, false);
}

// Follows the path from the outside in. For 1072/0/1096 it finds control 1072 in any visible
// top-level window, takes its child 0 and searches below that child for 1096. A missing control or
// an index past the last child gives 0.
WindowId Driver::FindControlAt(const ControlPath& path) const {
    WindowId at = FindControl(path.controlId, false);
    for (const auto& [index, id] : path.steps) {
        if (!at)
            return 0;
        const std::vector<WindowId> children = ChildWindows(at);
        // Parse lets no negative index through, but `steps` is public and can be filled without
        // it.
        if (index < 0 || static_cast<size_t>(index) >= children.size())
            return 0;
        at = FindControlIn(children[static_cast<size_t>(index)], id);
    }
    return at;
}

Result Driver::WaitControlAt(const ControlPath& path, WindowId& found, DWORD timeoutMs) {
    return WaitUntil(
        [&] {
            // The path is resolved anew at every check, so a control that is destroyed and made
            // again during the wait is still found.
            found = FindControlAt(path);
            return found && IsThreadIdle(StateOf(found).thread);
        },
        timeoutMs, path.Describe() + " with its window's thread idle");
}

Result Driver::WaitBitmap(const ControlPath& path, UINT bitmap, DWORD timeoutMs) {
    WindowId found = 0;
    Result r = WaitUntil(
        [&] {
            found = FindControlAt(path);
            if (!found)
                return false;
            const WindowState s = StateOf(found);
            return IsThreadIdle(s.thread) && LastBitmapId(s.paint) == bitmap;
        },
        timeoutMs, path.Describe() + " showing bitmap " + std::to_string(bitmap));
    // When the control was found at the last check, the message also tells which bitmap it shows
    // instead; without a control the plain reason stands.
    if (r || !found)
        return r;
    return Result::Fail(r.error() + " (it shows bitmap " +
                        std::to_string(LastBitmapId(StateOf(found).paint)) + ")");
}

// Searches the visible top-level windows twice: first for a visible control in any of them, then
// for a hidden one. A visible control in a window further back therefore wins over a hidden one in
// front. With `forInput`, disabled top-level windows are left out of both rounds.
WindowId Driver::FindControl(int controlId, bool forInput) const {
    std::vector<WindowId> tops;
    for (WindowId id : TopLevelWindows())
        if (EffectivelyVisible(id))
            tops.push_back(id);
    for (WindowId top : tops) {
        if (forInput && !EffectivelyEnabled(top, nullptr))
            continue;
        if (WindowId found = FindIn(top, controlId, true))
            return found;
    }
    for (WindowId top : tops) {
        if (forInput && !EffectivelyEnabled(top, nullptr))
            continue;
        if (WindowId found = FindIn(top, controlId, false))
            return found;
    }
    return 0;
}

// Looks the control up by its id at every check, so `ready` sees a fresh snapshot and a control
// that does not exist yet is simply waited for.
Result Driver::WaitState(int controlId, const std::function<bool(const WindowState&)>& ready,
                         const std::string& what, DWORD timeoutMs) {
    return WaitUntil(
        [&] {
            WindowState s;
            return State(controlId, s) && ready(s);
        },
        timeoutMs, Describe(controlId) + " with " + what);
}

Result Driver::WaitText(int controlId, const CString& text, DWORD timeoutMs) {
    Result r = WaitState(
        controlId, [&](const WindowState& s) { return s.text == text; }, "the text \"" + text.str() + "\"",
        timeoutMs);
    if (r)
        return r;
    // Adds the text now shown to the reason, as that usually explains the mismatch; if the control
    // is gone, the first reason is kept.
    WindowState s;
    if (!State(controlId, s))
        return r;
    return Result::Fail(r.error() + " (it shows \"" + s.text.str() + "\")");
}

// Decides without waiting whether the control can take input, and words the reason if not. Callers
// that can wait go through PrepareInput first.
Result Driver::InputTarget(int controlId, WindowId& out) const {
    out = FindControl(controlId, true);
    if (!out) {
        // A second search that includes disabled windows tells a control behind a modal dialog or
        // box from one that does not exist.
        if (FindControl(controlId, false)) {
            std::string boxes;
            for (const BoxInfo& box : m_display.OpenBoxes())
                boxes += " (a message box is open: \"" + box.text.str() + "\")";
            return Result::Fail(Describe(controlId) + " is in a window that cannot take input" + boxes);
        }
        return Result::Fail("no " + Describe(controlId) + " in any window; " + BlockingInfo());
    }
    // FindControl falls back on hidden controls, so finding one does not yet mean that a user
    // could reach it.
    if (!EffectivelyVisible(out))
        return Result::Fail(Describe(controlId) + " is hidden");
    std::string disabled;
    if (!EffectivelyEnabled(out, &disabled))
        return Result::Fail(Describe(controlId) + " cannot take input: " + disabled + " is disabled");
    return {};
}

Result Driver::WaitThreadOf(WindowId window, DWORD timeoutMs) {
    DWORD thread = StateOf(window).thread;
    DWORD limit = Limit(timeoutMs);
    // Without a thread number there is nothing to wait for, and that counts as success.
    if (!thread || WaitForThreadIdle(thread, limit))
        return {};
    return Result::Fail("the window's thread did not become idle within " + std::to_string(limit) + " ms; " +
                        BlockingInfo());
}

// Waits until the control is shown and its thread idle, then leaves the verdict to InputTarget.
// Being disabled is deliberately no part of the condition: a control that is shown but disabled
// ends the wait and is refused at once with the exact reason, instead of using up the time limit.
Result Driver::PrepareInput(int controlId, WindowId& out) {
    WindowId found = 0;
    Result r = WaitUntil(
        [&] {
            found = FindControl(controlId, true);
            // Falls back on a control in a disabled window, so that the wait can end there and
            // InputTarget can name the cause.
            if (!found)
                found = FindControl(controlId, false);
            return found && EffectivelyVisible(found) && IsThreadIdle(StateOf(found).thread);
        },
        0, Describe(controlId) + " shown and ready");
    // Nothing was found in the whole time, so InputTarget looks once more and gives the fuller
    // message with the state of the program.
    if (!r && !found)
        return InputTarget(controlId, out);
    if (!r)
        return r;
    return InputTarget(controlId, out);
}

Result Driver::Act(WindowId target, const std::function<bool()>& post, const std::string& what) {
    // The thread is read before posting, because the input may destroy the window and its state
    // would then be gone.
    DWORD thread = StateOf(target).thread;
    if (!PostWhileTheWindowLives(post))
        return Result::Fail("could not " + what + " (the window has gone)");
    // The outcome of this wait is ignored: input that keeps the thread busy for longer than the
    // settling time still counts as delivered.
    if (thread)
        WaitForThreadIdle(thread, std::min(m_settle, Limit(0)));
    return {};
}

Result Driver::WaitControlIdle(int controlId, DWORD timeoutMs) {
    WindowId found = 0;
    return WaitUntil(
        [&] {
            // A hidden or disabled control satisfies this wait too; it is about the thread, not
            // about taking input.
            found = FindControl(controlId, false);
            return found && IsThreadIdle(StateOf(found).thread);
        },
        timeoutMs, Describe(controlId) + " with its window's thread idle");
}

Result Driver::Click(int controlId) {
    WindowId target = 0;
    if (Result r = PrepareInput(controlId, target); !r)
        return r;
    return Act(
        target, [&] { return PostClick(target); }, "click " + Describe(controlId));
}

// Checks just the thread of the window: a hidden or disabled one is not refused here, as Click
// would do for a control.
Result Driver::ClickWindow(WindowId window) {
    if (Result r = WaitThreadOf(window); !r)
        return r;
    return Act(
        window, [&] { return PostClick(window); }, "click window " + std::to_string(window));
}

Result Driver::Type(int controlId, const CString& text) {
    WindowId target = 0;
    if (Result r = PrepareInput(controlId, target); !r)
        return r;
    WindowState s = StateOf(target);
    if (s.kind != WindowKind::Edit)
        return Result::Fail(Describe(controlId) + " is a " + WindowKindName(s.kind) + ", not an edit");
    // A user could not type here either, so this fails instead of posting text to the edit.
    if (s.style & ES_READONLY)
        return Result::Fail(Describe(controlId) + " is read-only");
    return Act(
        target, [&] { return PostTextInput(target, text); }, "type into " + Describe(controlId));
}

Result Driver::Select(int controlId, int index) {
    WindowId target = 0;
    if (Result r = PrepareInput(controlId, target); !r)
        return r;
    WindowState s = StateOf(target);
    if (s.kind != WindowKind::ListBox && s.kind != WindowKind::ComboBox)
        return Result::Fail(Describe(controlId) + " is a " + WindowKindName(s.kind) + ", not a list");
    // Indexes count from 0: a list of 3 items takes 0 to 2, and an empty list refuses every index.
    if (index < 0 || index >= static_cast<int>(s.items.size()))
        return Result::Fail(Describe(controlId) + " has " + std::to_string(s.items.size()) +
                            " items, no item " + std::to_string(index));
    return Act(
        target, [&] { return PostSelectInput(target, index); }, "select in " + Describe(controlId));
}

Result Driver::Check(int controlId, int state) {
    WindowId target = 0;
    if (Result r = PrepareInput(controlId, target); !r)
        return r;
    WindowState s = StateOf(target);
    if (s.kind != WindowKind::CheckBox && s.kind != WindowKind::RadioButton)
        return Result::Fail(Describe(controlId) + " is a " + WindowKindName(s.kind) + ", not a check box");
    // Clicking a box that is already in the wanted state could change it away from that state, so
    // nothing is posted.
    if (s.check == state)
        return {};
    if (Result r = Act(
            target, [&] { return PostClick(target); }, "check " + Describe(controlId));
        !r)
        return r;
    // One click is sent and the state read back, so a program that ignores or undoes the click
    // makes the step fail.
    int now = StateOf(target).check;
    if (now != state)
        return Result::Fail(Describe(controlId) + " stays at " + std::to_string(now) + " when clicked");
    return {};
}

Result Driver::Spin(int controlId, int step) {
    WindowId target = 0;
    if (Result r = PrepareInput(controlId, target); !r)
        return r;
    if (StateOf(target).kind != WindowKind::Spin)
        return Result::Fail(Describe(controlId) + " is not a spin control");
    // `step` is handed on as given; no range is checked here.
    return Act(
        target, [&] { return PostSpinInput(target, step); }, "spin " + Describe(controlId));
}

Result Driver::Focus(int controlId) {
    WindowId target = 0;
    if (Result r = PrepareInput(controlId, target); !r)
        return r;
    return Act(
        target, [&] { return PostFocusInput(target); }, "focus " + Describe(controlId));
}

Result Driver::Key(UINT virtualKey, UINT modifiers, int controlId) {
    WindowId target = 0;
    // A `controlId` of 0 stands for the frontmost window that can take input, so a control whose
    // id is 0 cannot be named here.
    if (controlId) {
        if (Result r = PrepareInput(controlId, target); !r)
            return r;
    } else {
        // Only that window's thread needs to wait for input: a progress window takes Escape while
        // the thread that opened it is busy.
        Result r = WaitUntil(
            [&] {
                target = TopInputWindow();
                return target && IsThreadIdle(StateOf(target).thread);
            },
            0, "a window that takes a key, with its thread waiting for input");
        if (!r)
            return r;
    }
    return Act(
        target, [&] { return PostKeyInput(target, virtualKey, modifiers); }, "press a key");
}

Result Driver::Wizard(WizardButton button) {
    if (Result r = WaitIdle(); !r)
        return r;
    // Both tables are indexed by the value of WizardButton and must stay in its order.
    static const char* const names[] = {"Back", "Next", "Finish", "Cancel"};
    static const int ids[] = {static_cast<int>(ID_WIZBACK), static_cast<int>(ID_WIZNEXT),
                              static_cast<int>(ID_WIZFINISH), IDCANCEL};
    std::string name = names[static_cast<int>(button)];
    for (WindowId top : TopLevelWindows()) {
        WindowState s;
        if (!Snapshot(top, s) || !s.visible || s.kind != WindowKind::PropertySheet)
            continue;
        // Hidden buttons are included in the search so that a button that exists but is not shown
        // gets its own message below.
        WindowId target = FindIn(top, ids[static_cast<int>(button)], false);
        // The wizard's own buttons are direct children of the sheet; a control with the same id
        // inside a page is not accepted in their place.
        if (!target || StateOf(target).parent != top)
            return Result::Fail("the wizard \"" + s.text.str() + "\" has no " + name + " button");
        if (!EffectivelyVisible(target))
            return Result::Fail("the wizard's " + name + " button is not shown");
        std::string disabled;
        if (!EffectivelyEnabled(target, &disabled))
            return Result::Fail("the wizard's " + name + " button cannot be pressed: " + disabled +
                                " is disabled; " + BlockingInfo());
        return Act(
            target, [&] { return PostClick(target); }, "press " + name);
    }
    return Result::Fail("no wizard is shown; " + BlockingInfo());
}

Result Driver::Close(WindowId window) {
    if (Result r = WaitIdle(); !r)
        return r;
    // Takes the top window even if it is disabled, so the call fails with a reason instead of
    // closing some other window behind it.
    WindowId target = window ? window : TopWindow();
    if (!target)
        return Result::Fail("no window to close");
    std::string disabled;
    if (!EffectivelyEnabled(target, &disabled))
        return Result::Fail("cannot close \"" + Caption(target).str() + "\": it is disabled; " +
                            BlockingInfo());
    return Act(
        target, [&] { return PostCloseInput(target); }, "close the window");
}

Result Driver::SystemMenu(UINT commandId, WindowId window) {
    // Waits for the whole program, not just one thread, so that the choice of the top window is
    // made when things have settled.
    if (Result r = WaitIdle(); !r)
        return r;
    WindowId target = window ? window : TopWindow();
    if (!target || !EffectivelyEnabled(target, nullptr))
        return Result::Fail("no window whose system menu can be used; " + BlockingInfo());
    return Act(
        target, [&] { return PostSystemMenuInput(target, commandId); }, "use the system menu");
}

Result Driver::Menu(UINT commandId, WindowId frame) {
    if (Result r = WaitIdle(); !r)
        return r;
    WindowId target = frame;
    // Takes the first visible frame and passes over dialogs in front of it. If a modal dialog has
    // disabled that frame, the check below refuses the command, as the menu would be out of reach
    // for a user too.
    if (!target)
        for (WindowId top : TopLevelWindows())
            if (StateOf(top).kind == WindowKind::Frame && EffectivelyVisible(top)) {
                target = top;
                break;
            }
    if (!target || !EffectivelyEnabled(target, nullptr))
        return Result::Fail("no frame whose menu can be used; " + BlockingInfo());
    return Act(
        target, [&] { return PostMenuInput(target, commandId); }, "use the menu");
}

Result Driver::State(int controlId, WindowState& out) const {
    WindowId id = FindControl(controlId, false);
    // The window can go between the search and the snapshot, so both are checked.
    if (!id || !SnapshotWindow(id, out))
        return Result::Fail("no " + Describe(controlId) + " in any window");
    return {};
}

// Reports no failure: for an id of 0 the result keeps the default values of WindowState.
WindowState Driver::StateOf(WindowId window) const {
    WindowState s;
    Snapshot(window, s);
    return s;
}

CString Driver::Text(int controlId) const {
    WindowState s;
    // An empty text can mean an empty control or no control at all; State tells the two apart.
    return State(controlId, s) ? s.text : CString();
}

bool Driver::IsEnabled(int controlId) const {
    WindowState s;
    // Reads the control's own flag. A disabled parent does not show here, whereas IsVisible does
    // take the parents into account.
    return State(controlId, s) && s.enabled;
}

bool Driver::IsVisible(int controlId) const {
    WindowId id = FindControl(controlId, false);
    return id && EffectivelyVisible(id);
}

int Driver::CheckState(int controlId) const {
    WindowState s;
    // -1 says that the control was not found.
    return State(controlId, s) ? s.check : -1;
}

std::vector<CString> Driver::Items(int controlId) const {
    WindowState s;
    return State(controlId, s) ? s.items : std::vector<CString>{};
}

int Driver::Selection(int controlId) const {
    WindowState s;
    return State(controlId, s) ? s.selection : -1;
}

DisplayList Driver::Paint(int controlId) const {
    WindowState s;
    return State(controlId, s) ? s.paint : DisplayList{};
}

CString Driver::Caption(WindowId window) const {
    return StateOf(window).text;
}

// Waits for the first open box whose text contains `containing`; null or an empty text accepts any
// box.
Result Driver::WaitBox(BoxInfo* box, const char* containing, DWORD timeoutMs) {
    BoxInfo found;
    std::string text = containing ? containing : "";
    Result r = WaitUntil(
        [&] {
            for (const BoxInfo& b : m_display.OpenBoxes()) {
                if (text.empty() || b.text.Find(text.c_str()) >= 0) {
                    found = b;
                    return true;
                }
            }
            return false;
        },
        timeoutMs, text.empty() ? std::string("message box") : "message box containing \"" + text + "\"");
    if (!r)
        return r;
    // Remembered even when the caller does not ask for the box, because AnswerBox goes by this id.
    m_lastBox = found.id;
    if (box)
        *box = found;
    return {};
}

Result Driver::AnswerBox(int answer) {
    std::vector<BoxInfo> open = m_display.OpenBoxes();
    if (open.empty()) {
        if (Result r = WaitBox(nullptr); !r)
            return r;
        open = m_display.OpenBoxes();
    }
    // Prefers the box last waited for, else takes the first one open. With boxes 4 and 5 open and
    // 5 remembered, 5 is answered; once 5 has closed, it is 4.
    auto it = std::find_if(open.begin(), open.end(), [&](const BoxInfo& b) { return b.id == m_lastBox; });
    const BoxInfo& box = it != open.end() ? *it : open.front();
    // An answer without a matching button is refused before it reaches the program, and the
    // message lists the buttons there are.
    if (!box.Offers(answer))
        return Result::Fail("the message box \"" + box.text.str() + "\" has no " + AnswerName(answer) +
                            " button (its buttons: " + box.Buttons().str() + ")");
    DWORD thread = box.thread;
    // The box was open when the list was taken but may have closed since, for instance because the
    // program ended.
    if (!m_display.Answer(box.id, answer))
        return Result::Fail("the message box \"" + box.text.str() + "\" closed before it was answered");
    // Unlike in Act, a thread that stays busy is a failure here, and it gets the full default
    // time.
    if (!WaitForThreadIdle(thread, m_timeout))
        return Result::Fail("the program did not take the answer within " + std::to_string(m_timeout) +
                            " ms; " + BlockingInfo());
    return {};
}

Result Driver::WaitFileDialog(FileDialogInfo* info, DWORD timeoutMs) {
    FileDialogInfo found;
    Result r = WaitUntil(
        [&] {
            std::vector<FileDialogInfo> open = m_display.OpenFileDialogs();
            if (open.empty())
                return false;
            found = open.front();
            return true;
        },
        timeoutMs, "file dialog");
    // `info` is written on success alone.
    if (r && info)
        *info = found;
    return r;
}

Result Driver::AnswerSaveAs(const CString& path) {
    FileDialogInfo info;
    if (Result r = WaitFileDialog(&info); !r)
        return r;
    if (!m_display.AnswerFile(info.id, true, path))
        return Result::Fail("the file dialog closed before it was answered");
    // The result is not checked, so a program still busy with the file after the time limit does
    // not fail the step.
    WaitForThreadIdle(info.request.thread, m_timeout);
    return {};
}

Result Driver::CancelSaveAs() {
    FileDialogInfo info;
    if (Result r = WaitFileDialog(&info); !r)
        return r;
    // Passing false cancels the dialog, so the path stays empty.
    if (!m_display.AnswerFile(info.id, false, CString()))
        return Result::Fail("the file dialog closed before it was answered");
    WaitForThreadIdle(info.request.thread, m_timeout);
    return {};
}

}  // namespace plat::scripted
