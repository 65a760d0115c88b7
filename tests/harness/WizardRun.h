#pragma once
// One run of OSTRACAL on the virtual bench, as a test states it: the bench (a scenario), the
// command line (user, mode, options, procedures), the configured probe type, the time scale and
// the technician's actions (a script in the scripted display's language: answers to instruction
// pages and boxes, the looping mode on the selection page, `bench` statements that re-cable).
// Without a script the run is unattended: boxes get their default answers.
//
// A run goes either in this process (the bench in process, the program's own entry on the
// scripted display's driver, one clock for both) or as a user would start it, under
// `ostra-bench run` (the Qt display too, offscreen). Either way it gives back what the run left:
// the exit code, the trace, each results page's title, status and lines, the result file, the
// bench's transcript and, in process, the waits the program asked for.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/ScaledClock.h"
#include "tests/harness/TraceReading.h"
#include "tests/harness/UptimeClock.h"
#include "tests/support/ScopedBench.h"

namespace plat::scripted {
class Driver;
}

namespace harness {

struct WizardRun {
    std::string scenario;            // the bench, as scenario text
    std::vector<std::string> words;  // the command line after the program's name
    std::string probe;               // [ostracal.Probe] Default, when not empty
    double timeScale = 0.01;         // the bench's time scale; 1: the machine's time
    std::string script;              // the technician's actions; empty: unattended
    // In process: the test's own hands, after the script (or in its place) while the program runs,
    // on the scripted display's driver (boxes wait for it, as with a script); it returns why it
    // failed, empty when it did not. The run then goes on unattended.
    std::function<std::string(plat::scripted::Driver&)> hands;
    // In process: the machine's uptime when the run starts, as the program sees it (0: the
    // machine's own), for the warm-up rule.
    uint64_t uptimeMs = 0;
    // Under the bench: the Qt display, offscreen, with its pictures in `snapshotDir` when given.
    bool realWindows = false;
    std::string snapshotDir;
    std::chrono::milliseconds limit{120000};  // the whole run; then it is ended
    unsigned stepLimitSeconds = 30;           // each script step
};

struct WizardRunResult {
    std::string error;  // why the run could not be made (the bench did not start, ...); empty: it ran
    int exitCode = -1;  // -1 when ended at the limit or not started
    int signal = 0;     // as a process: the signal that killed it (exitCode is then 128 + it)
    bool timedOut = false;
    std::string scriptError;  // in process: the script step that failed ("line N: reason")
    std::vector<std::string> trace;
    std::vector<SectionResult> sections;
    std::string resultFile;                // results/PvaSave.txt (empty unless a regular file)
    std::vector<std::string> transcript;   // the bench's transcript, line by line
    std::vector<std::string> benchErrors;  // commands the bench did not know, and its other errors
    std::optional<uint64_t> askedWaitsMs;  // in process: Sleep and the program thread's timers
    std::string output;                    // under the bench: standard output and error
    std::string benchDir;                  // the bench's private directory, kept
    std::string SystemDir() const { return benchDir + "/system/"; }
};

// The bench in this process for one or more runs of the program in turn (a second run finds what
// the first left: the save directory, the modules' stores, the board). Made from the first run's
// scenario, time scale and uptime; `workDir` is an existing directory the caller owns, which
// keeps the bench's private directory and each run's trace.
class InProcessBench {
public:
    InProcessBench(const WizardRun& run, const std::string& workDir);
    ~InProcessBench();
    InProcessBench(const InProcessBench&) = delete;
    InProcessBench& operator=(const InProcessBench&) = delete;

    // Empty when the bench runs; else why not.
    const std::string& Error() const { return m_error; }
    // Runs the program once with the run's command line and script.
    WizardRunResult Run(const WizardRun& run);

    // Runs the real program as a process of its own on this bench (the scripted display, its
    // trace in the work directory unless `trace` names another place, a pipe say). `whileRunning`
    // gets its process id as soon as it runs, on this thread, to act on it (signals); the run
    // then waits for its end within the run's limit.
    struct Process {
        std::function<void(pid_t)> whileRunning;
        std::string trace;
    };
    WizardRunResult RunAsProcess(const WizardRun& run, const Process& process);
    testsupport::ScopedBench& Bench() { return *m_bench; }

private:
    std::string m_workDir;
    std::string m_error;
    int m_runs = 0;
    // What the bench has recorded before a run, and what the run left after it.
    struct Mark {
        size_t transcript = 0;
        size_t errors = 0;
    };
    Mark MarkTranscript();
    void CollectSince(const Mark& mark, WizardRunResult& result);
    std::unique_ptr<UptimeClock> m_uptime;
    std::unique_ptr<testsupport::ScopedBench> m_bench;
    std::unique_ptr<plat::ScaledClock> m_counting;  // at scale 1: counts the program's waits
};

// One run in process on a bench of its own; one under `ostra-bench run`. `workDir` is an
// existing directory the caller owns; the run keeps its files there.
WizardRunResult RunInProcess(const WizardRun& run, const std::string& workDir);
WizardRunResult RunUnderBench(const WizardRun& run, const std::string& workDir);

// A run of `words` on the bench of `scenario`, driven by `script`, the rest as by default.
WizardRun ScriptedRun(std::string scenario, std::vector<std::string> words, std::string script);

// The run's scenario: the test's, the probe type and the time scale added.
std::string ScenarioOf(const WizardRun& run);

}  // namespace harness
