#pragma once
// One part of the virtual bench (the mainframe, the fixture board, the GPIB bus...). The bench
// creates every component (sim/BenchComponents.cpp), starts them in that order, writes the
// configuration they put into the context, runs the program, and stops them in reverse order.
namespace sim {

class BenchContext;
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
};

}  // namespace sim
