#pragma once
// The adjustment tool's link tests, in-process: the configuration stand-ins in a temporary
// directory, fixture boards served on pseudo-terminals that OstraPlatform.ini maps to COM numbers
// (COM 0 to 6 without a board have no device), the tool's pacing in its profile file, and every
// message box the link shows, answered with its default button.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/fixture/SimFixtureBoard.h"
#include "sim/fixture/SimFixtureLine.h"
#include "tests/support/ConfigSandbox.h"

namespace adjusttest {

class AdjustTestBench {
public:
    // Short pauses keep the tests quick (the benchmark runs with the program's own).
    explicit AdjustTestBench(unsigned pauseMs = 5, unsigned answerWaitMs = 500);
    ~AdjustTestBench();
    AdjustTestBench(const AdjustTestBench&) = delete;
    AdjustTestBench& operator=(const AdjustTestBench&) = delete;

    sim::SimFixtureBoard& AddBoard(int com, sim::SimFixtureConfig config = {});
    // A board that never answers: the port opens, nothing comes back.
    void AddSilentPort(int com);
    // The pacing for links made from now on.
    void SetTiming(unsigned pauseMs, unsigned answerWaitMs) const;

    std::string Received(int com) const;
    std::vector<int> ContactOrder() const;
    void ClearLogs();
    // The texts of the message boxes shown since the last call.
    std::vector<std::string> TakeBoxes();

private:
    struct Port;
    void WritePlatformIni() const;

    testsupport::ConfigSandbox m_sandbox;
    std::map<int, std::unique_ptr<Port>> m_ports;
    mutable std::mutex m_logLock;
    std::map<int, std::string> m_received;
    std::vector<int> m_contactOrder;
};

}  // namespace adjusttest
