#pragma once
// What a script acts on: the program's windows as one display shows them. The scripted display
// acts on the framework's model (ModelScriptTarget); the Qt display delivers the same actions to
// its real widgets as a user's input and reads the widgets back. Every wait is bounded (0: the
// target's step limit) and a failure says what did not happen.
//
// Actions wait (bounded) until their control is shown and the thread that owns its window waits
// for input, act, then let the program settle (they wait for that thread to be idle again, for
// at most a second). Controls are found by control id in the top-level windows from front to
// back, skipping windows that cannot take input.
#include <string>
#include <vector>

#include "platform/os/CString.h"
#include "platform/ui/WinMessages.h"
#include "platform/ui/WizardButton.h"
#include "platform/ui_scripted/BoxStyle.h"
#include "platform/ui_scripted/ControlPath.h"
#include "platform/ui_scripted/Result.h"

namespace plat::scripted {

// A window named by its template id, or by its caption when templateId is 0.
struct WindowMatch {
    UINT templateId = 0;
    std::string caption;
    std::string Describe() const;
};

// What an expectation reads of a control.
struct ControlReading {
    CString text;
    // The display shows the text with its mnemonic marks taken out ("&&" as "&"): an expected
    // text is compared in the same form.
    bool textWithoutMnemonics = false;
    bool enabled = false;
    bool visible = false;  // it and every window it lies in
    int check = 0;
    int selection = -1;
    std::vector<CString> items;
    // A bitmap button: the resource id of the bitmap it shows (0 for none).
    UINT bitmap = 0;
};

class ScriptTarget {
public:
    virtual ~ScriptTarget() = default;

    virtual DWORD DefaultTimeout() const = 0;
    virtual void SetDefaultTimeout(DWORD ms) = 0;
    virtual bool Ended() const = 0;
    virtual int ExitCode() const = 0;

    virtual Result WaitWindow(const WindowMatch& window, DWORD timeoutMs) = 0;
    // No shown window fits (any more).
    virtual Result WaitGone(const WindowMatch& window, DWORD timeoutMs) = 0;
    // An open box whose text contains `containing` (any box when empty).
    virtual Result WaitBox(const std::string& containing, DWORD timeoutMs) = 0;
    virtual Result WaitIdle(DWORD timeoutMs) = 0;
    virtual Result WaitExit(DWORD timeoutMs) = 0;
    virtual Result WaitFileDialog(DWORD timeoutMs) = 0;
    // Until the bitmap button the path leads to shows the bitmap (and its window's thread is
    // idle); a failure names the bitmap it shows.
    virtual Result WaitBitmap(const ControlPath& path, UINT bitmap, DWORD timeoutMs) = 0;

    virtual Result Click(int controlId) = 0;
    virtual Result Type(int controlId, const CString& text) = 0;
    virtual Result Select(int controlId, int index) = 0;
    virtual Result Check(int controlId, int state) = 0;
    virtual Result Spin(int controlId, int step) = 0;
    virtual Result Focus(int controlId) = 0;
    // To the control, or without one (0) to the focus of the front window that takes input.
    virtual Result Key(UINT virtualKey, UINT modifiers, int controlId) = 0;
    virtual Result Wizard(WizardButton button) = 0;
    virtual Result Close() = 0;
    virtual Result SystemMenu(UINT commandId) = 0;
    virtual Result Menu(UINT commandId) = 0;

    // The box waited for last if still open, else the oldest.
    virtual Result AnswerBox(int answer) = 0;
    // From now on until the script ends, boxes it fits (and those open now) get its answer.
    virtual void AddStandingAnswer(const StandingAnswer& answer) = 0;
    virtual Result AnswerSaveAs(const CString& path) = 0;
    virtual Result CancelSaveAs() = 0;

    // Reads a control once its window's thread is idle.
    virtual Result ReadControl(int controlId, ControlReading& out) = 0;
    // The same for a control named by a path (ControlPath.h): waits (bounded) until the path
    // leads to a control and its window's thread is idle.
    virtual Result ReadControlAt(const ControlPath& path, ControlReading& out, DWORD timeoutMs) = 0;
    // The front window's caption once the program is idle.
    virtual Result ReadCaption(CString& caption) = 0;

    // The script has ended: standing answers end, boxes get their default answer and file
    // dialogs are cancelled from now on.
    virtual void RunUnattended() = 0;
};

}  // namespace plat::scripted
