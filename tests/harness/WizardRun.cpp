/*
 * Plays one stated run of the program on a bench and gathers what it left, either through the
 * program's entry function in this process or through a spawned child. In process, the bench is
 * set up with its clock first; a run then marks the transcript, lets the script and the test's
 * hands drive the program, waits for its exit and collects what came after the mark. The spawning
 * paths put script, trace and output into files, build environment and argument arrays, wait
 * within the run's limit and read the files back. Runs on the same bench share its directory, its
 * clock and a counter that keeps their file names apart. Setup failures are returned in the
 * result's error text, which a caller has to look at before the other fields.
 */
#include "tests/harness/WizardRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "platform/os/Locale.h"
#include "platform/os/Paths.h"
#include "platform/os/ScaledClock.h"
#include "platform/ui_scripted/Driver.h"
#include "platform/ui_scripted/ModelScriptTarget.h"
#include "platform/ui_scripted/Script.h"
#include "platform/ui_scripted/TraceWriter.h"
#include "platform/ui_scripted/TracedBenchChannel.h"
#include "programs/ostracal/OstracalMain.h"
#include "tests/support/TextFiles.h"
#include "tests/support/Wait.h"

// POSIX leaves this declaration to the program; the spawning runs copy from it the variables they
// pass on.
extern char** environ;

namespace harness {
namespace {

constexpr const char* kResultFile = "/results/PvaSave.txt";

// The bench's transcript file without its time stamps (eight columns and a blank).
std::vector<std::string> TranscriptLines(const std::string& path) {
    std::vector<std::string> lines = testsupport::ReadLines(path);
    // A line of nine characters or fewer has nothing after its stamp and becomes an empty line
    // instead of being dropped, so the number of lines stays the same. "12345678 x" has ten
    // characters and becomes "x".
    for (std::string& line : lines)
        line = line.size() > 9 ? line.substr(9) : std::string();
    return lines;
}

// The result file as the run left it; empty when there is none, or something else stands at its
// name (a FIFO there would hold the reading test for ever).
std::string ResultFileOf(const std::string& benchDir) {
    const std::string path = benchDir + kResultFile;
    struct stat info {};
    // Since lstat does not follow symbolic links, a link to a regular file also counts as
    // something else and gives an empty text.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return testsupport::ReadFile(path);
}

// Picks the transcript lines that carry the mark " ! ", blanks included, so an exclamation mark
// inside a word is no match. RunUnderBench needs this because it has only the transcript file; in
// process the bench hands over its errors as a list.
std::vector<std::string> ErrorLines(const std::vector<std::string>& transcript) {
    std::vector<std::string> errors;
    for (const std::string& line : transcript) {
        if (line.find(" ! ") != std::string::npos)
            errors.push_back(line);
    }
    return errors;
}

// Tells whether a NAME=value entry is passed on to a run under the bench. "OSTRA_UI_" has no
// equals sign and so covers a whole family of names, while the others match one exact name:
// "OSTRA_DISPLAY=qt" is held back, "OSTRA_DISPLAYS=1" would pass.
bool Inherited(const std::string& entry) {
    // The bench sets the configuration variables itself; the display is chosen here.
    for (const char* prefix : {"OSTRA_UI_", "OSTRA_DISPLAY=", "OSTRA_WINDIR=", "OSTRA_REGISTRY=",
                               "OSTRA_TIME_SCALE=", "QT_QPA_PLATFORM="}) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (entry.rfind(prefix, 0) == 0)
            return false;
    }
    return true;
}

// Plays the run's script on the program, then leaves the rest unattended; the failed step. Its
// bench statements reach the bench the environment names, traced, as in a program's own run.
std::string PlayScript(const WizardRun& run, plat::scripted::Driver& driver,
                       plat::scripted::TraceWriter& trace) {
    plat::scripted::ModelScriptTarget target(driver);
    if (!run.script.empty()) {
        plat::scripted::Script script;
        plat::scripted::TracedBenchChannel channel(&trace);
        script.SetBenchChannel(&channel);
        plat::scripted::ScriptError error;
        // Run is not tried on a script that did not parse, and whichever call failed has filled in
        // the error. A failure returns here, before the hands and before the unattended mode; the
        // caller still waits for the program's exit up to the run's limit.
        if (!script.Parse(run.script, error) || !script.Run(target, error))
            return "line " + std::to_string(error.line) + ": " + error.reason;
    }
    if (run.hands) {
        if (std::string error = run.hands(driver); !error.empty())
            return "hands: " + error;
    }
    // Reached only when script and hands both succeeded, so boxes that come up from here on no
    // longer wait for them.
    target.RunUnattended();
    return {};
}

}  // namespace

WizardRun ScriptedRun(std::string scenario, std::vector<std::string> words, std::string script) {
    WizardRun run;
    run.scenario = std::move(scenario);
    run.words = std::move(words);
    run.script = std::move(script);
    return run;
}

std::string ScenarioOf(const WizardRun& run) {
    std::string scenario = run.scenario;
    // Without a closing newline the section header added below would run on from the scenario's
    // last line.
    if (!scenario.empty() && scenario.back() != '\n')
        scenario += '\n';
    if (!run.probe.empty())
        scenario += "[ostracal.Probe]\nDefault = " + run.probe + "\n";
    // Seventeen significant digits bring a double through text unchanged; 0.1 is written as
    // 0.10000000000000001. A scale of exactly 1.0 adds no section at all.
    if (run.timeScale != 1.0)
        scenario += "[bench]\ntime_scale = " + plat::FormatC("%.17g", run.timeScale) + "\n";
    return scenario;
}

InProcessBench::InProcessBench(const WizardRun& run, const std::string& workDir) : m_workDir(workDir) {
    // The machine of the run's uptime first: the bench's clock scales its time.
    if (run.uptimeMs > 0)
        m_uptime = std::make_unique<UptimeClock>(run.uptimeMs);
    m_bench = std::make_unique<testsupport::ScopedBench>(ScenarioOf(run), workDir + "/bench");
    // The failure is kept in m_error instead of being thrown. No counting clock exists then, so
    // Run and RunAsProcess check m_error before they go further.
    if (!m_bench->Started()) {
        m_error = "the bench did not start";
        return;
    }
    // At the machine's time a clock of scale 1 counts the program's waits.
    if (!m_bench->bench().ScaledClock()) {
        // The counting clock wraps the clock that is current at this moment, so it has to be made
        // before SetClock puts it in that place.
        m_counting = std::make_unique<plat::ScaledClock>(1.0, plat::CurrentClock());
        plat::SetClock(m_counting.get());
    }
}

InProcessBench::~InProcessBench() {
    // The current clock must stop pointing at m_counting before that object goes. Without a stated
    // uptime m_uptime is empty and null is passed.
    if (m_counting)
        plat::SetClock(m_uptime.get());
    // Implicit destruction would take m_counting, declared last, before the bench. The explicit
    // resets end the bench while both clocks still exist.
    m_bench.reset();
    m_counting.reset();
    m_uptime.reset();
}

WizardRunResult InProcessBench::Run(const WizardRun& run) {
    WizardRunResult result;
    result.benchDir = m_bench->dir();
    if (!m_error.empty()) {
        result.error = m_error;
        return result;
    }
    // After a successful start one of the two is there: the bench's own scaled clock, or the
    // counting clock made when the bench has none.
    const plat::ScaledClock* clock = m_counting ? m_counting.get() : m_bench->bench().ScaledClock();
    // The clock counts on over the runs of this bench, so a run's share is a difference: 1500
    // before and 4200 after give 2700.
    const uint64_t askedBefore = clock->AskedMs();
    const Mark mark = MarkTranscript();
    const std::string startDirectory = plat::GetCurrentDirectory();
    const std::string tracePath = m_workDir + "/trace-" + std::to_string(++m_runs) + ".jsonl";
    {
        // The inner block ends the driver and then the trace writer it points to, before the trace
        // file is read back below.
        plat::scripted::TraceWriter trace;
        std::string error;
        if (!trace.Open(tracePath.c_str(), error)) {
            result.error = "trace: " + error;
            return result;
        }
        plat::scripted::Driver driver(run.stepLimitSeconds * 1000u, &trace);
        driver.SetProgramName("ostracal");
        // Set before the start, so that the first box is covered too. With a script or hands the
        // boxes wait for those instead.
        if (run.script.empty() && !run.hands)
            driver.Display().SetAutoAnswer(true);
        if (auto started = driver.Start(ostra::OstracalProgramMain, run.words); !started) {
            result.error = started.error();
            return result;
        }
        result.scriptError = PlayScript(run, driver, trace);
        result.timedOut = !driver.WaitExit(&result.exitCode, static_cast<DWORD>(run.limit.count()));
        // Gives a run ended at the limit the code -1, whatever WaitExit may have stored.
        if (result.timedOut)
            result.exitCode = -1;
    }
    // The program made the bench's system directory current.
    if (!plat::SetCurrentDirectory(startDirectory))
        result.error = "cannot return to " + startDirectory;
    result.askedWaitsMs = clock->AskedMs() - askedBefore;
    CollectSince(mark, result);
    result.trace = testsupport::ReadLines(tracePath);
    result.sections = Sections(result.trace);
    return result;
}

InProcessBench::Mark InProcessBench::MarkTranscript() {
    return {m_bench->context().transcript().Lines().size(), m_bench->context().transcript().Errors().size()};
}

void InProcessBench::CollectSince(const Mark& mark, WizardRunResult& result) {
    const std::vector<std::string> lines = m_bench->context().transcript().Lines();
    // With 40 lines at the mark and 55 now, the last 15 are taken. The minimum keeps the start
    // inside the list should it be shorter than the mark, and the local copy makes both iterators
    // belong to one vector.
    result.transcript.assign(lines.begin() + static_cast<long>(std::min(mark.transcript, lines.size())),
                             lines.end());
    const std::vector<std::string> errors = m_bench->context().transcript().Errors();
    result.benchErrors.assign(errors.begin() + static_cast<long>(std::min(mark.errors, errors.size())),
                              errors.end());
    // The file has no mark: it is read whole as it stands now, so it may come from an earlier run
    // on this bench.
    result.resultFile = ResultFileOf(result.benchDir);
}

WizardRunResult InProcessBench::RunAsProcess(const WizardRun& run, const Process& process) {
    WizardRunResult result;
    result.benchDir = m_bench->dir();
    if (!m_error.empty()) {
        result.error = m_error;
        return result;
    }
    // Taken once, so that the trace, script and output of one run carry the same number; Run draws
    // from the same counter.
    const int number = ++m_runs;
    const std::string tracePath =
        process.trace.empty() ? m_workDir + "/trace-" + std::to_string(number) + ".jsonl" : process.trace;
    const std::string scriptPath = m_workDir + "/run-" + std::to_string(number) + ".script";
    const std::string outputPath = m_workDir + "/output-" + std::to_string(number) + ".txt";
    if (!testsupport::WriteFile(scriptPath, run.script)) {
        result.error = "cannot write " + scriptPath;
        return result;
    }
    // The bench's environment is this process's own while it lives.
    std::vector<std::string> env = {"OSTRA_DISPLAY=scripted", "OSTRA_UI_TRACE=" + tracePath,
                                    "OSTRA_UI_TIMEOUT=" + std::to_string(run.stepLimitSeconds)};
    if (!run.script.empty())
        env.push_back("OSTRA_UI_SCRIPT=" + scriptPath);
    // Drops only what is set above or chooses a display. Unlike Inherited it lets OSTRA_WINDIR and
    // OSTRA_REGISTRY through, because here the child must find the bench already running in this
    // process.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("OSTRA_UI_", 0) != 0 && entry.rfind("OSTRA_DISPLAY=", 0) != 0 &&
            entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.push_back(entry);
    }
    std::vector<std::string> command = {OSTRA_OSTRACAL_PROGRAM};
    command.insert(command.end(), run.words.begin(), run.words.end());
    // The array holds pointers into the strings of `command`, which must not change until the
    // spawn is done; the null entry ends the list.
    std::vector<char*> argv;
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const Mark mark = MarkTranscript();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions are carried out in the order they were added, so standard error joins standard
    // output only after that has been opened on the file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    // posix_spawn returns the error number itself and does not search PATH, so the first word has
    // to be a path.
    const int error = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        result.error = "cannot start " + command[0];
        return result;
    }
    // The wait for the program's end begins only after this call has returned.
    if (process.whileRunning)
        process.whileRunning(pid);
    const std::optional<int> status = testsupport::WaitForExit(pid, run.limit);
    result.timedOut = !status;
    if (status && WIFEXITED(*status))
        result.exitCode = WEXITSTATUS(*status);
    // Follows the shell's convention: a program killed by signal 9 gives 137. At the limit neither
    // branch applies and the exit code stays -1.
    if (status && WIFSIGNALED(*status)) {
        result.signal = WTERMSIG(*status);
        result.exitCode = 128 + result.signal;
    }
    CollectSince(mark, result);
    result.output = testsupport::ReadFile(outputPath);
    // A trace the caller placed elsewhere is left to the caller; reading a pipe here could block
    // or take its data.
    if (process.trace.empty())
        result.trace = testsupport::ReadLines(tracePath);
    result.sections = Sections(result.trace);
    return result;
}

// A bench that did not start needs no check here, since Run returns its error. The result holds
// copies and outlives the bench.
WizardRunResult RunInProcess(const WizardRun& run, const std::string& workDir) {
    InProcessBench bench(run, workDir);
    return bench.Run(run);
}

WizardRunResult RunUnderBench(const WizardRun& run, const std::string& workDir) {
    WizardRunResult result;
    result.benchDir = workDir + "/bench";
    const std::string scenarioPath = workDir + "/run.scenario";
    const std::string scriptPath = workDir + "/run.script";
    const std::string tracePath = workDir + "/trace.jsonl";
    const std::string outputPath = workDir + "/output.txt";
    if (!testsupport::WriteFile(scenarioPath, ScenarioOf(run)) ||
        !testsupport::WriteFile(scriptPath, run.script)) {
        result.error = "cannot write the run's files in " + workDir;
        return result;
    }

    std::vector<std::string> env = {run.realWindows ? "OSTRA_DISPLAY=qt" : "OSTRA_DISPLAY=scripted",
                                    "OSTRA_UI_TRACE=" + tracePath,
                                    "OSTRA_UI_TIMEOUT=" + std::to_string(run.stepLimitSeconds)};
    if (!run.script.empty())
        env.push_back("OSTRA_UI_SCRIPT=" + scriptPath);
    if (run.realWindows) {
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
        if (!run.snapshotDir.empty())
            env.push_back("OSTRA_UI_SNAPSHOTS=" + run.snapshotDir);
    }
    for (char** e = environ; *e; ++e) {
        if (Inherited(*e))
            env.emplace_back(*e);
    }
    // The words after "--" are the command the bench starts; `--keep` names the directory from
    // which result file and transcript are read afterwards.
    std::vector<std::string> command = {OSTRA_BENCH_PROGRAM, "run", scenarioPath,          "--keep",
                                        result.benchDir,     "--",  OSTRA_OSTRACAL_PROGRAM};
    command.insert(command.end(), run.words.begin(), run.words.end());

    std::vector<char*> argv;
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so the watchdog reaches the program the bench started as well.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        result.error = "cannot start " + command[0];
        return result;
    }
    const std::optional<int> status = testsupport::WaitForExit(pid, run.limit);
    result.timedOut = !status;
    // The status is that of the bench program, not of the program it started. Death by a signal
    // gives -1 here and leaves `signal` at 0, unlike in RunAsProcess.
    result.exitCode = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    result.trace = testsupport::ReadLines(tracePath);
    result.sections = Sections(result.trace);
    result.output = testsupport::ReadFile(outputPath);
    result.resultFile = ResultFileOf(result.benchDir);
    // The bench lived in another process, so its record comes from the file it kept and not from
    // memory.
    result.transcript = TranscriptLines(result.benchDir + "/bench-transcript.txt");
    result.benchErrors = ErrorLines(result.transcript);
    return result;
}

}  // namespace harness
