#pragma once
// One run of the real OSTRACAL program on the virtual bench, as a user would start it:
//     ostra-bench run <scenario> --keep <dir>/bench -- ostracal <args>
// with the scripted display (or the Qt display offscreen), a script of user actions and a trace of
// what the program showed.
// The run is bounded: at the limit the bench and the program are killed.
#include <optional>
#include <string>
#include <vector>

namespace e2etest {

struct RunOutcome {
    int exitCode = -1;  // the program's, through the bench; -1 when killed or not started
    bool timedOut = false;
    std::vector<std::string> trace;  // one JSON object per line
    std::string output;              // standard output and error of the bench and the program
    std::string benchDir;            // the bench's private directory, kept for inspection
    std::string systemDir() const { return benchDir + "/system/"; }
};

struct RunOptions {
    // In real windows: the Qt display, offscreen; the same script drives its widgets.
    bool realWindows = false;
    // With realWindows: where the windows' pictures go (none when empty).
    std::string snapshotDir;
};

// Runs the program in `workDir` (an existing, empty directory the caller owns).
RunOutcome RunOstracal(const std::string& workDir, const std::string& scenarioPath, const std::string& script,
                       const std::vector<std::string>& args = {"Manufacturing"},
                       const RunOptions& options = {});

// The decoded value of the string field `key` of one trace line; nullopt when there is none.
std::optional<std::string> TraceString(const std::string& line, const std::string& key);

// The texts of the message boxes in the trace, in the order they were shown.
std::vector<std::string> BoxTexts(const std::vector<std::string>& trace);

}  // namespace e2etest
