#pragma once
// What a finished run leaves as data, beside the result text a person reads: the run's header
// (who, when, with what program, fixture, meters and modules) and every judged quantity with
// its unit, value, limits, verdict and phase. The journal, the history database and the
// certificate are all made from this, so each holds the same facts.
#include <optional>
#include <string>
#include <vector>

namespace results {

enum class Verdict { Pass, Fail, NotMeasured };

// As found: a verification before any adjustment of this run, or the first measurement an
// adjustment makes. As left: what an adjustment leaves, or a verification after one.
enum class Phase { AsFound, AsLeft };

// Where in a sweep a value was measured: the swept setting's name, unit and value ("threshold",
// "mV", 250). Values of one quantity and channel with sweep points make one plot.
struct SweepPoint {
    std::string name;
    std::string unit;
    double value = 0;
};

// The procedure number of no procedure.
constexpr int kNoProcedure = 18;

struct Measurement {
    // The module and where in the run: filled in by the procedure framework.
    int slot = -1;
    std::string model;
    std::string serial;
    int procedure = kNoProcedure;  // the procedure's number (ProcType)
    std::string procedureName;     // "Timebase"
    int section = -1;              // -1: the procedure works on the module as a whole
    std::string sectionName;       // "C0/C1/C2/C3"; empty for no section

    // Filled in by the procedure.
    std::string channel;          // the channel's hardware name ("C3", "CK0"); empty for no one channel
    std::string quantity;         // what was judged, stable across runs ("timebase delta")
    std::string unit;             // "counts", "mV", "ohm", "%", "ps", ...; empty for a plain number
    std::optional<double> value;  // none: it could not be measured (a non-finite value counts so)
    std::optional<double> lower;  // the limits; either may be absent
    std::optional<double> upper;
    Verdict verdict = Verdict::NotMeasured;
    // None: the framework decides (a verification is as left once an adjustment of the same
    // procedure ran on the module earlier in the session, as found otherwise).
    std::optional<Phase> phase;
    std::optional<long long> codeWritten;  // the code an adjustment wrote
    std::optional<SweepPoint> sweep;
    std::string note;  // why it could not be measured, or what else the reader should know
};

// One acquisition module the run worked on, as it identified itself.
struct ModuleIdentity {
    int slot = -1;
    std::string model;
    std::string serial;
    std::string firmware;
    std::string identity;  // its whole *IDN? reply
};

struct RunHeader {
    std::string key;                  // unique to the run: the journal's lines and the database meet on it
    long long time = 0;               // when the run's last procedure cycle ended, seconds since 1970 (UTC)
    std::string date;                 // the same in the station's local time, ISO 8601 with the offset
    std::string mode;                 // "Verification", "Adjustment", ...
    std::string user;                 // "Customer", "Manufacturing", "Probe Vendor"
    std::string byName;               // the operator ("By")
    std::string programVersion;       // OSTRACAL's
    std::optional<double> timeScale;  // only when not 1: the run's waits were shortened
    std::string probe;                // the probe or fixture type the run was set up for
    std::string fixtureModel;         // empty: no fixture board identified
    std::optional<int> fixtureVersion;
    std::string dmmIdentity;    // *IDN? of the multimeter; empty when the run had none
    std::string scopeIdentity;  // *IDN? of the oscilloscope; empty when the run had none
    std::vector<ModuleIdentity> modules;
};

struct Run {
    RunHeader header;
    std::vector<Measurement> measurements;
};

// "Pass", "Fail", "Not measured"; "as found", "as left". The names are what every output writes.
const char* VerdictName(Verdict verdict);
const char* PhaseName(Phase phase);
// The other way; false for any other text.
bool VerdictFromName(const std::string& name, Verdict& verdict);
bool PhaseFromName(const std::string& name, Phase& phase);

// The phase a record carries once stored: as found when none was decided.
inline Phase PhaseOf(const Measurement& m) {
    return m.phase.value_or(Phase::AsFound);
}

// A new run key: 32 hexadecimal digits from the system's random source.
std::string NewRunKey();

// A local time as ISO 8601 with the offset from UTC ("2026-12-18T21:42:07+01:00").
std::string IsoLocalTime(long long unixSeconds);

}  // namespace results
