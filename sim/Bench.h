#pragma once
// The whole virtual bench in one object: the components of sim/BenchComponents.cpp, started
// from one scenario in one private directory, with the configuration that points a program at
// them. ostra-bench is a thin main over it; tests run it in-process.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/ScaledClock.h"
#include "sim/control/SimControl.h"
#include "sim/control/SimControlServer.h"
#include "sim/core/BenchContext.h"
#include "sim/core/ScenarioKeys.h"
#include "sim/core/SimComponent.h"

namespace sim {

class Bench {
public:
    explicit Bench(Scenario scenario);
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // The scenario the bench plays when none is given (sim/*/default.scenario).
    static std::string DefaultScenarioText();
    // Every section, key and fault target the bench and its components know.
    static ScenarioKeys KnownKeys();

    // Creates `privateDir` (mode 0700: only the user may enter it) and its directories, starts
    // every component and the control channel and writes the configuration. On failure
    // everything started is stopped again and `error` says why.
    // With `[bench] time_scale` other than 1 the bench puts a clock of that scale in place of the
    // process's clock while it runs (the program in the same process shares it) and hands the
    // scale to the program as OSTRA_TIME_SCALE.
    [[nodiscard]] bool Start(const std::string& privateDir, std::string& error);
    void Stop();

    BenchContext& context() { return *m_context; }
    // The scale the bench runs at (1: the machine's time).
    double TimeScale() const { return m_clock ? m_clock->Scale() : 1.0; }
    // The bench's scaled clock while it runs; null at scale 1.
    plat::ScaledClock* ScaledClock() const { return m_clock.get(); }
    // The technician's hands while the bench runs: re-cabling, faults, the state. The control
    // channel (OSTRA_BENCH_CONTROL in Environment()) reaches the same.
    SimControl& control() { return *m_control; }
    // OSTRA_WINDIR, OSTRA_REGISTRY, OSTRA_BENCH_CONTROL and what the components add.
    std::map<std::string, std::string> Environment() const;
    // Sets Environment() in this process (in-process tests, before they start threads).
    void ApplyEnvironment() const;

    template <class T> T* Component() const {
        for (const auto& component : m_components) {
            if (auto* found = dynamic_cast<T*>(component.get()))
                return found;
        }
        return nullptr;
    }

private:
    void AddBaseConfig();
    // Reads [bench] time_scale and installs its clock; a bad value is a problem.
    void StartClock();
    void StopClock();
    void StartControl();

    Scenario m_scenario;
    std::unique_ptr<BenchContext> m_context;
    std::vector<std::unique_ptr<SimComponent>> m_components;
    size_t m_started = 0;
    std::unique_ptr<plat::ScaledClock> m_clock;
    plat::Clock* m_previousClock = nullptr;
    std::unique_ptr<SimControl> m_control;
    std::unique_ptr<SimControlServer> m_controlServer;
};

}  // namespace sim
