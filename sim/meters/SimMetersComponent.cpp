/*
 * Builds the GPIB bus, its multimeter and its oscilloscope from the scenario, serves the bus on a
 * socket and writes the configuration that leads the program to it. The start method reads the
 * faults, attaches the instruments, starts the server, and writes the configuration only when all
 * of that has worked. Later changes come through ApplyFaults and the two input setters, which
 * alter the instruments inside the bus's Locked call because client requests may be running. The
 * bus pointer doubles as the sign that there is something to change: while it is null, inputs are
 * only remembered and fault changes are refused.
 */
#include "sim/meters/SimMetersComponent.h"

#include <sys/stat.h>

#include <cctype>
#include <iterator>

#include "sim/core/BenchContext.h"
#include "sim/core/ScenarioKeys.h"
#include "sim/core/SimText.h"
#include "sim/gpiblib/SimGpibWire.h"

#include "platform/os/Paths.h"

#ifndef OSTRA_SIMGPIB_LIBRARY_RELATIVE
#error "the build names the bench's GPIB library, relative to the bench, in OSTRA_SIMGPIB_LIBRARY_RELATIVE"
#endif

namespace sim {
namespace {

// Joined to the bench's root directory; the whole path has to fit a Unix socket address, so a very
// long root makes the server's Start fail.
constexpr const char* kSocketName = "gpib.sock";
// Named in the configuration when the scenario wants the driver library missing.
constexpr const char* kMissingLibrary = "/nonexistent/ostra-bench/libgpib.so.0";

// Ties a target and kind in the scenario to the flag they set. The pointer to member lets
// ReadFaults handle every fault in one loop, so a new fault needs a flag and a row in the table.
struct FaultName {
    const char* target;
    const char* kind;
    bool SimMetersFaults::*flag;
};
constexpr FaultName kFaults[] = {
    {"dmm", "absent", &SimMetersFaults::dmmAbsent},     {"dmm", "silent", &SimMetersFaults::dmmSilent},
    {"dmm", "rear", &SimMetersFaults::dmmRear},         {"dmm", "nan", &SimMetersFaults::dmmNan},
    {"dmm", "overload", &SimMetersFaults::dmmOverload}, {"scope", "absent", &SimMetersFaults::scopeAbsent},
    {"scope", "silent", &SimMetersFaults::scopeSilent}, {"gpib", "no_library", &SimMetersFaults::noLibrary},
    {"gpib", "no_board", &SimMetersFaults::noBoard},
};

// Strips blanks and tabs at both ends, so " 3 " gives "3"; text of nothing else gives an empty
// string.
std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Appends to counts as it goes, so after a failure the list may hold the values before the bad
// one; the caller then gives up the whole configuration. For "3,3,8" the items start at 0, 2 and
// 4, and pos 6 is past the size of 5 and ends the loop. Each value must lie in 0 to 1000000, which
// also keeps the cast to int from overflowing.
bool ParseCounts(const std::string& text, std::vector<int>& counts) {
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos)
            comma = text.size();
        const auto value = ParseScenarioInteger(Trimmed(text.substr(pos, comma - pos)));
        if (!value || *value < 0 || *value > 1000000)
            return false;
        counts.push_back(static_cast<int>(*value));
        pos = comma + 1;
    }
    return true;
}

// Primary 0..30; secondary 0..30 in the scenario, 0x60 + n on the bus, 0 when absent. False when
// either is out of range (a problem of the scenario).
bool ReadAddress(BenchContext& context, const char* section, int fallback, int& primary, int& secondary) {
    const Scenario& scenario = context.scenario();
    // The reads below return a number either way, so a grown problem list is how an address out of
    // range is noticed.
    const size_t problems = scenario.Problems().size();
    primary = static_cast<int>(scenario.Integer(section, "address", fallback, 0, 30));
    // A secondary address of 0 becomes 0x60 and 5 becomes 0x65, so a configured 0 stays distinct
    // from the plain 0 that means none.
    secondary = scenario.Has(section, "secondary")
                    ? 0x60 + static_cast<int>(scenario.Integer(section, "secondary", 0, 0, 30))
                    : 0;
    return scenario.Problems().size() == problems;
}

}  // namespace

// Lists the keys that start, ReadAddress, DmmConfig and ScopeConfig read; a key added there
// belongs here as well.
void SimMetersComponent::DeclareKeys(ScenarioKeys& keys) const {
    keys.Section("gpib", {"timeout_ms"});
    keys.Section("dmm", {"address", "secondary", "model", "identity", "terminals", "volts", "offset_volts",
                         "noise_volts", "seed", "readings"});
    keys.Section("scope", {"address", "secondary", "model", "identity", "counts_per_second", "counts",
                           "amplitude", "low", "rise", "fall", "spread"});
    for (const char* target : {"dmm", "scope", "gpib"})
        keys.FaultTarget(target, {});
}

bool SimMetersComponent::start(BenchContext& context) {
    const Scenario& scenario = context.scenario();
    const bool wanted =
        scenario.HasSection("gpib") || scenario.HasSection("dmm") || scenario.HasSection("scope");
    SimMetersFaults faults;
    std::string why;
    // Read before the check for a GPIB section, so an unknown fault kind fails the start even on a
    // bench without meters.
    if (!ReadFaults(scenario, faults, why)) {
        context.Problem(why);
        return false;
    }
    // Leaves m_bus null, which ApplyFaults and the input setters test for.
    if (!wanted)
        return true;

    SimGpibBusOptions options;
    options.boardPresent = !faults.noBoard;
    options.timeoutCapMs = static_cast<int>(scenario.Integer("gpib", "timeout_ms", 0, 0, 3600000));
    m_bus = std::make_unique<SimGpibBus>(options);
    m_bus->SetTranscript(&context.transcript());
    // An absent instrument is there but does not listen, so a fault set later can take it away
    // and clearing it brings it back.
    if (scenario.HasSection("dmm")) {
        // DmmConfig also sets m_rearByScenario, which ApplyFaults needs later.
        SimDmmConfig config = DmmConfig(context, faults);
        if (!ReadAddress(context, "dmm", 22, config.primary, config.secondary))
            return false;
        auto dmm = std::make_unique<SimDmm>(config);
        // Without a fixed input the meter measures what the fixture board routes to it (0 V
        // without a board).
        if (!m_dmmInput && !scenario.Has("dmm", "volts")) {
            // The function keeps the world's address, so the world must outlive the meter's use of
            // it.
            SimWorld* world = &context.world();
            m_dmmInput = [world] { return world->MeterVolts(); };
        }
        dmm->SetInput(m_dmmInput);
        dmm->SetPresent(!faults.dmmAbsent);
        // Ownership moves to the bus; m_dmm is a plain pointer for reaching the meter's own
        // methods, and m_scope below is the same for the oscilloscope.
        m_dmm = static_cast<SimDmm*>(m_bus->Attach(std::move(dmm)));
    }
    if (scenario.HasSection("scope")) {
        SimScopeConfig config;
        if (!ScopeConfig(context, faults, config) ||
            !ReadAddress(context, "scope", 1, config.primary, config.secondary))
            return false;
        auto scope = std::make_unique<SimScope>(config);
        scope->SetInput(m_scopeInput);
        scope->SetPresent(!faults.scopeAbsent);
        m_scope = static_cast<SimScope*>(m_bus->Attach(std::move(scope)));
    }

    const std::string socketPath = context.dirs().root + "/" + kSocketName;
    // Started after the instruments are attached, so the first client already finds them on the
    // bus.
    m_server = std::make_unique<SimGpibServer>(*m_bus);
    std::string error;
    if (!m_server->Start(socketPath, error)) {
        context.Problem("GPIB bus: " + error);
        return false;
    }
    const std::string library = DriverLibraryPath();
    struct stat info {};
    // With no_library the configuration names kMissingLibrary instead, so the real file need not
    // exist.
    if (!faults.noLibrary && stat(library.c_str(), &info) != 0) {
        context.Problem("GPIB bus: the bench's driver library is missing: " + library);
        return false;
    }
    WriteConfig(context, socketPath, library, faults);
    context.transcript().Event("GPIB0", "bus at " + socketPath);
    return true;
}

// Ends the serving only. The bus and the instruments stay until the component is destroyed, so
// pointers from Bus, Dmm and Scope remain usable after this.
void SimMetersComponent::stop() {
    if (m_server)
        m_server->Stop();
}

void SimMetersComponent::SetDmmInput(SimDmmInput input) {
    // Kept even when there is no meter yet, because start hands the stored input to the meter it
    // creates.
    m_dmmInput = input;
    if (m_bus && m_dmm)
        m_bus->Locked([&] { m_dmm->SetInput(input); });
}

void SimMetersComponent::SetScopeInput(SimScopeInput input) {
    m_scopeInput = input;
    if (m_bus && m_scope)
        m_bus->Locked([&] { m_scope->SetInput(input); });
}

bool SimMetersComponent::TakesFaults(const std::string& target) const {
    return target == "dmm" || target == "scope" || target == "gpib";
}

// Makes every check before touching an instrument, so a refused change leaves the running bus as
// it was and says why.
bool SimMetersComponent::ApplyFaults(const Scenario& before, const Scenario& after,
                                     const std::string& changed, std::string& why) {
    // When the changed section was removed, the new scenario has no target for it and the old one
    // tells which instrument it was about.
    const std::string target = ToLower(after.Has(changed, "target") ? after.Text(changed, "target")
                                                                    : before.Text(changed, "target"));
    if (!m_bus) {
        why = "[" + changed + "] target " + target + ": the bench has no GPIB bus ([gpib], [dmm] or [scope])";
        return false;
    }
    if ((target == "dmm" && !m_dmm) || (target == "scope" && !m_scope)) {
        why = "[" + changed + "] target " + target + ": the bench has no [" + target + "]";
        return false;
    }
    // Both scenarios are looked at because removing no_library is as impossible on a running bench
    // as adding it.
    for (const Scenario* scenario : {&before, &after}) {
        if (ToLower(scenario->Text(changed, "kind")) == "no_library") {
            why = "[" + changed + "] kind no_library: the driver library is named when the bench starts only";
            return false;
        }
    }
    // All fault sections are read afresh, not just the changed one. Flags start false, so a
    // removed fault is cleared while the others stay set.
    SimMetersFaults faults;
    if (!ReadFaults(after, faults, why))
        return false;
    // One lock covers both instruments, so no request handled under it sees only part of the new
    // faults.
    m_bus->Locked([&] {
        if (m_dmm) {
            m_dmm->SetPresent(!faults.dmmAbsent);
            // The scenario's own terminals setting is merged in, so clearing a rear fault doesn't
            // switch a meter configured as rear to the front.
            m_dmm->SetFaults(DmmReading(faults), faults.dmmRear || m_rearByScenario);
        }
        if (m_scope) {
            m_scope->SetPresent(!faults.scopeAbsent);
            m_scope->SetSilent(faults.scopeSilent);
        }
    });
    m_bus->SetBoardPresent(!faults.noBoard);
    return true;
}

// The meter has a single reading mode, so the order here decides between faults set together:
// silent wins over nan, and nan over overload. With nan and overload both set, the result is
// NotANumber.
SimDmmConfig::Reading SimMetersComponent::DmmReading(const SimMetersFaults& faults) {
    if (faults.dmmSilent)
        return SimDmmConfig::Reading::Silent;
    if (faults.dmmNan)
        return SimDmmConfig::Reading::NotANumber;
    if (faults.dmmOverload)
        return SimDmmConfig::Reading::Overload;
    return SimDmmConfig::Reading::Normal;
}

// Only sets flags and never clears one, so callers pass a fresh SimMetersFaults. Two sections
// naming the same fault set the same flag, and removing one of them leaves the fault in force.
bool SimMetersComponent::ReadFaults(const Scenario& scenario, SimMetersFaults& faults, std::string& why) {
    for (const std::string& section : scenario.SectionsWithPrefix("fault.")) {
        const std::string target = ToLower(scenario.Text(section, "target"));
        // Faults of other targets are passed over without a complaint, as they are not this
        // component's to judge.
        if (target != "dmm" && target != "scope" && target != "gpib")
            continue;
        const std::string kind = ToLower(scenario.Text(section, "kind"));
        bool known = false;
        for (const FaultName& fault : kFaults) {
            // Target and kind must match in the same row: "nan" is known for dmm, but for scope it
            // is reported as an error.
            if (target == fault.target && kind == fault.kind) {
                faults.*fault.flag = true;
                known = true;
            }
        }
        if (!known) {
            why = "[" + section + "] kind '" + kind + "' is not a fault of " + target;
            return false;
        }
    }
    return true;
}

SimDmmConfig SimMetersComponent::DmmConfig(BenchContext& context, const SimMetersFaults& faults) {
    const Scenario& scenario = context.scenario();
    SimDmmConfig config;
    config.model = scenario.Text("dmm", "model", "34401A");
    config.identity = scenario.Text("dmm", "identity");
    m_rearByScenario = ToLower(scenario.Text("dmm", "terminals", "front")) == "rear";
    config.rearTerminals = faults.dmmRear || m_rearByScenario;
    config.inputVolts = scenario.Number("dmm", "volts", 0.0);
    config.offsetVolts = scenario.Number("dmm", "offset_volts", 0.0);
    config.noiseVolts = scenario.Number("dmm", "noise_volts", 0.0, 0.0, 1000.0);
    config.seed = static_cast<unsigned>(scenario.Integer("dmm", "seed", 1, 0, 0xFFFFFFFF));
    const std::string readings = scenario.Text("dmm", "readings");
    // An empty text gives no scripted readings. Otherwise "1|2" gives two, with pos going 0, 2, 4
    // and stopping past the size of 3. "1||2" keeps an empty reading in the middle, and blanks
    // around the bars are removed.
    for (size_t pos = 0; !readings.empty() && pos <= readings.size();) {
        size_t bar = readings.find('|', pos);
        if (bar == std::string::npos)
            bar = readings.size();
        config.scriptedReadings.push_back(Trimmed(readings.substr(pos, bar - pos)));
        pos = bar + 1;
    }
    config.reading = DmmReading(faults);
    return config;
}

bool SimMetersComponent::ScopeConfig(BenchContext& context, const SimMetersFaults& faults,
                                     SimScopeConfig& config) {
    const Scenario& scenario = context.scenario();
    config.model = scenario.Text("scope", "model", "ZEN 420");
    config.identity = scenario.Text("scope", "identity");
    config.countsPerSecond = scenario.Number("scope", "counts_per_second", 16.0, 0.0, 1e6);
    config.spread = scenario.Number("scope", "spread", 0.005, 0.0, 1.0);
    config.silent = faults.scopeSilent;
    // The fallback is the value the config object starts with, so the signal's defaults are kept
    // in its type and not repeated here.
    config.signal.amplitude = scenario.Number("scope", "amplitude", config.signal.amplitude);
    config.signal.low = scenario.Number("scope", "low", config.signal.low);
    config.signal.rise = scenario.Number("scope", "rise", config.signal.rise);
    config.signal.fall = scenario.Number("scope", "fall", config.signal.fall);
    // Without the key scriptedCounts stays as constructed; a malformed list is a problem of the
    // scenario and stops the start.
    if (scenario.Has("scope", "counts") &&
        !ParseCounts(scenario.Text("scope", "counts"), config.scriptedCounts)) {
        context.Problem("[scope] counts must be a list of counts such as 3,3,8");
        return false;
    }
    return true;
}

std::string SimMetersComponent::DriverLibraryPath() {
    return plat::ProgramRelativePath(OSTRA_SIMGPIB_LIBRARY_RELATIVE);
}

void SimMetersComponent::WriteConfig(BenchContext& context, const std::string& socketPath,
                                     const std::string& library, const SimMetersFaults& faults) {
    // The two halves travel separately: the library's path goes into the platform ini, the
    // socket's path into an environment variable.
    context.config().SetIni(BenchConfig::kPlatformIni, "GPIB", "Library",
                            faults.noLibrary ? kMissingLibrary : library);
    context.config().SetEnv(kGpibSocketEnv, socketPath);
}

}  // namespace sim
