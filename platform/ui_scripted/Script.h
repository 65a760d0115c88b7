#pragma once
// The script language of the scripted display (see README, "Driving the programs by script"):
// one action per line, '#' starts a comment outside quotes, strings in double quotes with \" and
// \\ escapes.
#include <string>
#include <vector>

#include "platform/ui_scripted/Driver.h"

namespace plat::scripted {

struct ScriptStep {
    int line = 0;
    std::string verb;                // "wait", "answer", "click", ...
    std::vector<std::string> words;  // the arguments, strings unquoted
    std::vector<bool> quoted;        // which arguments were quoted strings
};

class Script {
public:
    // False with the line's error when a line does not parse.
    bool Parse(const std::string& text, std::string& error);
    bool Load(const char* path, std::string& error);
    const std::vector<ScriptStep>& Steps() const { return m_steps; }

    // Plays the steps through `driver`; on failure *failedLine is the step's line.
    Result Run(Driver& driver, int* failedLine) const;
    static Result RunStep(Driver& driver, const ScriptStep& step, DWORD& timeoutMs);

private:
    std::vector<ScriptStep> m_steps;
};

}  // namespace plat::scripted
