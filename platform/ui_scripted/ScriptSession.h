#pragma once
// What a run does with OSTRA_UI_SCRIPT (a script of user actions), OSTRA_UI_TRACE (the trace of
// what the program showed) and OSTRA_UI_TIMEOUT (each step's limit in seconds), whichever display
// it runs with. Every failure is reported the same way: "OSTRA_UI_SCRIPT <file>:<line>: <reason>"
// on standard error, {"event":"error","line":N,...} and {"event":"exit","code":3} in the trace,
// exit code 3. A trace that cannot be written is reported on standard error and ends the run
// with exit code 3 too, whatever the program's own code.
#include <string>

#include "platform/os/WinTypes.h"
#include "platform/ui_scripted/Script.h"
#include "platform/ui_scripted/TracedBenchChannel.h"
#include "platform/ui_scripted/TraceRecorder.h"
#include "platform/ui_scripted/TraceWriter.h"

namespace plat::scripted {

class ScriptSession {
public:
    // Reads the environment, opens the trace (its exit line is then written on the fatal path
    // too) and loads the script. False when the step limit, the trace or the script fails, after
    // the report: the run ends with exit code 3.
    bool Open();
    // What the display traces (not owned): boxes and file dialogs still open when a step fails
    // are traced, unanswered, before the process ends.
    void SetRecorder(TraceRecorder* recorder) { m_recorder = recorder; }

    bool Scripted() const { return !m_scriptPath.empty(); }
    DWORD StepLimit() const { return m_stepLimitMs; }
    TraceWriter& Trace() { return m_trace; }

    // Plays the script on `target`. A failed step is reported and ends the process at once with
    // exit code 3 (the program may be anywhere: in a box, waiting for an instrument). Afterwards
    // the target runs unattended.
    void Play(ScriptTarget& target);
    // The program has ended with `code`.
    void WriteExit(int code);
    // The program has ended with `code`: writes the exit line and closes the trace. Returns the
    // run's exit code: `code`, or 3 when the trace could not be written (said on standard error).
    int Finish(int code);

private:
    void Report(const ScriptError& error);

    std::string m_scriptPath;
    DWORD m_stepLimitMs = 60000;
    Script m_script;
    TraceWriter m_trace;
    // The script's "bench" statements reach the bench the environment names, traced.
    TracedBenchChannel m_bench{&m_trace};
    TraceRecorder* m_recorder = nullptr;
};

}  // namespace plat::scripted
