#pragma once
// The bench's meters started in-process from a scenario, with the program's configuration
// pointing the GPIB binding at the bench's driver library: the code under test goes through the
// run-time binding, the shared library and the socket exactly as the program does.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gpib/Gpib488.h"
#include "platform/os/TextFile.h"
#include "resources/OstracalStrings.h"
#include "sim/core/BenchContext.h"
#include "sim/meters/SimMetersComponent.h"

class GpibBench {
public:
    GpibBench() {
        char pattern[] = "/tmp/ostra-gpib-XXXXXX";
        const char* root = mkdtemp(pattern);
        if (root)
            m_root = root;
    }
    ~GpibBench() {
        Stop();
        if (!m_root.empty())
            std::system(("rm -rf '" + m_root + "'").c_str());
    }

    // Starts the meters of `scenarioText`; the program's next GPIB call binds to them.
    [[nodiscard]] bool Start(const std::string& scenarioText) {
        ostra::OstracalStrings::Register();
        sim::Scenario scenario;
        std::string error;
        if (m_root.empty() || !scenario.Parse(scenarioText, error)) {
            ADD_FAILURE() << "scenario: " << error;
            return false;
        }
        const sim::BenchDirs dirs = sim::BenchDirs::Under(m_root);
        int err = 0;
        if (!plat::MakeDirectories(dirs.windowsDir, err) || !plat::MakeDirectories(dirs.systemDir, err))
            return false;
        m_context = std::make_unique<sim::BenchContext>(scenario, dirs);
        if (!m_meters.start(*m_context)) {
            for (const auto& p : m_context->Problems())
                ADD_FAILURE() << p;
            return false;
        }
        m_started = true;
        if (!m_context->config().Write(dirs, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        setenv("OSTRA_WINDIR", dirs.windowsDir.c_str(), 1);
        for (const auto& [name, value] : m_context->config().Environment())
            setenv(name.c_str(), value.c_str(), 1);
        plat::GpibUnbind();
        return true;
    }

    void Stop() {
        plat::GpibUnbind();
        if (m_started)
            m_meters.stop();
        m_started = false;
    }

    sim::SimMetersComponent& Meters() { return m_meters; }
    sim::SimGpibBus& Bus() { return *m_meters.Bus(); }
    std::vector<std::string> Received(int primary) { return Bus().Received(primary); }
    // Transcript lines that contain `text`.
    int CountLines(const std::string& text) {
        int n = 0;
        for (const std::string& line : m_context->transcript().Lines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    std::string m_root;
    std::unique_ptr<sim::BenchContext> m_context;
    sim::SimMetersComponent m_meters;
    bool m_started = false;
};

// How many of `commands` equal `command`.
inline int CountOf(const std::vector<std::string>& commands, const std::string& command) {
    int n = 0;
    for (const std::string& c : commands)
        n += c == command ? 1 : 0;
    return n;
}
