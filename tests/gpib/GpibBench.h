#pragma once
// The bench's meters started in-process from a scenario, with the program's GPIB binding made
// anew against the bench's driver library: the code under test goes through the run-time
// binding, the shared library and the socket exactly as the program does.
#include <memory>
#include <string>
#include <vector>

#include "platform/gpib/Gpib488.h"
#include "resources/OstracalStrings.h"
#include "sim/meters/SimMetersComponent.h"
#include "tests/support/ScopedBench.h"

class GpibBench {
public:
    ~GpibBench() { Stop(); }

    // Starts the bench of `scenarioText`; the program's next GPIB call binds to its meters.
    [[nodiscard]] bool Start(const std::string& scenarioText) {
        ostra::OstracalStrings::Register();
        m_bench = std::make_unique<testsupport::ScopedBench>(scenarioText);
        if (!m_bench->Started())
            return false;
        plat::GpibUnbind();
        return true;
    }

    void Stop() {
        plat::GpibUnbind();
        m_bench.reset();
    }

    sim::SimMetersComponent& Meters() { return *m_bench->bench().Component<sim::SimMetersComponent>(); }
    sim::SimGpibBus& Bus() { return *Meters().Bus(); }
    std::vector<std::string> Received(int primary) { return Bus().Received(primary); }
    // Transcript lines that contain `text`.
    int CountLines(const std::string& text) {
        int n = 0;
        for (const std::string& line : m_bench->context().transcript().Lines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    std::unique_ptr<testsupport::ScopedBench> m_bench;
};

// How many of `commands` equal `command`.
inline int CountOf(const std::vector<std::string>& commands, const std::string& command) {
    int n = 0;
    for (const std::string& c : commands)
        n += c == command ? 1 : 0;
    return n;
}
