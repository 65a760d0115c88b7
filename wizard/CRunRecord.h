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
    CRunRecord();

    // Adds a measurement; its phase is decided here when the procedure left it open, and an
    // adjustment's measurements mark the module's procedure adjusted for the rest of the session.
    void Add(MeasurementRecord measurement, OperMode mode);
    const std::vector<MeasurementRecord>& Measurements() const { return m_measurements; }
    // The run's key (results::RunHeader::key): one run however often it is saved; a new one
    // when the record starts again.
    const std::string& Key() const { return m_key; }
    // Empties the record for a new run, under a new key.
    void Clear();
    // Forgets what a procedure recorded in a section, as its result lines are emptied when the
    // section's results page runs it again.
    void RemoveProcedureSection(ProcType procedure, int section);

    // Whether an adjustment of `procedure` ran on the module of this serial number in this
    // session.
    static bool AdjustedInSession(const std::string& serial, ProcType procedure);
    // Forgets the session's adjustments (tests).
    static void ForgetSession();

private:
    std::vector<MeasurementRecord> m_measurements;
    std::string m_key;
};
