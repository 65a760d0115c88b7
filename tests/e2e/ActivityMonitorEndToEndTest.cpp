// The probe activity monitor through the real OSTRACAL program on the bench, started with
// ActivityMonitor and driven by a script: the button of the selection, instruction, results and
// finish pages opens "Activity"; an OstraM230 of four sections gives eight rows labelled from
// section 3's second half at the top down to section 0's first half, a Tarn module of two sections
// four; stuck channels light their lamps; a lamp that keeps its value is traced once; pressing the
// button again brings the open window forward; closing and opening again rebuilds it. The same
// script plays in real windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/harness/WizardRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

// The monitor's waits follow the program's clock and window timers: at this scale a poll comes
// every 50 ms. A smaller one gains little: the polls' own module queries would crowd the
// display's thread and the transcript.
constexpr double kTimeScale = 0.1;

// Every unrouted channel of the OstraM230 reads high and toggles at a threshold of 0 V; stuck
// faults hold some low, high or toggling. The Tarn module keeps the default threshold: all low.
std::string Scenario() {
    std::string scenario =
        "[frame.0]\n"
        "[module.0]\nslot = 3\nmodel_code = 0x5A1\nidentity = Vantrel,OstraM230,B030117,FVER:5.6.14\n"
        "threshold = 0\n"
        "[module.1]\nslot = 5\nmodel_code = 0x5AA\nidentity = Vantrel,Tarn-A,C050002,FVER:5.7.0\n"
        "width = 68\n"
        "[fixture]\ncom = 1\nmodel = 2\n[dmm]\naddress = 22\n";
    const char* const faults[][2] = {
        {"C1[7]", "low"}, {"C0[0]", "high"}, {"QL1", "toggle"}, {"E3[2]", "high"}};
    int index = 0;
    for (const auto& [channel, level] : faults) {
        scenario += "[fault." + std::to_string(index++) +
                    "]\ntarget = module\nmodule = module.0\nkind = stuck\nchannel = " + channel +
                    "\nlevel = " + level + "\n";
    }
    return scenario;
}

// Rows are counted from the top of the box: 1072/7/1089 is bit 7 of the first sub-section of the
// bottom row (section 0's first half: C1).
const char* const kScript = R"script(wait window 102
click 1002
wait window "Adjustment"
click 1110
wait window 157
expect caption "Activity"
expect text 1072/0/1105 "E3(7-0)"
expect text 1072/0/1106 "E2(7-0)"
expect text 1072/0/1107 "QL3"
expect text 1072/7/1105 "C1(7-0)"
expect text 1072/7/1106 "C0(7-0)"
expect text 1072/7/1107 "QL1"
wait bitmap 1072/7/1089 1113
expect bitmap 1072/7/1104 1112
expect bitmap 1072/7/1108 1114
expect bitmap 1072/7/1090 1114
expect bitmap 1072/0/1094 1112
sleep 400
click 1111
wait gone 157
next
expect text 1006 "Adjustment - Module+MIC Instructions"
click 1110
wait window 157
next
expect text 1006 "Adjustment - Module+MIC Results"
click 1110
expect caption "Activity"
click 1111
wait gone 157
click 1110
wait window 157
next
click 1110
expect caption "Activity"
click 1111
wait gone 157
click 1110
wait window 157
wait bitmap 1072/7/1089 1113
cancel
wait box "Results have not been saved"
answer No
wait gone 157
select 1005 1
click 1002
wait window "Adjustment"
click 1110
wait window 157
expect text 1072/0/1105 "A1(7-0)"
expect text 1072/0/1106 "A0(7-0)"
expect text 1072/0/1107 "CK1"
expect text 1072/3/1105 "A3(7-0)"
expect text 1072/3/1106 "A2(7-0)"
expect text 1072/3/1107 "CK0"
wait bitmap 1072/3/1096 1113
cancel
wait gone 157
click 1
wait exit
expect exit 0
)script";

int TraceNumber(const std::string& line, const std::string& key) {
    const std::string opening = "\"" + key + "\":";
    const size_t at = line.find(opening);
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + opening.size()));
}

// One opening of the monitor, from its "window" event to its "closed" event.
struct Opening {
    int window = 0;
    std::set<int> rows;
    // The bitmaps traced for each lamp (row, control id), in order.
    std::map<std::pair<int, int>, std::vector<int>> lamps;
};

std::vector<Opening> Openings(const std::vector<std::string>& trace) {
    std::vector<Opening> openings;
    bool open = false;
    for (const std::string& line : trace) {
        const std::string event = harness::TraceString(line, "event").value_or("");
        if ((event == "window" || event == "closed") && TraceNumber(line, "template") == 157) {
            if (event == "window" && (!open || openings.back().window != TraceNumber(line, "window")))
                openings.push_back({TraceNumber(line, "window"), {}, {}});
            open = event == "window";
            continue;
        }
        if (event != "bitmap" || !open || harness::TraceString(line, "window") != "Activity")
            continue;
        const int row = TraceNumber(line, "row");
        openings.back().rows.insert(row);
        openings.back().lamps[{row, TraceNumber(line, "id")}].push_back(TraceNumber(line, "bitmap"));
    }
    return openings;
}

class ActivityMonitorEndToEnd : public ::testing::Test {
protected:
    harness::WizardRunResult Run(harness::WizardRun run = {}) {
        run.scenario = Scenario();
        run.words = {"Manufacturing", "ActivityMonitor", "NoWarmupCheck", "InputResistance"};
        run.script = kScript;
        run.timeScale = kTimeScale;
        const std::string work = m_dir.File(run.realWindows ? "qt" : "scripted");
        std::filesystem::create_directories(work);
        return harness::RunUnderBench(run, work);
    }
    testsupport::TempDir m_dir{"ostra-e2e-activity"};
};

TEST_F(ActivityMonitorEndToEnd, EveryPageOpensTheMonitorWithItsRowsAndLamps) {
    const harness::WizardRunResult run = Run();
    ASSERT_FALSE(run.timedOut) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Five openings: from the selection page, the instruction page (the results page's button
    // brings it forward), the results page (the finish page's button brings it forward), the
    // finish page, and the Tarn module's selection page.
    const std::vector<Opening> openings = Openings(run.trace);
    ASSERT_EQ(openings.size(), 5u);
    const std::set<int> eight = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(openings[i].rows, eight) << i;
    EXPECT_EQ(openings[4].rows, (std::set<int>{0, 1, 2, 3}));

    // The first opening lasted several polls. Every lamp starts as toggling and is traced again
    // only when its value changes: the stuck-low channel once, a steady toggling one never.
    const Opening& first = openings[0];
    EXPECT_EQ(first.lamps.size(), 8u * 17u);
    for (const auto& [lamp, bitmaps] : first.lamps) {
        SCOPED_TRACE(testing::Message() << "row " << lamp.first << ", control " << lamp.second);
        ASSERT_FALSE(bitmaps.empty());
        EXPECT_EQ(bitmaps.front(), 1114);
        EXPECT_LE(bitmaps.size(), 2u);
    }
    EXPECT_EQ(first.lamps.at({7, 1089}), (std::vector<int>{1114, 1113}));
    EXPECT_EQ(first.lamps.at({7, 1104}), (std::vector<int>{1114, 1112}));
    EXPECT_EQ(first.lamps.at({7, 1090}), (std::vector<int>{1114}));
    int polls = 0;
    for (const std::string& line : run.transcript)
        polls += line == "VXI0::3::INSTR < STAT:MON:CACT:STAT? DEF" ? 1 : 0;
    EXPECT_GE(polls, 4 * 3);
}

#ifdef OSTRA_WITH_QT_DISPLAY
TEST_F(ActivityMonitorEndToEnd, TheSameScriptPlaysInRealWindows) {
    harness::WizardRun options;
    options.realWindows = true;
    options.snapshotDir = m_dir.File("shots");
    std::filesystem::create_directories(options.snapshotDir);
    const harness::WizardRunResult run = Run(options);
    ASSERT_FALSE(run.timedOut) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Openings(run.trace).size(), 5u);
    for (const char* picture :
         {"157-Activity-shown-1.png", "157-Activity-closed-1.png", "157-Activity-shown-5.png"})
        EXPECT_TRUE(std::filesystem::exists(options.snapshotDir + "/" + picture)) << picture;
}
#endif

}  // namespace
