// Wizard run benchmark: the program's main job, "Manufacturing AutoVerify NoWait Timebase" on the
// demo's bench, as a user runs it (ostra-bench run, the scripted display, unattended):
//  - at the bench's time scale 0.01 and at 1, side by side: the same pages, statuses and result
//    lines (the dates, the times of the manufacturing line and the scale's own line aside), and
//    the scaled run's wall time at most a tenth of the other's;
//  - at scale 1 in process, the whole run against the waits the program asked for in it (its
//    Sleeps and the periods of its program thread's timers, counted by the clock): at most 1.01.
//
// Usage: wizard_run_bench [ROUNDS]   (each round runs all three; the medians are compared)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/harness/WizardRun.h"
#include "tests/support/TextFiles.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr double kScaledGoal = 0.1;
constexpr double kWaitsGoal = 1.01;
constexpr double kScale = 0.01;

double SecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The result file without what differs from run to run and between scales: the date, the
// procedures' times and the line of a scaled run.
std::string Comparable(const std::string& resultFile) {
    std::string text = std::regex_replace(resultFile, std::regex("Date: [^\r]*"), "Date:");
    text = std::regex_replace(text, std::regex("Total [^\r]*\r\n"), "");
    return std::regex_replace(text, std::regex("time scale [^\r]*\r\n"), "");
}

std::string Outline(const harness::WizardRunResult& run) {
    std::string outline;
    for (const std::string& title : harness::Titles(run.trace))
        outline += title + "\n";
    for (const harness::SectionResult& section : run.sections)
        outline += section.title + ": " + section.status + "\n";
    return outline + Comparable(run.resultFile);
}

struct Timed {
    harness::WizardRunResult result;
    double seconds = 0;
};

Timed Run(harness::WizardRun run, double scale, bool inProcess, const std::string& dir) {
    run.timeScale = scale;
    std::filesystem::create_directories(dir);
    const auto start = SteadyClock::now();
    Timed timed{inProcess ? harness::RunInProcess(run, dir) : harness::RunUnderBench(run, dir), 0};
    timed.seconds = SecondsSince(start);
    return timed;
}

bool Ran(const Timed& timed, const char* what) {
    const harness::WizardRunResult& r = timed.result;
    if (r.error.empty() && !r.timedOut && r.exitCode == 0 && !r.resultFile.empty())
        return true;
    std::fprintf(stderr, "wizard_run_bench: the run %s failed (exit %d%s): %s\n%s\n", what, r.exitCode,
                 r.timedOut ? ", timed out" : "", r.error.c_str(), r.output.c_str());
    return false;
}

bool PrintRow(const char* name, double measured, double floor, const char* unit, double goal) {
    const double ratio = measured / floor;
    const bool met = ratio <= goal;
    std::printf("%-44s %9.3f %s %9.3f %s %8.4f  <= %.2f %s\n", name, measured, unit, floor, unit, ratio, goal,
                met ? "met" : "MISSED");
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    char pattern[] = "/tmp/ostra-wizard-run-bench-XXXXXX";
    const char* root = ::mkdtemp(pattern);
    if (!root) {
        std::perror("wizard_run_bench: mkdtemp");
        return 2;
    }
    harness::WizardRun run;
    run.scenario = testsupport::ReadFile(OSTRA_DEMO_SCENARIO);
    run.words = {"Manufacturing", "AutoVerify", "NoWait", "Timebase"};
    run.limit = std::chrono::minutes(10);

    std::vector<double> scaled, real, inProcess, asked;
    bool same = true;
    for (int round = 0; round < rounds; ++round) {
        const std::string dir = std::string(root) + "/round" + std::to_string(round);
        const Timed fast = Run(run, kScale, false, dir + "/scaled");
        const Timed slow = Run(run, 1.0, false, dir + "/real");
        const Timed counted = Run(run, 1.0, true, dir + "/in-process");
        if (!Ran(fast, "at the time scale") || !Ran(slow, "at scale 1") || !Ran(counted, "in process"))
            return 2;
        if (Outline(fast.result) != Outline(slow.result)) {
            same = false;
            std::printf("The runs differ:\n--- at scale %g\n%s--- at scale 1\n%s", kScale,
                        Outline(fast.result).c_str(), Outline(slow.result).c_str());
        }
        scaled.push_back(fast.seconds);
        real.push_back(slow.seconds);
        inProcess.push_back(counted.seconds);
        asked.push_back(double(counted.result.askedWaitsMs.value_or(0)) / 1000.0);
    }
    std::filesystem::remove_all(root);

    std::printf("wizard run \"%s\", %d round(s) (medians)\n", "Manufacturing AutoVerify NoWait Timebase",
                rounds);
    std::printf("%-44s %11s %11s %8s  %s\n", "run", "measured", "floor", "ratio", "goal");
    bool met =
        PrintRow("ostra-bench run at 0.01 against scale 1", Median(scaled), Median(real), "s", kScaledGoal);
    met = PrintRow("in process at 1 against its asked waits", Median(inProcess), Median(asked), "s",
                   kWaitsGoal) &&
          met;
    std::printf("same pages, statuses and result lines at both scales: %s\n", same ? "yes" : "NO");
    return met && same ? 0 : 1;
}
