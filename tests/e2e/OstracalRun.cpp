/*
 * Runs the program under the bench as a child process and reads back what it left behind.
 * RunOstracal writes the script into workDir, builds the environment and command line, spawns the
 * bench, waits at most kRunLimit and fills a RunOutcome. Apart from the exit status, results come
 * back through files in workDir: the trace and the captured output. TraceString and BoxTexts then
 * pick strings out of the trace lines by scanning text, not by parsing JSON.
 */
#include "tests/e2e/OstracalRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/TextFiles.h"
#include "tests/support/Wait.h"

extern char** environ;

namespace e2etest {
namespace {

// A run takes well under a second; the limit only keeps a hang from stalling the suite.
constexpr auto kRunLimit = std::chrono::seconds(60);
// Each script step's own limit, so a step that cannot succeed fails long before kRunLimit.
constexpr const char* kStepLimitSeconds = "10";

// A prefix ending in "=" drops exactly that variable, while OSTRA_UI_ drops a whole family.
// Dropping them keeps the caller's shell from adding a second value for a name set in RunOstracal.
bool Inherited(const std::string& entry) {
    // The bench sets the configuration variables itself; the display is chosen here.
    for (const char* prefix :
         {"OSTRA_UI_", "OSTRA_DISPLAY=", "OSTRA_WINDIR=", "OSTRA_REGISTRY=", "QT_QPA_PLATFORM="}) {
        if (entry.rfind(prefix, 0) == 0)
            return false;
    }
    return true;
}

}  // namespace

RunOutcome RunOstracal(const std::string& workDir, const std::string& scenarioPath, const std::string& script,
                       const std::vector<std::string>& args, const RunOptions& options) {
    RunOutcome outcome;
    outcome.benchDir = workDir + "/bench";
    const std::string scriptPath = workDir + "/run.script";
    const std::string tracePath = workDir + "/run.jsonl";
    const std::string outputPath = workDir + "/output.txt";
    testsupport::WriteFile(scriptPath, script);

    std::vector<std::string> env = {options.realWindows ? "OSTRA_DISPLAY=qt" : "OSTRA_DISPLAY=scripted",
                                    "OSTRA_UI_SCRIPT=" + scriptPath, "OSTRA_UI_TRACE=" + tracePath,
                                    std::string("OSTRA_UI_TIMEOUT=") + kStepLimitSeconds};
    if (options.realWindows) {
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
        if (!options.snapshotDir.empty())
            env.push_back("OSTRA_UI_SNAPSHOTS=" + options.snapshotDir);
    }
    for (char** e = environ; *e; ++e) {
        if (Inherited(*e))
            env.emplace_back(*e);
    }
    std::vector<std::string> command = {OSTRA_BENCH_PROGRAM, "run", scenarioPath,          "--keep",
                                        outcome.benchDir,    "--",  OSTRA_OSTRACAL_PROGRAM};
    command.insert(command.end(), args.begin(), args.end());

    // Both arrays point into the strings of command and env, so neither vector may change before
    // the spawn. posix_spawn finds the end of each by its null pointer.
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
    // File actions run in the order added: descriptor 1 must be the file before 2 is duplicated
    // from it, or errors would go to the parent's output.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so the watchdog reaches the program the bench started as well.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    // The error number is the return value, not errno, and argv[0] is taken as a path without a
    // PATH search.
    const int error = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        outcome.output = "cannot start " + command[0];
        return outcome;
    }
    const std::optional<int> status = testsupport::WaitForExit(pid, kRunLimit);
    outcome.timedOut = !status;
    // A child ended by a signal also gives -1; timedOut tells the two apart.
    outcome.exitCode = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    outcome.trace = testsupport::ReadLines(tracePath);
    outcome.output = testsupport::ReadFile(outputPath);
    return outcome;
}

// Matches `"key":"` exactly, so a space after the colon or a value that is not a string gives
// nullopt. The first match in the line wins.
std::optional<std::string> TraceString(const std::string& line, const std::string& key) {
    const std::string opening = "\"" + key + "\":\"";
    size_t at = line.find(opening);
    if (at == std::string::npos)
        return std::nullopt;
    std::string value;
    for (size_t i = at + opening.size(); i < line.size(); ++i) {
        char c = line[i];
        if (c == '"')
            return value;
        if (c != '\\' || i + 1 >= line.size()) {
            value += c;
            continue;
        }
        char escaped = line[++i];
        switch (escaped) {
        case 'n':
            value += '\n';
            break;
        case 'r':
            value += '\r';
            break;
        case 't':
            value += '\t';
            break;
        case 'u':
            // Only bytes (Latin-1) are written this way.
            if (i + 4 < line.size()) {
                value += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
                i += 4;
            }
            break;
        default:
            value += escaped;
        }
    }
    return std::nullopt;  // unterminated
}

// A box without a text still adds an entry, so the count stays that of the boxes.
std::vector<std::string> BoxTexts(const std::vector<std::string>& trace) {
    std::vector<std::string> texts;
    for (const std::string& line : trace) {
        if (TraceString(line, "event") == "box")
            texts.push_back(TraceString(line, "text").value_or("(no text)"));
    }
    return texts;
}

}  // namespace e2etest
