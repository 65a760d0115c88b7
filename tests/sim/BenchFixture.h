#pragma once
// Runs the virtual bench in-process for a test: a scenario, a private directory (under TMPDIR)
// that is removed afterwards, and the environment (OSTRA_WINDIR, OSTRA_REGISTRY) pointing the
// platform layers at it. One bench per test; the environment is restored when it ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "sim/Bench.h"

namespace simtest {

class ScopedBench {
public:
    // Starts the bench; a failure to start fails the test (check Started()).
    explicit ScopedBench(const std::string& scenarioText) {
        // Under TMPDIR, so a test that points TMPDIR into its own directory (for its death
        // tests' children) gets the bench's directory removed with it.
        std::string pattern = (std::filesystem::temp_directory_path() / "ostra-test.XXXXXX").string();
        const char* dir = ::mkdtemp(pattern.data());
        if (!dir) {
            ADD_FAILURE() << "cannot create a temporary directory";
            return;
        }
        m_dir = dir;
        sim::Scenario scenario;
        std::string error;
        if (!scenario.Parse(scenarioText, error)) {
            ADD_FAILURE() << "scenario: " << error;
            return;
        }
        m_bench = std::make_unique<sim::Bench>(scenario);
        if (!m_bench->Start(m_dir, error)) {
            ADD_FAILURE() << error;
            m_bench.reset();
            return;
        }
        for (const auto& [name, value] : m_bench->Environment()) {
            const char* old = std::getenv(name.c_str());
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }

    ~ScopedBench() {
        if (m_bench)
            m_bench->Stop();
        m_bench.reset();
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        if (!m_dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
        }
    }

    ScopedBench(const ScopedBench&) = delete;
    ScopedBench& operator=(const ScopedBench&) = delete;

    bool Started() const { return m_bench != nullptr; }
    sim::Bench& bench() { return *m_bench; }
    sim::BenchContext& context() { return m_bench->context(); }
    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir;
    std::unique_ptr<sim::Bench> m_bench;
    std::map<std::string, std::optional<std::string>> m_saved;
};

}  // namespace simtest
