#pragma once
// The virtual bench in-process for a test: one scenario, a private directory under the test's
// temporary directory that goes with the bench, and the environment (OSTRA_WINDIR,
// OSTRA_REGISTRY, OSTRA_BENCH_CONTROL and what the components add) pointing the platform layers
// and a script's bench statements at it while the bench lives. One bench at a time; start it before the code
// under test starts threads.
#include <memory>
#include <string>
#include <vector>

#include "sim/Bench.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class ScopedBench {
public:
    // Starts the bench; a failure to start fails the test (check Started()). With `keptDir` the
    // private directory is that one (made when missing) and stays after the bench.
    explicit ScopedBench(const std::string& scenarioText, const std::string& keptDir = {});
    ~ScopedBench();
    ScopedBench(const ScopedBench&) = delete;
    ScopedBench& operator=(const ScopedBench&) = delete;

    bool Started() const { return m_bench != nullptr; }
    sim::Bench& bench() { return *m_bench; }
    sim::BenchContext& context() { return m_bench->context(); }
    const std::string& dir() const { return m_keptDir.empty() ? m_dir.Path() : m_keptDir; }

private:
    TempDir m_dir{"ostra-bench-test"};
    std::string m_keptDir;
    std::unique_ptr<sim::Bench> m_bench;
    std::vector<std::unique_ptr<ScopedEnv>> m_environment;
};

}  // namespace testsupport
