#pragma once
// The technician's hands on a running bench: moving a probe or a cable to another connector,
// setting or clearing a fault, and looking at what is plugged in and what misbehaves. The
// control channel (SimControlServer) hands its command lines here, and tests in process call it
// directly through sim::Bench.
//
// The bench keeps the scenario as it plays it now: a change edits a copy of it, is checked as
// the scenario was when the bench started (the declared keys, then the component's own checks of
// the values) and only then reaches the component that plays it, which takes it under the lock
// its own threads use. A refused change changes nothing. Each command, its answer or refusal and
// each change are lines of the bench transcript ("control < ...", "control > OK ...",
// "control ! refused ...").
//
// Commands (sim/README.md, "The control channel"):
//   cable <module> section <K> = <connector>   what a [cabling.N] section.K says; the connector's
//                                               other keys (id.K, header.K, ...) go with the old plug
//   cable <module> <key> <K> = <value>          one more key of that connector (id, cal_date, ...)
//   cable <module> weld = <connectors>          the module's merge cables: none, left, right, both
//   fault set <name> <key> = <value>; ...       a [fault.<name>] section, set anew or replaced
//   fault clear <name>
//   state                                       the cabling (the modules' weld keys, the [cabling.N]
//                                               sections) and the faults, as scenario sections
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/core/Scenario.h"
#include "sim/core/ScenarioKeys.h"

namespace sim {

class BenchContext;
class SimComponent;

struct SimControlAnswer {
    bool ok = false;
    std::vector<std::string> lines;  // what comes before the status line (the state)
    std::string text;                // the status line's text, after "OK" or "ERR"

    // As the channel sends it: the lines, then "OK <text>" or "ERR <text>", each with its line
    // feed.
    std::string Wire() const;
};

class SimControl {
public:
    // `keys` are the bench's declared keys; `components` the started components (borrowed).
    SimControl(BenchContext& context, ScenarioKeys keys, std::vector<SimComponent*> components);

    // One command line. Recorded in the transcript with its answer.
    SimControlAnswer Command(std::string_view line);

    // The commands themselves (not recorded as command lines; their changes are).
    // `key` is a connector key of [cabling.N] without its number: "section" plugs `value` in.
    SimControlAnswer Cable(const std::string& module, int section, const std::string& value,
                           const std::string& key = "section", bool quoted = false);
    // `connectors` as [module.N] weld says: none, left, right or both.
    SimControlAnswer Weld(const std::string& module, const std::string& connectors);
    // `keys` as the command writes them: "target = module; module = module.0; kind = stuck".
    SimControlAnswer SetFault(const std::string& name, const std::string& keys);
    SimControlAnswer ClearFault(const std::string& name);
    // The probe on the fixture's PIC moves to `connector` (none: off the PIC).
    SimControlAnswer MovePic(std::optional<int> connector);
    SimControlAnswer State() const;

    // The bench's scenario as it plays now.
    Scenario Current() const;

private:
    SimControlAnswer Dispatch(const std::vector<std::string>& words, std::string_view line);
    SimControlAnswer CableCommand(std::string_view line);
    SimControlAnswer FaultSetCommand(const std::vector<std::string>& words, std::string_view line);
    SimControlAnswer PicCommand(std::string_view line);
    // The [cabling.N] section the module's connectors are read from (a new one when it has none).
    std::string CablingSection(const Scenario& scenario, const std::string& module) const;
    std::vector<std::string> Modules() const;
    // The component that plays the module, with its probe sections; null with the refusal.
    SimComponent* Player(const std::string& module, int& probes, SimControlAnswer& refusal) const;
    std::vector<std::string> CheckedKeys(const Scenario& scenario) const;
    SimComponent* FaultComponent(const std::string& target) const;

    BenchContext& m_context;
    const ScenarioKeys m_keys;
    const std::vector<SimComponent*> m_components;
    mutable std::mutex m_lock;  // one change at a time; guards m_live
    Scenario m_live;
};

}  // namespace sim
