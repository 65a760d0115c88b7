/*
 * Adapts the Driver to the ScriptTarget interface, so that a Script can play its steps on the
 * scripted display. Most calls pass straight through with the driver's Result returned unchanged;
 * the ones that must choose or collect something are in the .cpp file. The adapter keeps no state
 * of its own: time-outs, the box last waited for and the program's exit code stay in the driver or
 * behind it.
 */
#pragma once
// The script's target with the scripted display: the driver's actions on the framework's model.
#include "platform/ui_scripted/Driver.h"
#include "platform/ui_scripted/ScriptTarget.h"

namespace plat::scripted {

class ModelScriptTarget final : public ScriptTarget {
public:
    // The driver is borrowed, not owned, and must outlive this object.
    explicit ModelScriptTarget(Driver& driver) : m_driver(driver) {}

    DWORD DefaultTimeout() const override { return m_driver.DefaultTimeout(); }
    // Actions such as Click take no limit of their own, so this default is what bounds them.
    void SetDefaultTimeout(DWORD ms) override { m_driver.SetDefaultTimeout(ms); }
    bool Ended() const override { return m_driver.Ended(); }
    int ExitCode() const override { return m_driver.ExitCode(); }

    Result WaitWindow(const WindowMatch& window, DWORD timeoutMs) override;
    Result WaitGone(const WindowMatch& window, DWORD timeoutMs) override;
    Result WaitBox(const std::string& containing, DWORD timeoutMs) override;
    Result WaitIdle(DWORD timeoutMs) override { return m_driver.WaitIdle(timeoutMs); }
    // The exit code is dropped here; a script reads it afterwards through ExitCode().
    Result WaitExit(DWORD timeoutMs) override { return m_driver.WaitExit(nullptr, timeoutMs); }
    Result WaitFileDialog(DWORD timeoutMs) override { return m_driver.WaitFileDialog(nullptr, timeoutMs); }
    Result WaitBitmap(const ControlPath& path, UINT bitmap, DWORD timeoutMs) override {
        return m_driver.WaitBitmap(path, bitmap, timeoutMs);
    }

    Result Click(int controlId) override { return m_driver.Click(controlId); }
    Result Type(int controlId, const CString& text) override { return m_driver.Type(controlId, text); }
    Result Select(int controlId, int index) override { return m_driver.Select(controlId, index); }
    Result Check(int controlId, int state) override { return m_driver.Check(controlId, state); }
    Result Spin(int controlId, int step) override { return m_driver.Spin(controlId, step); }
    Result Focus(int controlId) override { return m_driver.Focus(controlId); }
    Result Key(UINT virtualKey, UINT modifiers, int controlId) override {
        return m_driver.Key(virtualKey, modifiers, controlId);
    }
    Result Wizard(WizardButton button) override { return m_driver.Wizard(button); }
    // Without a window id the driver closes the top window.
    Result Close() override { return m_driver.Close(); }
    Result SystemMenu(UINT commandId) override { return m_driver.SystemMenu(commandId); }
    Result Menu(UINT commandId) override { return m_driver.Menu(commandId); }

    Result AnswerBox(int answer) override { return m_driver.AnswerBox(answer); }
    // Standing answers are kept by the display, not by the driver, which is also where
    // RunUnattended clears them.
    void AddStandingAnswer(const StandingAnswer& answer) override {
        m_driver.Display().AddStandingAnswer(answer);
    }
    Result AnswerSaveAs(const CString& path) override { return m_driver.AnswerSaveAs(path); }
    Result CancelSaveAs() override { return m_driver.CancelSaveAs(); }

    Result ReadControl(int controlId, ControlReading& out) override;
    Result ReadControlAt(const ControlPath& path, ControlReading& out, DWORD timeoutMs) override;
    Result ReadCaption(CString& caption) override;

    // Drops the standing answers before turning on automatic ones.
    void RunUnattended() override;

private:
    Driver& m_driver;
};

}  // namespace plat::scripted
