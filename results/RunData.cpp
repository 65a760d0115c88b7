/*
 * Turns verdicts and phases into the texts the outputs carry and back again, makes run keys and
 * writes local times. The reading functions compare with what the naming functions return, so a
 * changed name holds in both directions.
 */
#include "results/RunData.h"

#include <cstdio>
#include <ctime>
#include <random>

namespace results {

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass:
        return "Pass";
    case Verdict::Fail:
        return "Fail";
    case Verdict::NotMeasured:
        break;
    }
    return "Not measured";
}

const char* PhaseName(Phase phase) {
    return phase == Phase::AsLeft ? "as left" : "as found";
}

// The comparison is exact, case included. On false `verdict` keeps the caller's value, so a caller
// can preset its default.
bool VerdictFromName(const std::string& name, Verdict& verdict) {
    for (Verdict v : {Verdict::Pass, Verdict::Fail, Verdict::NotMeasured}) {
        if (name == VerdictName(v)) {
            verdict = v;
            return true;
        }
    }
    return false;
}

bool PhaseFromName(const std::string& name, Phase& phase) {
    for (Phase p : {Phase::AsFound, Phase::AsLeft}) {
        if (name == PhaseName(p)) {
            phase = p;
            return true;
        }
    }
    return false;
}

std::string NewRunKey() {
    std::random_device source;
    std::string key;
    // Four draws of eight zero-padded digits keep the length at 32.
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(source()));
        key += part;
    }
    return key;
}

std::string IsoLocalTime(long long unixSeconds) {
    const std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&time, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff;
    // The sign comes off before dividing: -12600 seconds gives 210 minutes, written "-03:30".
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[32] = {};
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return std::string(stamp) + zone;
}

}  // namespace results
