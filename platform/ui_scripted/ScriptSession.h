#pragma once
// What a run does with OSTRA_UI_SCRIPT (a script of user actions), OSTRA_UI_TRACE (the trace of
// what the program showed) and OSTRA_UI_TIMEOUT (each step's limit in seconds), whichever display
// it runs with. Every failure is reported the same way: "OSTRA_UI_SCRIPT <file>:<line>: <reason>"
// on standard error, {"event":"error","line":N,...} and {"event":"exit","code":3} in the trace,
// exit code 3.
#include <string>

#include "platform/os/WinTypes.h"
#include "platform/ui_scripted/Script.h"
#include "platform/ui_scripted/TraceWriter.h"

namespace plat::scripted {

class ScriptSession {
public:
    // Reads the environment, opens the trace (its exit line is then written on the fatal path
    // too) and loads the script. False when either fails, after the report: the run ends with
    // exit code 3.
    bool Open();

    bool Scripted() const { return !m_scriptPath.empty(); }
    DWORD StepLimit() const { return m_stepLimitMs; }
    TraceWriter& Trace() { return m_trace; }

    // Plays the script on `target`. A failed step is reported and ends the process at once with
    // exit code 3 (the program may be anywhere: in a box, waiting for an instrument). Afterwards
    // the target runs unattended.
    void Play(ScriptTarget& target);
    // The program has ended with `code`.
    void WriteExit(int code);

private:
    void Report(const ScriptError& error);

    std::string m_scriptPath;
    DWORD m_stepLimitMs = 60000;
    Script m_script;
    TraceWriter m_trace;
};

}  // namespace plat::scripted
