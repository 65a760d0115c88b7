// Adjustment tool benchmark: burning all 26 tests into the board's NVRAM through the tool's
// fixture link, against the sum of the link's fixed pauses in that burn (three
// blocks of a prompt, an address and Examine, then one pause per byte). The link also waits for
// each byte's answer; the goal is that this adds at most 10 % to the pauses.
// Usage: adjust_burn_bench [pause ms]   (default: the program's own 100 ms)
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "adjust/CKalderComm.h"
#include "adjust/KalderTest.h"
#include "resources/adjust/AdjustStrings.h"
#include "sim/fixture/SimFixtureBoard.h"
#include "sim/fixture/SimFixtureLine.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr double kGoal = 1.10;

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The private configuration: the COM map with the board on COM1, the tool's pacing.
struct BenchConfig {
    std::string root;

    BenchConfig(const std::string& device, int pauseMs) {
        char pattern[] = "/tmp/ostra-adjust-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        std::filesystem::create_directories(root + "/windows");
        std::string serial = "[Serial]\nCOM0=none\nCOM1=" + device + "\n";
        for (int com = 2; com <= 6; ++com)
            serial += "COM" + std::to_string(com) + "=none\n";
        WriteFile(root + "/windows/OstraPlatform.ini", serial);
        WriteFile(root + "/windows/OstraCalAdjust.ini",
                  "[Kalder]\nCommandPause=" + std::to_string(pauseMs) + "\n");
        ::setenv("OSTRA_WINDIR", (root + "/windows").c_str(), 1);
        ::setenv("OSTRA_REGISTRY", (root + "/registry").c_str(), 1);
    }
    ~BenchConfig() { std::filesystem::remove_all(root); }
};

std::array<uint8_t, 12> EntryOf(const KalderTest& t) {
    auto lo = [](int32_t v) { return static_cast<uint8_t>(v & 0xFF); };
    auto hi = [](int32_t v) { return static_cast<uint8_t>((v >> 8) & 0x0F); };
    return {lo(t.dac0A), hi(t.dac0A), lo(t.dac0B), hi(t.dac0B), lo(t.dac1A), hi(t.dac1A),
            lo(t.dac1B), hi(t.dac1B), t.pulse,     t.shClock,   t.shData0,   t.shData1};
}

}  // namespace

int main(int argc, char** argv) {
    const int pauseMs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    adjust::AdjustStrings::Register();

    sim::SimFixtureBoard board;
    sim::SimFixtureLine line(board);
    std::string error;
    if (!line.Start(error)) {
        std::fprintf(stderr, "adjust_burn_bench: %s\n", error.c_str());
        return 2;
    }
    BenchConfig config(line.DevicePath(), pauseMs);

    const auto connectStart = SteadyClock::now();
    CKalderComm link;  // ends the process when the board is not found
    const double connectMs =
        std::chrono::duration<double, std::milli>(SteadyClock::now() - connectStart).count();

    std::array<KalderTest, kKalderTestCount> tests{};
    for (int t = 0; t < kKalderTestCount; ++t) {
        tests[static_cast<size_t>(t)] = KalderDefaultTest(t);
        tests[static_cast<size_t>(t)].dac0A = 0x100 + t;
        tests[static_cast<size_t>(t)].dac1B = 0xE00 + t;
    }
    int bytes = 0;
    const auto start = SteadyClock::now();
    const BOOL burnt = link.BurnTests(tests.data(), 0, kKalderTestCount - 1, [&] { ++bytes; });
    const double burnMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
    line.Stop();

    int wrong = 0;
    for (int t = 0; t < kKalderTestCount; ++t)
        wrong += board.NvramEntry(t) != EntryOf(tests[static_cast<size_t>(t)]);
    // Per block: ESC and one CR of the prompt, N and the address, Examine (twice the pause).
    const double pausesMs = double(pauseMs) * (3 * 6 + bytes);
    const double ratio = burnMs / pausesMs;

    std::printf("adjust_burn_bench: pause %d ms; connecting and identifying the board took %.0f ms\n",
                pauseMs, connectMs);
    std::printf("  burning all %d tests: %d bytes in %.0f ms; the sum of the pauses: %.0f ms\n",
                kKalderTestCount, bytes, burnMs, pausesMs);
    std::printf("  ratio %.3f (goal: at most %.2f); %s\n", ratio, kGoal,
                !burnt || wrong ? "the board's NVRAM does not hold the tests"
                                : "the board's NVRAM holds every test");
    return burnt && wrong == 0 && ratio <= kGoal ? 0 : 1;
}
