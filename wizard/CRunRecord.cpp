#include "wizard/CRunRecord.h"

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

const char* VerdictName(MeasurementVerdict verdict) {
    switch (verdict) {
    case MeasurementVerdict::Pass:
        return "Pass";
    case MeasurementVerdict::Fail:
        return "Fail";
    case MeasurementVerdict::NotMeasured:
        break;
    }
    return "Not measured";
}

const char* PhaseName(MeasurementPhase phase) {
    return phase == MeasurementPhase::AsLeft ? "as left" : "as found";
}

void CRunRecord::Add(MeasurementRecord measurement, OperMode mode) {
    if (!measurement.phase) {
        const bool adjusted =
            mode != ModeAdjustment && AdjustedInSession(measurement.serial, measurement.procedure);
        measurement.phase = adjusted ? MeasurementPhase::AsLeft : MeasurementPhase::AsFound;
    }
    if (mode == ModeAdjustment) {
        std::lock_guard<std::mutex> guard(SessionLock());
        Adjusted().emplace(measurement.serial, measurement.procedure);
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
