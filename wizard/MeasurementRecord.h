#pragma once
// One judged quantity of a run, as the run's record keeps it beside the result text: which
// module, procedure, section and channel; the quantity with its unit, its value and limits and
// the verdict; whether it was found so (before any adjustment) or left so (after one); the code
// an adjustment wrote. The text lines stay what the person reads; the record is what the
// journal, the history and the certificate are made of.
#include <optional>
#include <string>

#include "wizard/WizTypes.h"

enum class MeasurementVerdict { Pass, Fail, NotMeasured };

// As found: a verification before any adjustment of this run, or the first measurement an
// adjustment makes. As left: what an adjustment leaves, or a verification after one.
enum class MeasurementPhase { AsFound, AsLeft };

struct MeasurementRecord {
    // The module and where in the run: filled in by the procedure framework.
    int slot = -1;
    std::string model;
    std::string serial;
    ProcType procedure = ProcNone;
    int section = -1;  // -1: the procedure works on the module as a whole

    // Filled in by the procedure.
    std::string channel;          // the channel's hardware name ("C3", "CK0"); empty for no one channel
    std::string quantity;         // what was judged, stable across runs ("timebase delta")
    std::string unit;             // "counts", "mV", "ohm", "%", "ps", ...
    std::optional<double> value;  // none: it could not be measured
    std::optional<double> lower;  // the limits; either may be absent
    std::optional<double> upper;
    MeasurementVerdict verdict = MeasurementVerdict::NotMeasured;
    // None: the framework decides (a verification is as left once an adjustment of the same
    // procedure ran on the module earlier in the session, as found otherwise).
    std::optional<MeasurementPhase> phase;
    std::optional<long long> codeWritten;  // the code an adjustment wrote
};

const char* VerdictName(MeasurementVerdict verdict);  // "Pass", "Fail", "Not measured"
const char* PhaseName(MeasurementPhase phase);        // "as found", "as left"
