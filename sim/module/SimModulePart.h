#pragma once
// One concern of a bench module (its connectors, its acquisitions, its calibration store), with
// the commands it answers in a table of header patterns ('#' stands for a number).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/module/SimScpi.h"

namespace sim {

// A command as a handler sees it: the command and the numbers its header pattern matched.
struct SimCall {
    const SimCommand& command;
    std::vector<long> numbers;

    std::vector<std::string> Arguments() const { return SimArguments(command.args); }
    bool IsQuery() const { return !command.header.empty() && command.header.back() == '?'; }
};

class SimModulePart {
public:
    virtual ~SimModulePart() = default;
    // nullopt when the command is none of this part's; false when it is, but malformed. A query
    // appends its answer (without terminator) to `answer`.
    virtual std::optional<bool> Handle(const SimCommand& command, std::string& answer) = 0;
    // *RST: settings back to their defaults. What the module stores stays.
    virtual void Reset() {}
    // Why the command Handle last gave false for was refused: well formed, but not one this
    // module takes (a probe beyond its width). Empty when it was malformed.
    std::string TakeRefusal() { return std::exchange(m_refusal, std::string()); }

protected:
    // For a handler about to return false.
    void Refuse(std::string why) { m_refusal = std::move(why); }

private:
    std::string m_refusal;
};

template <class Part> struct SimHandler {
    const char* pattern;
    bool (Part::*handler)(const SimCall& call, std::string& answer);
};

template <class Part, size_t N>
std::optional<bool> SimDispatch(Part& part, const SimHandler<Part> (&table)[N], const SimCommand& command,
                                std::string& answer) {
    for (const SimHandler<Part>& entry : table) {
        SimCall call{command, {}};
        if (MatchHeader(entry.pattern, command.header, &call.numbers))
            return (part.*entry.handler)(call, answer);
    }
    return std::nullopt;
}

}  // namespace sim
