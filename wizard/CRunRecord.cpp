/*
 * Keeps the judged quantities of one run under a run key and settles the phase of those that
 * arrive without one. The measurements belong to each record, while the set of adjusted serial
 * number and procedure pairs is shared by the whole process behind one lock. Clear therefore
 * starts a new run without losing the adjustments made earlier.
 */
#include "wizard/CRunRecord.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

namespace {

std::mutex& SessionLock() {
    static std::mutex lock;
    return lock;
}

std::set<std::pair<std::string, ProcType>>& Adjusted() {
    static std::set<std::pair<std::string, ProcType>> adjusted;
    return adjusted;
}

}  // namespace

CRunRecord::CRunRecord() : m_key(results::NewRunKey()) {}

void CRunRecord::Clear() {
    m_measurements.clear();
    m_key = results::NewRunKey();
}

void CRunRecord::RemoveProcedureSection(ProcType procedure, int section) {
    // Sections 0 and -1 share their result lines, so they are emptied together.
    const auto same = [&](const MeasurementRecord& m) {
        return m.procedure == procedure && (m.section == section || (m.section <= 0 && section <= 0));
    };
    m_measurements.erase(std::remove_if(m_measurements.begin(), m_measurements.end(), same),
                         m_measurements.end());
}

void CRunRecord::Add(MeasurementRecord measurement, OperMode mode) {
    if (!measurement.phase) {
        // An adjustment's own open measurements stay as found, even on a module that was already
        // adjusted.
        const bool adjusted =
            mode != ModeAdjustment &&
            AdjustedInSession(measurement.serial, static_cast<ProcType>(measurement.procedure));
        measurement.phase = adjusted ? MeasurementPhase::AsLeft : MeasurementPhase::AsFound;
    }
    if (mode == ModeAdjustment) {
        // AdjustedInSession has released the lock by now; holding it across that call would
        // deadlock, since std::mutex is not recursive.
        std::lock_guard<std::mutex> guard(SessionLock());
        Adjusted().emplace(measurement.serial, static_cast<ProcType>(measurement.procedure));
    }
    m_measurements.push_back(std::move(measurement));
}

bool CRunRecord::AdjustedInSession(const std::string& serial, ProcType procedure) {
    std::lock_guard<std::mutex> guard(SessionLock());
    return Adjusted().contains({serial, procedure});
}

void CRunRecord::ForgetSession() {
    std::lock_guard<std::mutex> guard(SessionLock());
    Adjusted().clear();
}
