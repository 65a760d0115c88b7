// Fixture link benchmark, in one run against two boards of the bench on pseudo-terminals:
//  1. a register read through CKalder (two one-byte requests through the serial device's
//     threads) against the same four bytes exchanged directly on a pseudo-terminal with the
//     same 20 ms gap rule, interleaved; the goal is a ratio of at most 1.15;
//  2. the download of the customer monitor image against the sum of its pauses.
// Usage: fixture_bench [rounds]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "app/core/CIniReader.h"
#include "fixture/CKalder.h"
#include "platform/serial/SerialPort.h"
#include "resources/OstracalStrings.h"
#include "sim/fixture/SimFixtureBoard.h"
#include "sim/fixture/SimFixtureLine.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double MillisecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The private configuration: OSTRACAL.ini with the default pause, the COM map, the registry.
struct BenchConfig {
    std::string root;

    BenchConfig(const std::string& kalderDevice) {
        char pattern[] = "/tmp/ostra-fixture-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        std::filesystem::create_directories(root + "/windows");
        std::filesystem::create_directories(root + "/system");
        std::filesystem::copy_file(OSTRA_FIXTURE_IMAGE, root + "/system/OSTRACAL.hex");
        WriteFile(root + "/registry", "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\OstraR7]\n\"SystemPath\"=sz:" +
                                          root + "/system/\n");
        WriteFile(root + "/windows/OSTRACAL.ini", "[COMPort]\nPortNumber=1\n");
        WriteFile(root + "/windows/OstraPlatform.ini",
                  "[Serial]\nCOM1=" + kalderDevice +
                      "\nCOM2=none\nCOM3=none\nCOM4=none\nCOM5=none\nCOM6=none\n");
        ::setenv("OSTRA_WINDIR", (root + "/windows").c_str(), 1);
        ::setenv("OSTRA_REGISTRY", (root + "/registry").c_str(), 1);
    }
    ~BenchConfig() { std::filesystem::remove_all(root); }
};

// The direct side: the port set up as the serial device sets it up, used from this thread.
class DirectLine {
public:
    explicit DirectLine(const std::string& device) {
        m_ok = bool(m_port.OpenPath(device));
        plat::SerialLineState state;
        state.baud = 19200;
        m_ok = m_ok && bool(m_port.SetLineState(state)) && bool(m_port.SetTimeouts({20, 10, 100, 10, 100}));
    }
    bool Ok() const { return m_ok; }

    void Send(const std::string& bytes) {
        (void)m_port.Write(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
    // One request and the chunk that answers it.
    std::string Exchange(const std::string& request) {
        Send(request);
        uint8_t buffer[1024];
        plat::SerialTransfer got = m_port.Read(buffer);
        return std::string(reinterpret_cast<const char*>(buffer), got.count);
    }

    // Brings the board into its customer monitor by the boot monitor's own commands.
    bool StartCustomerMonitor() {
        Send("\x1B");
        if (Exchange("\r").find('>') == std::string::npos)
            return false;
        std::ifstream image(OSTRA_FIXTURE_IMAGE);
        std::string records = "D";
        for (std::string line; std::getline(image, line);)
            records += line.substr(0, line.find_first_of("\r\n"));
        Send(records);
        std::string answer;
        for (int i = 0; i < 50 && answer.find(sim::SimFixtureBoard::kNoErrors) == std::string::npos; ++i)
            answer += Exchange("");
        Exchange("J4000");
        return Exchange("").back() == '\x01';
    }

private:
    plat::SerialPort m_port;
    bool m_ok = false;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
    ostra::OstracalStrings::Register();

    sim::SimFixtureBoard kalderBoard;
    sim::SimFixtureBoard directBoard;
    sim::SimFixtureLine kalderLine(kalderBoard);
    sim::SimFixtureLine directLine(directBoard);
    std::string error;
    if (!kalderLine.Start(error) || !directLine.Start(error)) {
        std::fprintf(stderr, "fixture_bench: %s\n", error.c_str());
        return 2;
    }
    BenchConfig config(kalderLine.DevicePath());

    CKalder kalder(TRUE);
    if (!kalder.KalderConnected()) {
        std::fprintf(stderr, "fixture_bench: the driver did not find the board\n");
        return 2;
    }

    // Download: every line and the prompt's ESC, CR and the D command are followed by the pause.
    std::ifstream image(OSTRA_FIXTURE_IMAGE);
    int lines = 0;
    for (std::string line; std::getline(image, line);)
        lines += line.find_first_not_of("\r\n") != std::string::npos;
    const double pauseMs = double(CIniReader().MonitorSleep());
    auto loadStart = SteadyClock::now();
    if (!kalder.LoadCustMon() || !kalder.RunCustMon()) {
        std::fprintf(stderr, "fixture_bench: the customer monitor did not start\n");
        return 2;
    }
    const double loadMs = MillisecondsSince(loadStart);
    const double pausesMs = (lines + 3 + 2) * pauseMs;  // + ESC, CR, D; + J, "4000"

    DirectLine direct(directLine.DevicePath());
    if (!direct.Ok() || !direct.StartCustomerMonitor()) {
        std::fprintf(stderr, "fixture_bench: the direct line did not reach the customer monitor\n");
        return 2;
    }

    std::vector<double> viaKalder, viaPty;
    for (int i = 0; i < rounds; ++i) {
        BYTE value = 0;
        auto start = SteadyClock::now();
        if (!kalder.ReadRegister(0x8020, value)) {
            std::fprintf(stderr, "fixture_bench: register read failed\n");
            return 2;
        }
        viaKalder.push_back(MillisecondsSince(start));

        start = SteadyClock::now();
        std::string echo = direct.Exchange("\x81");
        std::string answer = direct.Exchange("\x20");
        viaPty.push_back(MillisecondsSince(start));
        if (echo != "\x81" || answer.size() != 1) {
            std::fprintf(stderr, "fixture_bench: direct exchange failed\n");
            return 2;
        }
    }

    const double kalderMedian = Median(viaKalder), ptyMedian = Median(viaPty);
    const double kalderMean = std::accumulate(viaKalder.begin(), viaKalder.end(), 0.0) / rounds;
    const double ptyMean = std::accumulate(viaPty.begin(), viaPty.end(), 0.0) / rounds;
    const double ratio = kalderMedian / ptyMedian;
    std::printf("register read, %d rounds interleaved\n", rounds);
    std::printf("  CKalder::ReadRegister   median %7.2f ms  mean %7.2f ms\n", kalderMedian, kalderMean);
    std::printf("  direct on the pty       median %7.2f ms  mean %7.2f ms\n", ptyMedian, ptyMean);
    std::printf("  ratio (median)          %7.3f  (goal <= 1.15: %s)\n", ratio,
                ratio <= 1.15 ? "met" : "missed");
    std::printf("image download and start, %d lines, pause %.0f ms\n", lines, pauseMs);
    std::printf("  LoadCustMon+RunCustMon  %7.0f ms\n", loadMs);
    std::printf("  sum of its pauses       %7.0f ms  (ratio %.3f)\n", pausesMs, loadMs / pausesMs);
    return ratio <= 1.15 ? 0 : 1;
}
