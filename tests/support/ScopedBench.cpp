/*
 * Parses the scenario, starts the bench in dir() and only then sets the variables it asks for, so
 * a failed start leaves the environment alone. Parse and start errors fail the test and leave
 * Started() false.
 */
#include "tests/support/ScopedBench.h"

#include <gtest/gtest.h>

namespace testsupport {

ScopedBench::ScopedBench(const std::string& scenarioText, const std::string& keptDir) : m_keptDir(keptDir) {
    // Empty when TempDir could not make its directory, which has already failed the test.
    if (dir().empty())
        return;
    sim::Scenario scenario;
    std::string error;
    if (!scenario.Parse(scenarioText, error)) {
        ADD_FAILURE() << "scenario: " << error;
        return;
    }
    m_bench = std::make_unique<sim::Bench>(scenario);
    if (!m_bench->Start(dir(), error)) {
        ADD_FAILURE() << error;
        m_bench.reset();
        return;
    }
    for (const auto& [name, value] : m_bench->Environment())
        m_environment.push_back(std::make_unique<ScopedEnv>(name.c_str(), value));
}

ScopedBench::~ScopedBench() {
    if (m_bench)
        m_bench->Stop();
    m_bench.reset();
    // The environment comes back in the reverse order it was set.
    while (!m_environment.empty())
        m_environment.pop_back();
}

}  // namespace testsupport
