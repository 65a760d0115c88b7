#pragma once
// The script language of the scripted run (see README, "Driving the programs by script"): one
// action per line, '#' starts a comment outside quotes, strings in double quotes with the
// escapes \" \\ \n \r and \t. A script plays on a ScriptTarget, so the same script drives the
// scripted display and the real windows of the Qt display.
#include <string>
#include <vector>

#include "platform/ui_scripted/BenchChannel.h"
#include "platform/ui_scripted/ScriptTarget.h"

namespace plat::scripted {

struct ScriptStep {
    int line = 0;
    std::string verb;                // "wait", "answer", "click", ...
    std::vector<std::string> words;  // the arguments, strings unquoted
    std::vector<bool> quoted;        // which arguments were quoted strings
};

// Why a script did not load or a step failed: the line (0 when the script could not be read)
// and the reason.
struct ScriptError {
    int line = 0;
    std::string reason;
};

// A step limit in seconds, as "timeout" takes it, in milliseconds; false with the reason when
// it is not a number or out of range.
bool ParseStepLimit(const std::string& seconds, DWORD& ms, std::string& why);

class Script {
public:
    // False when a line does not parse; `error` names the line and the reason.
    bool Parse(const std::string& text, ScriptError& error);
    // Reads and parses the script at `path`: a file, or a pipe or FIFO whose writer has
    // `limitMs` (a step's limit) to send it whole. A directory, a file that cannot be read, a
    // script larger than 1 MiB or one that does not end in time is refused with its reason.
    bool Load(const char* path, ScriptError& error, DWORD limitMs);
    const std::vector<ScriptStep>& Steps() const { return m_steps; }

    // Where "bench" statements go (borrowed; null: the channel the environment names).
    void SetBenchChannel(BenchChannel* channel) { m_bench = channel; }

    // Plays the steps on `target`; on failure `error` names the step's line and the reason.
    bool Run(ScriptTarget& target, ScriptError& error) const;
    static Result RunStep(ScriptTarget& target, const ScriptStep& step, DWORD& timeoutMs,
                          BenchChannel* bench = nullptr);

private:
    std::vector<ScriptStep> m_steps;
    BenchChannel* m_bench = nullptr;
};

}  // namespace plat::scripted
