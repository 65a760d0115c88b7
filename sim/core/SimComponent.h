#pragma once
// One part of the virtual bench (the mainframe, the fixture board, the GPIB bus...). The bench
// creates every component (sim/BenchComponents.cpp), starts them in that order, writes the
// configuration they put into the context, runs the program, and stops them in reverse order.
// While the bench runs, its control channel (sim/control/SimControl.h) may change what a
// technician's hands change: the cabling and the faults.
#include <optional>
#include <string>

namespace sim {

class BenchContext;
class Scenario;
class ScenarioKeys;

class SimComponent {
public:
    virtual ~SimComponent() = default;
    // A short name for messages ("frame", "fixture").
    virtual const char* Name() const = 0;
    // The scenario sections, keys and fault targets the component reads (sim/README.md lists
    // them all); the bench refuses a scenario with any other before a component starts.
    virtual void DeclareKeys(ScenarioKeys& keys) const = 0;
    // Reads the scenario, opens its endpoints and adds its configuration. Returns false after
    // calling context.Problem() with the reason; the bench then stops what already started.
    // A component whose sections are absent from the scenario starts and does nothing.
    virtual bool start(BenchContext& context) = 0;
    // Closes the endpoints and ends the component's threads; called once after a successful
    // start, and safe to call when start failed part-way.
    virtual void stop() = 0;

    // Changes while the bench runs, from its control channel, one at a time. `before` is the
    // bench's scenario as it plays now, `after` the same with the change made. A component that
    // cannot take the change changes nothing and says why; the checks are those of start(), and
    // a problem recorded in `after` refuses the change too. Thread-safe against the component's
    // own threads.
    //
    // Whether the component plays the module of this section, and that module's probe sections.
    virtual bool HasModule(const std::string& section, int& probes) const;
    // The module's cabling is now what `after` says.
    virtual bool Recable(const Scenario& after, const std::string& module, std::string& why);
    // Whether [fault.N] sections of this target are the component's.
    virtual bool TakesFaults(const std::string& target) const;
    // The component's faults are now those of `after`; `changed` is the [fault.N] section set or
    // cleared (its counts start again).
    virtual bool ApplyFaults(const Scenario& before, const Scenario& after, const std::string& changed,
                             std::string& why);
    // Whether the component moves the probe on the fixture's PIC ([pic] connector).
    virtual bool HasPic() const;
    // The PIC's connector is now `connector` (none: no connector on the PIC).
    virtual bool MovePic(std::optional<int> connector, std::string& why);
};

}  // namespace sim
