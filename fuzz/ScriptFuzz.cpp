// The script language of the scripted run on any text: a script either loads or names the line
// at fault, and every step of one that loads plays on a target that does whatever is asked
// (sleeps are not played, so a run stays fast), its bench statements on a bench that takes every
// command (never the one the environment may name).
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/ui_scripted/Script.h"

namespace {

using plat::scripted::ControlReading;
using plat::scripted::Result;
using plat::scripted::StandingAnswer;
using plat::scripted::WindowMatch;

// A program whose every window and control is there: each action succeeds, each control reads
// the same.
class AgreeableTarget : public plat::scripted::ScriptTarget {
public:
    DWORD DefaultTimeout() const override { return m_timeout; }
    void SetDefaultTimeout(DWORD ms) override { m_timeout = ms; }
    bool Ended() const override { return false; }
    int ExitCode() const override { return 0; }
    Result WaitWindow(const WindowMatch& window, DWORD) override { return Describe(window); }
    Result WaitGone(const WindowMatch& window, DWORD) override { return Describe(window); }
    Result WaitBox(const std::string&, DWORD) override { return {}; }
    Result WaitIdle(DWORD) override { return {}; }
    Result WaitExit(DWORD) override { return {}; }
    Result WaitFileDialog(DWORD) override { return {}; }
    Result WaitBitmap(const plat::scripted::ControlPath& path, UINT, DWORD) override {
        (void)path.Describe();
        return {};
    }
    Result Click(int) override { return {}; }
    Result Type(int, const CString&) override { return {}; }
    Result Select(int, int) override { return {}; }
    Result Check(int, int) override { return {}; }
    Result Spin(int, int) override { return {}; }
    Result Focus(int) override { return {}; }
    Result Key(UINT, UINT, int) override { return {}; }
    Result Wizard(plat::WizardButton) override { return {}; }
    Result Close() override { return {}; }
    Result SystemMenu(UINT) override { return {}; }
    Result Menu(UINT) override { return {}; }
    Result AnswerBox(int) override { return {}; }
    void AddStandingAnswer(const StandingAnswer&) override {}
    Result AnswerSaveAs(const CString&) override { return {}; }
    Result CancelSaveAs() override { return {}; }
    Result ReadControl(int, ControlReading& out) override {
        out.text = "&Next >";
        out.textWithoutMnemonics = true;
        out.enabled = true;
        out.visible = true;
        out.items = {CString("one"), CString("two")};
        return {};
    }
    Result ReadControlAt(const plat::scripted::ControlPath& path, ControlReading& out, DWORD) override {
        (void)path.Describe();
        return ReadControl(path.LastId(), out);
    }
    Result ReadCaption(CString& caption) override {
        caption = "OSTRACAL";
        return {};
    }
    void RunUnattended() override {}

private:
    static Result Describe(const WindowMatch& window) {
        (void)window.Describe();
        return {};
    }
    DWORD m_timeout = 1000;
};

class AgreeableBench : public plat::scripted::BenchChannel {
public:
    Result Send(const std::string& command, DWORD, std::string& answer) override {
        fuzz::Check(command.find('\n') == std::string::npos, "a bench command is one line");
        answer = "OK\n";
        return {};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    plat::scripted::Script script;
    plat::scripted::ScriptError error;
    if (!script.Parse(text, error)) {
        fuzz::Check(error.line > 0 && !error.reason.empty(), "a refused script names the line and why");
        return 0;
    }
    AgreeableTarget target;
    AgreeableBench bench;
    DWORD timeoutMs = target.DefaultTimeout();
    for (const plat::scripted::ScriptStep& step : script.Steps()) {
        fuzz::Check(step.words.size() == step.quoted.size(), "every word knows whether it was quoted");
        if (step.verb == "sleep")
            continue;
        Result result = plat::scripted::Script::RunStep(target, step, timeoutMs, &bench);
        fuzz::Check(result.ok() || !result.error().empty(), "a failed step says why");
    }
    return 0;
}
