#include "platform/ui_scripted/ScriptSession.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os/Process.h"
#include "platform/os/StopSignals.h"

namespace plat::scripted {
namespace {

constexpr DWORD kDefaultStepLimitMs = 60000;

// Unset or empty: the default. A value that is not a step limit stops the run: a typo must not
// leave a run with a limit nobody chose.
bool StepLimitFromEnvironment(DWORD& ms) {
    ms = kDefaultStepLimitMs;
    const char* text = std::getenv("OSTRA_UI_TIMEOUT");
    if (!text || !*text)
        return true;
    std::string why;
    if (ParseStepLimit(text, ms, why))
        return true;
    std::fprintf(stderr, "OSTRA_UI_TIMEOUT: %s\n", why.c_str());
    return false;
}

}  // namespace

bool ScriptSession::Open() {
    if (!StepLimitFromEnvironment(m_stepLimitMs))
        return false;
    const char* tracePath = std::getenv("OSTRA_UI_TRACE");
    std::string error;
    if (tracePath && *tracePath && !m_trace.Open(tracePath, error)) {
        std::fprintf(stderr, "OSTRA_UI_TRACE: %s\n", error.c_str());
        return false;
    }
    // The fatal internal error ends the process at once; the trace still ends with its code.
    m_trace.WriteExitOnProcessExit();
    const char* scriptPath = std::getenv("OSTRA_UI_SCRIPT");
    if (!scriptPath || !*scriptPath)
        return true;
    m_scriptPath = scriptPath;
    m_script.SetBenchChannel(&m_bench);
    ScriptError failure;
    if (m_script.Load(scriptPath, failure, m_stepLimitMs))
        return true;
    Report(failure);
    WriteExit(3);
    m_trace.Close();
    return false;
}

void ScriptSession::Report(const ScriptError& error) {
    if (error.line > 0)
        std::fprintf(stderr, "OSTRA_UI_SCRIPT %s:%d: %s\n", m_scriptPath.c_str(), error.line,
                     error.reason.c_str());
    else
        std::fprintf(stderr, "OSTRA_UI_SCRIPT %s: %s\n", m_scriptPath.c_str(), error.reason.c_str());
    m_trace.Write("\"event\":\"error\",\"line\":" + std::to_string(error.line) +
                  ",\"message\":" + TraceWriter::Quote(error.reason.c_str()));
}

void ScriptSession::Play(ScriptTarget& target) {
    if (!Scripted())
        return;
    ScriptError failure;
    if (!m_script.Run(target, failure)) {
        // Told to stop, the program ends its windows without the script: no step of it failed.
        if (StopRequested())
            return;
        Report(failure);
        // The process ends with them: they close unanswered.
        if (m_recorder)
            m_recorder->CloseOpenRequests();
        WriteExit(3);
        m_trace.Close();
        // The program thread may be anywhere (a box, an instrument wait): end the process.
        ExitProcessNow(3);
    }
    target.RunUnattended();
}

void ScriptSession::WriteExit(int code) {
    m_trace.Write("\"event\":\"exit\",\"code\":" + std::to_string(code));
}

int ScriptSession::Finish(int code) {
    WriteExit(code);
    if (m_trace.Close())
        return code;
    std::fprintf(stderr, "OSTRA_UI_TRACE: the trace is incomplete; the program ended with exit code %d\n",
                 code);
    return 3;
}

}  // namespace plat::scripted
