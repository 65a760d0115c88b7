#pragma once
// The record of one wizard run: every judged quantity the procedures reported, in the order they
// came. The wizard data owns it; the procedures add to it through the framework
// (CProcedure::RecordMeasurement). The run's phase rule spans the program's session: a module
// whose procedure was adjusted earlier in the session is verified "as left".
#include <string>
#include <vector>

#include "wizard/MeasurementRecord.h"

class CRunRecord {
public:
    // Adds a measurement; its phase is decided here when the procedure left it open, and an
    // adjustment's measurements mark the module's procedure adjusted for the rest of the session.
    void Add(MeasurementRecord measurement, OperMode mode);
    const std::vector<MeasurementRecord>& Measurements() const { return m_measurements; }
    void Clear() { m_measurements.clear(); }

    // Whether an adjustment of `procedure` ran on the module of this serial number in this
    // session.
    static bool AdjustedInSession(const std::string& serial, ProcType procedure);
    // Forgets the session's adjustments (tests).
    static void ForgetSession();

private:
    std::vector<MeasurementRecord> m_measurements;
};
