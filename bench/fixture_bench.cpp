// Fixture link benchmark: the driver's exchanges with the bench's fixture board on its paced
// pseudo-terminal line (19200 baud, 10 bits a byte, the board's default processing time), each
// against the physical floor of the same exchange, in one run:
//  - a register read (four bytes on the wire) and a register write (six) through CKalder,
//    whose one-byte answers end when their byte has arrived, guard included: goal at most 1.7
//    on the machine as it is, and at most 2.0 with eight busy threads beside the benchmark (as
//    other work on the machine would run);
//  - the same exchanges with the idle-gap rule (each answer taken once the line has been idle
//    for 20 ms), through OSTRACAL's serial device on a second board: the baseline;
//  - the download and start of the customer monitor (LoadCustMon and RunCustMon) against the
//    pauses after its commands plus the one idle gap it waits for the board's last answer: goal
//    at most 1.02. The records go out on the wire during the pauses, so the wire time adds
//    nothing to the floor.
// Reads, writes and idle-gap exchanges alternate round by round, the loaded reads and writes
// with them, so that drift of the machine hits them alike; each figure is a median. The serial
// settings are the programs' defaults.
//
// Usage: fixture_bench [rounds]
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/core/CIniReader.h"
#include "fixture/CKalder.h"
#include "fixture/CTTYDevice.h"
#include "resources/OstracalStrings.h"
#include "sim/fixture/SimFixtureBoard.h"
#include "sim/fixture/SimFixtureLine.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr double kBaud = 19200;
constexpr double kBitsPerByte = 10;  // 8N1
constexpr double kRegisterGoal = 1.7;
constexpr double kLoadedRegisterGoal = 2.0;
constexpr int kBusyThreads = 8;
constexpr int kLoadBlock = 10;  // rounds measured loaded at a time
constexpr double kDownloadGoal = 1.02;
// The serial device's read interval: a chunk ends once the line has been idle this long.
constexpr double kIdleGapMs = 20;

double WireMs(double bytes) {
    return bytes * kBitsPerByte * 1000.0 / kBaud;
}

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

// The private configuration with the programs' defaults: OSTRACAL.ini names only the port, the
// COM map names the two boards' lines, the registry the system directory with the image.
struct BenchConfig {
    std::string root;

    BenchConfig(const std::string& kalderDevice, const std::string& gapDevice) {
        char pattern[] = "/tmp/ostra-fixture-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        std::filesystem::create_directories(root + "/windows");
        std::filesystem::create_directories(root + "/system");
        std::filesystem::copy_file(OSTRA_FIXTURE_IMAGE, root + "/system/OSTRACAL.hex");
        WriteFile(root + "/registry", "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\OstraR7]\n\"SystemPath\"=sz:" +
                                          root + "/system/\n");
        WriteFile(root + "/windows/OSTRACAL.ini", "[COMPort]\nPortNumber=1\n");
        WriteFile(root + "/windows/OstraPlatform.ini", "[Serial]\nCOM1=" + kalderDevice +
                                                           "\nCOM2=" + gapDevice +
                                                           "\nCOM3=none\nCOM4=none\nCOM5=none\nCOM6=none\n");
        ::setenv("OSTRA_WINDIR", (root + "/windows").c_str(), 1);
        ::setenv("OSTRA_REGISTRY", (root + "/registry").c_str(), 1);
    }
    ~BenchConfig() { std::filesystem::remove_all(root); }
};

// A register transaction done the way the driver did it before its answers had a length: every
// one-byte answer is the chunk that ends when the line has been idle for 20 ms.
class IdleGapLink {
public:
    explicit IdleGapLink(int com) : m_device(com, 0) {}
    bool Connected() const { return m_device.ComportConnected() != 0; }

    bool Exchange(char request, char& answer) {
        char chunk[ostracal::CTTYDevice::kReadCapacity];
        if (m_device.Write(&request, 1) != 1 || m_device.Read(chunk, sizeof chunk, FALSE) != 1)
            return false;
        answer = chunk[0];
        return true;
    }
    bool ReadRegister(WORD address, BYTE& value) {
        char echo = 0, answer = 0;
        const char command = char((address >> 8) | 1);
        const bool ok = Exchange(command, echo) && echo == command && Exchange(char(address & 0xFF), answer);
        value = BYTE(answer);
        return ok;
    }
    bool WriteRegister(WORD address, BYTE value) {
        char echo = 0, current = 0, newEcho = 0;
        const char command = char((address >> 8) & 0xFE);
        return Exchange(command, echo) && echo == command && Exchange(char(address & 0xFF), current) &&
               Exchange(char(value), newEcho) && newEcho == char(value);
    }

    // Brings the board into its customer monitor by the boot monitor's own commands.
    bool StartCustomerMonitor() {
        Send("\x1B");
        if (Answer("\r").find('>') == std::string::npos)
            return false;
        std::ifstream image(OSTRA_FIXTURE_IMAGE);
        Send("D");
        for (std::string line; std::getline(image, line);) {
            line = line.substr(0, line.find_first_of("\r\n"));
            if (!line.empty())
                Send(line);
        }
        std::string answer;
        for (int i = 0; i < 10 && answer.find(sim::SimFixtureBoard::kNoErrors) == std::string::npos; ++i)
            answer += Answer("");
        Send("J");
        Answer("4000");
        const std::string banner = Answer("");
        return !banner.empty() && banner.back() == '\x01';
    }

private:
    void Send(const std::string& text) {
        if (!text.empty())
            (void)m_device.Write(text.data(), text.size());
    }
    std::string Answer(const std::string& request) {
        Send(request);
        char chunk[ostracal::CTTYDevice::kReadCapacity];
        const unsigned long n = m_device.Read(chunk, sizeof chunk, FALSE);
        return std::string(chunk, n);
    }

    ostracal::CTTYDevice m_device;
};

// The CPU the benchmark's own threads share (the driver's, the serial device's, the bench line's),
// so that where the scheduler puts them does not decide the figure; -1 when not pinned.
int PinToOneCpu() {
    const int cpu = ::sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    if (cpu >= 0)
        CPU_SET(cpu, &one);
    if (cpu < 0 || ::sched_setaffinity(0, sizeof one, &one) != 0) {
        std::fprintf(stderr, "fixture_bench: not pinned to one CPU; the figures vary more\n");
        return -1;
    }
    return cpu;
}

// Threads that keep other cores busy while the load is on, and sleep while it is off; never on
// `spare`, the benchmark's own CPU.
class BusyThreads {
public:
    BusyThreads(int count, int spare) {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, spare] {
                AvoidCpu(spare);
                Run();
            });
    }
    ~BusyThreads() {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }
    BusyThreads(const BusyThreads&) = delete;
    BusyThreads& operator=(const BusyThreads&) = delete;

    // Switches the load and lets the threads follow (they look every millisecond).
    void Load(bool on) {
        m_on = on;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

private:
    static void AvoidCpu(int spare) {
        if (spare < 0)
            return;
        cpu_set_t others;
        CPU_ZERO(&others);
        const int cpus = int(std::thread::hardware_concurrency());
        for (int c = 0; c < cpus; ++c) {
            if (c != spare)
                CPU_SET(c, &others);
        }
        if (CPU_COUNT(&others) > 0)
            ::sched_setaffinity(0, sizeof others, &others);
    }

    void Run() {
        unsigned value = 1;
        while (!m_stop) {
            if (!m_on) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            for (int i = 0; i < 100000; ++i)
                value = value * 1664525u + 1013904223u;
            m_sink = value;
        }
    }

    std::atomic<bool> m_on{false};
    std::atomic<bool> m_stop{false};
    std::atomic<unsigned> m_sink{0};
    std::vector<std::thread> m_threads;
};

struct Row {
    const char* name;
    double measuredMs;
    double floorMs;
    double goal;  // 0: none, a baseline
};

bool PrintRows(const std::vector<Row>& rows) {
    bool met = true;
    std::printf("%-40s %11s %11s %8s  %s\n", "exchange", "measured", "floor", "ratio", "goal");
    for (const Row& row : rows) {
        const double ratio = row.measuredMs / row.floorMs;
        std::printf("%-40s %8.2f ms %8.2f ms %8.2f  ", row.name, row.measuredMs, row.floorMs, ratio);
        if (row.goal == 0) {
            std::printf("(baseline)\n");
            continue;
        }
        const bool ok = ratio <= row.goal;
        met = met && ok;
        std::printf("<= %.2f %s\n", row.goal, ok ? "met" : "MISSED");
    }
    return met;
}

int Fail(const char* what) {
    std::fprintf(stderr, "fixture_bench: %s\n", what);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    ostra::OstracalStrings::Register();
    const int benchCpu = PinToOneCpu();  // before any thread starts, so that every one inherits it

    sim::SimFixtureBoard kalderBoard;
    sim::SimFixtureBoard gapBoard;
    sim::SimFixtureLine kalderLine(kalderBoard);
    sim::SimFixtureLine gapLine(gapBoard);
    std::string error;
    if (!kalderLine.Start(error) || !gapLine.Start(error))
        return Fail(error.c_str());
    BenchConfig config(kalderLine.DevicePath(), gapLine.DevicePath());

    CKalder kalder(TRUE);
    if (!kalder.KalderConnected())
        return Fail("the driver did not find the board");

    // Download and start: every record, and ESC, CR, D before them and ESC, CR, J, "4000" after
    // them, are followed by the pause.
    std::ifstream image(OSTRA_FIXTURE_IMAGE);
    int records = 0;
    for (std::string line; std::getline(image, line);) {
        line = line.substr(0, line.find_first_of("\r\n"));
        records += line.empty() ? 0 : 1;
    }
    const double pauseMs = double(CIniReader().MonitorSleep());
    auto loadStart = SteadyClock::now();
    if (!kalder.LoadCustMon() || !kalder.RunCustMon())
        return Fail("the customer monitor did not start");
    const double loadMs = MillisecondsSince(loadStart);
    const double downloadFloorMs = (records + 3 + 4) * pauseMs + kIdleGapMs;

    IdleGapLink gap(2);
    if (!gap.Connected() || !gap.StartCustomerMonitor())
        return Fail("the idle-gap link did not reach the customer monitor");

    BusyThreads busy(kBusyThreads, benchCpu);
    std::vector<double> reads, writes, loadedReads, loadedWrites, gapReads, gapWrites;
    auto readAndWrite = [&](int round, std::vector<double>& readTimes, std::vector<double>& writeTimes) {
        BYTE value = 0;
        auto start = SteadyClock::now();
        if (!kalder.ReadRegister(CKalder::kRegVersion, value))
            return false;
        readTimes.push_back(MillisecondsSince(start));
        start = SteadyClock::now();
        if (!kalder.WriteRegister(CKalder::kRegPulse, BYTE(round), 0xFF))
            return false;
        writeTimes.push_back(MillisecondsSince(start));
        return true;
    };
    for (int i = 0; i < rounds; ++i) {
        if (i % kLoadBlock == 0) {
            busy.Load(true);
            for (int k = i; k < std::min(rounds, i + kLoadBlock); ++k) {
                if (!readAndWrite(k, loadedReads, loadedWrites))
                    return Fail("register read or write failed with the machine loaded");
            }
            busy.Load(false);
        }
        if (!readAndWrite(i, reads, writes))
            return Fail("register read or write failed");

        BYTE value = 0;
        auto start = SteadyClock::now();
        if (!gap.ReadRegister(CKalder::kRegVersion, value))
            return Fail("idle-gap register read failed");
        gapReads.push_back(MillisecondsSince(start));

        start = SteadyClock::now();
        if (!gap.WriteRegister(CKalder::kRegPulse, BYTE(i)))
            return Fail("idle-gap register write failed");
        gapWrites.push_back(MillisecondsSince(start));
    }

    std::printf("fixture link at 19200 baud, %d rounds (medians), download with a %.0f ms pause\n", rounds,
                pauseMs);
    const bool met = PrintRows({
        {"register read, CKalder", Median(reads), WireMs(4), kRegisterGoal},
        {"register read, CKalder, 8 busy threads", Median(loadedReads), WireMs(4), kLoadedRegisterGoal},
        {"register write, CKalder", Median(writes), WireMs(6), kRegisterGoal},
        {"register write, CKalder, 8 busy threads", Median(loadedWrites), WireMs(6), kLoadedRegisterGoal},
        {"register read, idle-gap rule", Median(gapReads), WireMs(4), 0},
        {"register write, idle-gap rule", Median(gapWrites), WireMs(6), 0},
        {"download and start (pauses + idle gap)", loadMs, downloadFloorMs, kDownloadGoal},
    });
    return met ? 0 : 1;
}
