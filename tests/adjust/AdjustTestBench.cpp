/*
 * Serves simulated fixture boards inside the test process and records what reaches them. Each
 * board gets its own line, whose device path is written to OstraPlatform.ini, so boards have to be
 * added before the link that should find them is made. Observers log the bytes sent to the boards
 * under m_logLock, while message boxes go to one list for the whole process, because their handler
 * is a plain function without a bench to refer to.
 */
#include "tests/adjust/AdjustTestBench.h"

#include <gtest/gtest.h>

#include "platform/os/MessageBoxHook.h"
#include "resources/adjust/AdjustStrings.h"

namespace adjusttest {
namespace {

std::mutex g_boxLock;
std::vector<std::string> g_boxes;

int RecordBox(const char* text, const char*, UINT style) {
    {
        std::lock_guard<std::mutex> lock(g_boxLock);
        g_boxes.emplace_back(text ? text : "");
    }
    return plat::DefaultMessageBoxAnswer(style);
}

}  // namespace

// The line is built from the board, so board has to stay declared first: it is then constructed
// before line and destroyed after it.
struct AdjustTestBench::Port {
    explicit Port(sim::SimFixtureConfig config) : board(std::move(config)), line(board) {}
    sim::SimFixtureBoard board;
    sim::SimFixtureLine line;
};

AdjustTestBench::AdjustTestBench(unsigned pauseMs, unsigned answerWaitMs) {
    adjust::AdjustStrings::Register();  // as the tool does at start-up
    plat::SetMessageBoxHandler(&RecordBox);
    TakeBoxes();
    SetTiming(pauseMs, answerWaitMs);
    WritePlatformIni();
}

AdjustTestBench::~AdjustTestBench() {
    // Stops the lines while the logs still exist: m_received and m_contactOrder are declared after
    // m_ports and so are destroyed before it.
    for (auto& [com, port] : m_ports)
        port->line.Stop();
    plat::SetMessageBoxHandler(nullptr);
}

sim::SimFixtureBoard& AdjustTestBench::AddBoard(int com, sim::SimFixtureConfig config) {
    auto port = std::make_unique<Port>(std::move(config));
    port->line.SetObserver([this, com](char direction, std::span<const uint8_t> bytes) {
        if (direction != '<')
            return;
        std::lock_guard<std::mutex> lock(m_logLock);
        // An empty log marks the first contact, so a port enters the order once, and again only
        // after ClearLogs.
        if (m_received[com].empty())
            m_contactOrder.push_back(com);
        m_received[com].append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    });
    std::string error;
    EXPECT_TRUE(port->line.Start(error)) << error;
    sim::SimFixtureBoard& board = port->board;
    m_ports[com] = std::move(port);
    WritePlatformIni();
    return board;
}

void AdjustTestBench::AddSilentPort(int com) {
    sim::SimFixtureConfig config;
    config.faults.silent = true;
    AddBoard(com, config);
}

void AdjustTestBench::SetTiming(unsigned pauseMs, unsigned answerWaitMs) const {
    m_sandbox.WriteIni("OstraCalAdjust.ini", "[Kalder]\nCommandPause=" + std::to_string(pauseMs) +
                                                 "\nAnswerWait=" + std::to_string(answerWaitMs) + "\n");
}

void AdjustTestBench::WritePlatformIni() const {
    std::string text = "[Serial]\n";
    // A board added under a number outside 0 to 6 gets no entry.
    for (int com = 0; com <= 6; ++com) {
        auto found = m_ports.find(com);
        text += "COM" + std::to_string(com) + "=" +
                (found == m_ports.end() ? std::string("none") : found->second->line.DevicePath()) + "\n";
    }
    m_sandbox.WriteIni("OstraPlatform.ini", text);
}

std::string AdjustTestBench::Received(int com) const {
    std::lock_guard<std::mutex> lock(m_logLock);
    auto found = m_received.find(com);
    return found == m_received.end() ? "" : found->second;
}

std::vector<int> AdjustTestBench::ContactOrder() const {
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_contactOrder;
}

void AdjustTestBench::ClearLogs() {
    std::lock_guard<std::mutex> lock(m_logLock);
    m_received.clear();
    m_contactOrder.clear();
}

std::vector<std::string> AdjustTestBench::TakeBoxes() {
    std::lock_guard<std::mutex> lock(g_boxLock);
    std::vector<std::string> boxes;
    boxes.swap(g_boxes);
    return boxes;
}

}  // namespace adjusttest
