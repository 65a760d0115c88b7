#pragma once
// The bench's GPIB bus with its multimeter and oscilloscope, served on a local socket in the
// private directory; the program reaches it through the bench's driver library, which this
// component names in OstraPlatform.ini ([GPIB] Library) and points at the socket.
//
// Scenario keys (all optional; without [gpib], [dmm] and [scope] the component does nothing):
//   [gpib]  timeout_ms = N        no bus wait lasts longer (a 10 s time-out shrinks for tests)
//   [dmm]   address = 22, secondary = 0..30 (absent: none), model = 34401A | 34410A,
//           identity = <whole *IDN? reply>, terminals = front | rear, volts = <a fixed input;
//           without it the meter measures what the fixture board's DMM mux routes to it: the
//           paddle-board voltage for selection 3, else 0 V>, offset_volts, noise_volts, seed,
//           readings = <replies to the measurement in turn, separated by "|", sent as written>
//   [scope] address = 1, secondary, model = ZEN 420 (any of the identities the program knows),
//           identity, counts_per_second = 16, counts = 3,3,8 (replies to the count query in
//           turn), amplitude = 0.8, low = 0, rise = 1.2e-9, fall = 1.3e-9, spread = 0.005
//   [fault.N] target = dmm | scope | gpib, kind =
//           absent    (dmm, scope) no listener at the address
//           silent    (dmm, scope) listens but never answers
//           rear      (dmm) the rear terminals are selected
//           nan       (dmm) readings are not numbers
//           overload  (dmm) every reading is an overload
//           no_library (gpib) the configured driver library does not exist
//           no_board  (gpib) the library finds no board: every call fails with ENEB
#include <memory>
#include <string>

#include "sim/core/SimComponent.h"
#include "sim/meters/SimDmm.h"
#include "sim/meters/SimGpibBus.h"
#include "sim/meters/SimGpibServer.h"
#include "sim/meters/SimScope.h"

namespace sim {

// The faults the scenario injects into the meters and the bus.
struct SimMetersFaults {
    bool dmmAbsent = false, dmmSilent = false, dmmRear = false, dmmNan = false;
    bool dmmOverload = false, scopeAbsent = false, scopeSilent = false;
    bool noLibrary = false, noBoard = false;
};

class SimMetersComponent : public SimComponent {
public:
    const char* Name() const override { return "meters"; }
    void DeclareKeys(ScenarioKeys& keys) const override;
    bool start(BenchContext& context) override;
    void stop() override;

    // The instruments' faults and the board's presence change while the bus runs; no_library
    // names the driver library in the configuration written at the start only.
    bool TakesFaults(const std::string& target) const override;
    bool ApplyFaults(const Scenario& before, const Scenario& after, const std::string& changed,
                     std::string& why) override;

    // Wires the meter's input (the fixture's measurement path) and the oscilloscope's channels
    // (the module's analog outputs). May be called before or after start.
    void SetDmmInput(SimDmmInput input);
    void SetScopeInput(SimScopeInput input);

    // Null until started, or when the scenario has no such instrument.
    SimGpibBus* Bus() const { return m_bus.get(); }
    SimDmm* Dmm() const { return m_dmm; }
    SimScope* Scope() const { return m_scope; }

    // The bench's GPIB driver library, found beside the running program as the build and an
    // installation lay it out.
    static std::string DriverLibraryPath();

private:
    static bool ReadFaults(const Scenario& scenario, SimMetersFaults& faults, std::string& why);
    static SimDmmConfig::Reading DmmReading(const SimMetersFaults& faults);
    SimDmmConfig DmmConfig(BenchContext& context, const SimMetersFaults& faults);
    bool ScopeConfig(BenchContext& context, const SimMetersFaults& faults, SimScopeConfig& config);
    void WriteConfig(BenchContext& context, const std::string& socketPath, const std::string& library,
                     const SimMetersFaults& faults);

    std::unique_ptr<SimGpibBus> m_bus;
    std::unique_ptr<SimGpibServer> m_server;
    SimDmm* m_dmm = nullptr;
    SimScope* m_scope = nullptr;
    bool m_rearByScenario = false;  // [dmm] terminals = rear
    SimDmmInput m_dmmInput;
    SimScopeInput m_scopeInput;
};

}  // namespace sim
