#pragma once
// What a component of the bench works with: the scenario, the configuration being prepared, the
// private directory, the bench transcript and the physics the instruments share.
#include <mutex>
#include <string>
#include <vector>

#include "sim/core/BenchConfig.h"
#include "sim/core/BenchTranscript.h"
#include "sim/core/Scenario.h"
#include "sim/core/SimWorld.h"

namespace sim {

class BenchContext {
public:
    BenchContext(Scenario scenario, BenchDirs dirs)
        : m_scenario(std::move(scenario)), m_dirs(std::move(dirs)) {}
    BenchContext(const BenchContext&) = delete;
    BenchContext& operator=(const BenchContext&) = delete;

    const Scenario& scenario() const { return m_scenario; }
    BenchConfig& config() { return m_config; }
    const BenchConfig& config() const { return m_config; }
    const BenchDirs& dirs() const { return m_dirs; }
    BenchTranscript& transcript() { return m_transcript; }
    SimWorld& world() { return m_world; }

    // A reason why the bench cannot run as the scenario asks (start-up only).
    void Problem(const std::string& text);
    std::vector<std::string> Problems() const;

private:
    Scenario m_scenario;
    BenchDirs m_dirs;
    BenchConfig m_config;
    BenchTranscript m_transcript;
    SimWorld m_world;
    mutable std::mutex m_lock;
    std::vector<std::string> m_problems;
};

}  // namespace sim
