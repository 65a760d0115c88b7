// Deskew against the bench: whole passes over a module's sections and the store step as the
// results pages run them (a Fail sets the wizard's global fail flag), on the older generations
// with the fixture board's deskew signals and on Tarn modules with deskew test fixtures. What the
// bench stores follows what was set up: the skews the channels had before, cancelled by the
// stored alignment after; and the faults that fail a pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "module/CAcqModule.h"
#include "procedures/CProcDeskew.h"
#include "sim/frame/SimFrameComponent.h"
#include "tests/procedures/ProcedureBench.h"

// A namespace of its own: the unity build joins the test files.
namespace deskewtest {

using proctest::FixtureAndMeter;
using proctest::M2xx;
using proctest::ProcedureRun;
using proctest::Tarn;

enum DeskewModule {
    Good,
    SkewBeyond,
    ForcedCode,
    SaveIgnored,
    ReferenceEmpty,
    Stuck,
    Qx32Four,
    Qx32Two,
    TarnGood,
    TarnSkew,
    TarnReply,
    TarnCustomer,
    TarnQx32,
};

std::string Name(int module) {
    return "module." + std::to_string(module);
}

// The connectors of a module, section K holding `plugs[K]`.
std::string Cabling(int module, const std::vector<std::string>& plugs) {
    std::string text = "[cabling." + std::to_string(module) + "]\nmodule = " + Name(module) + "\n";
    for (size_t s = 0; s < plugs.size(); ++s)
        text += "section." + std::to_string(s) + " = " + plugs[s] + "\n";
    return text;
}
std::string Probes(int module, const char* model, int sections) {
    return Cabling(module, std::vector<std::string>(size_t(sections), std::string("probe ") + model));
}
std::string Fault(int module, const std::string& keys) {
    return "[fault." + std::to_string(module) + "]\ntarget = module\nmodule = " + Name(module) + "\n" + keys;
}

std::string DeskewBench() {
    return M2xx(Good, 3, "skew_spread_ps = 400\n") + Probes(Good, "QX-41", 4) + M2xx(SkewBeyond, 5) +
           Probes(SkewBeyond, "QX-41", 4) + Fault(SkewBeyond, "kind = skew\nchannel = C1[1]\n") +
           M2xx(ForcedCode, 7, "deskew_error = 9\n") + Probes(ForcedCode, "QX-41", 4) +
           M2xx(SaveIgnored, 9, "deskew_save = ignores\n") + Probes(SaveIgnored, "QX-41", 4) +
           M2xx(ReferenceEmpty, 11) +
           Cabling(ReferenceEmpty, {"probe QX-41", "none", "probe QX-41", "probe QX-41"}) + M2xx(Stuck, 13) +
           Probes(Stuck, "QX-41", 4) + Fault(Stuck, "kind = stuck\nchannel = C0[3]\nlevel = low\n") +
           M2xx(Qx32Four, 15) + Probes(Qx32Four, "QX-32", 4) + M2xx(Qx32Two, 17, "width = 68\n") +
           Probes(Qx32Two, "QX-32", 2) + Tarn(TarnGood, 19, "skew_spread_ps = 300\n") +
           Cabling(TarnGood, {"fixture", "fixture"}) + Tarn(TarnSkew, 21) +
           Cabling(TarnSkew, {"fixture", "fixture"}) + Fault(TarnSkew, "kind = skew\nchannel = A2[3]\n") +
           Tarn(TarnReply, 23) + Cabling(TarnReply, {"fixture", "fixture"}) +
           Fault(TarnReply, "kind = reply\nmatch = CAL:EXT:ALIG:CHAN? \"A2[3]\"\nreply = 1,100,140\n") +
           Tarn(TarnCustomer, 25) + Cabling(TarnCustomer, {"probe QX-41 B041001", "fixture QX4X"}) +
           Tarn(TarnQx32, 27) + Cabling(TarnQx32, {"probe QX-32+CQ B032001", "fixture QX3X"}) +
           FixtureAndMeter();
}

class DeskewBenchTest : public proctest::ProcedureBenchTest {
protected:
    void SetUp() override {
        ProcedureBenchTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartBench(DeskewBench()));
    }

    // A whole pass: the sections 0 to n - 1 and the store step n.
    proctest::StepsRun RunPass(int module, ProbeType probe, const std::function<void(int)>& beforeStep = {},
                               bool direct = false) {
        std::vector<int> steps;
        for (int step = 0; step <= m_modules->GetAt(module)->NumProbes(); ++step)
            steps.push_back(step);
        return RunSteps(module, probe, SetupModuleProbeTiming, Deskew, steps, beforeStep, direct);
    }
    static const std::vector<std::string>& Store(const proctest::StepsRun& pass) {
        return pass.messages.back();
    }

    std::string Resource(int module) { return m_modules->GetAt(module)->ResourceName().GetString(); }

    // The module's alignment as the bench holds it.
    void Inspect(int module, const std::function<void(const sim::SimModuleAlignment&)>& look) {
        Sync(module);
        ASSERT_TRUE(m_bench->bench().Component<sim::SimFrameComponent>()->InspectModule(
            Name(module), [&](const sim::SimModule& played) { look(played.Alignment()); }));
    }
    // Every channel of the module's probes, by their number of sections.
    static std::vector<sim::SimChannel> Channels(int sections) {
        std::vector<sim::SimChannel> channels;
        for (int p = 0; p < sections; ++p) {
            for (int c = 0; c < 34; ++c)
                channels.push_back({p, c});
        }
        return channels;
    }
};

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(DeskewBenchTest, AnOlderModuleIsAlignedSectionBySectionAndTheAlignmentStored) {
    std::vector<double> before;
    Inspect(Good, [&](const sim::SimModuleAlignment& alignment) {
        for (sim::SimChannel channel : Channels(4))
            before.push_back(alignment.ResidualSkewPs(channel));
    });
    const uint64_t asked = AskedMs();
    const long long start = static_cast<long long>(std::time(nullptr));
    proctest::StepsRun pass = RunPass(Good, QX_41);
    const long long end = static_cast<long long>(std::time(nullptr));
    EXPECT_EQ(pass.statuses,
              (std::vector<StatusType>{StatusPass, StatusPass, StatusPass, StatusPass, StatusPass}));
    const char* const names[] = {"C0/C1/C2/C3", "D0/D1/A0/A1", "D2/D3/A2/A3", "E0/E1/E2/E3"};
    for (int section = 0; section < 4; ++section)
        EXPECT_EQ(pass.messages[size_t(section)],
                  (std::vector<std::string>{"Probe: QX-41, SN: B00000" + std::to_string(section),
                                            std::string("Deskew ") + names[section] + " Result 0 (PASS)"}));
    EXPECT_EQ(Store(pass),
              (std::vector<std::string>{"Final deskew calibration status is 0 (PASS)",
                                        ">> Recommend performing Setup and Hold Verification <<"}));
    // The bench's OstraCal2 is of version 0x20, the first with deskew signals.
    EXPECT_EQ(m_fixture->GetBoardVersion(), 0x20);
    // The fixture is set up once (its 2 s), each section reads its activity twice (10 ms apart).
    EXPECT_EQ(AskedMs() - asked, 2000u + 4 * 10u);

    // The module was told its reference and aligned each section alone; then it stored the
    // customer constants (the probe is no deskew fixture) with the stamp sent.
    Sync(Good);
    EXPECT_EQ(SentTo(Resource(Good), "CAL:EXT:ALIG"),
              (std::vector<std::string>{"CAL:EXT:ALIG:REF \"CK3\"", "CAL:EXT:ALIG", "CAL:EXT:ALIG? 0",
                                        "CAL:EXT:ALIG? 1", "CAL:EXT:ALIG? 2", "CAL:EXT:ALIG? 3",
                                        SentTo(Resource(Good), "CAL:EXT:ALIG:CUST ").at(0)}));
    Inspect(Good, [&](const sim::SimModuleAlignment& alignment) {
        EXPECT_GE(alignment.Customer().stamp, start);
        EXPECT_LE(alignment.Customer().stamp, end);
        EXPECT_EQ(alignment.Factory().stamp, 1600000000);
        EXPECT_TRUE(alignment.CustomerDeskewPresent());
        // Before, the channels kept their skews; the stored alignment cancels them.
        size_t i = 0;
        double largest = 0;
        for (sim::SimChannel channel : Channels(4)) {
            largest = std::max(largest, std::abs(before[i++]));
            EXPECT_NEAR(alignment.ResidualSkewPs(channel), 0.0, 1e-9);
        }
        EXPECT_GT(largest, 200.0);
    });
    // What is stored survives the module's reset.
    m_modules->GetAt(Good)->ResetModule();
    Inspect(Good, [&](const sim::SimModuleAlignment& alignment) {
        EXPECT_NEAR(alignment.ResidualSkewPs({2, 17}), 0.0, 1e-9);
        EXPECT_TRUE(alignment.CustomerDeskewPresent());
    });

    // The run's record: each section's result, then the stored status as left.
    const std::vector<MeasurementRecord>& recorded = pass.data->RunRecord().Measurements();
    ASSERT_EQ(recorded.size(), 5u);
    for (int section = 0; section < 4; ++section) {
        EXPECT_EQ(recorded[size_t(section)].quantity, "deskew result");
        EXPECT_EQ(recorded[size_t(section)].section, section);
        EXPECT_EQ(recorded[size_t(section)].verdict, MeasurementVerdict::Pass);
    }
    EXPECT_EQ(recorded[4].quantity, "deskew save status");
    EXPECT_EQ(recorded[4].phase, MeasurementPhase::AsLeft);
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(DeskewBenchTest, TarnSectionsAreAlignedOnTheirManufacturingFixturesAndStoredAsFactoryConstants) {
    proctest::StepsRun pass = RunPass(TarnGood, MFG_DESKEW_FIXT);
    EXPECT_EQ(pass.statuses, (std::vector<StatusType>{StatusPass, StatusPass, StatusPass}));
    const char* const names[] = {"A2/A3/C2/C3", "D0/D1/A0/A1"};
    for (int section = 0; section < 2; ++section) {
        const std::vector<std::string>& lines = pass.messages[size_t(section)];
        ASSERT_EQ(lines.size(), 1u + 1 + 34 + 1);
        EXPECT_EQ(lines[0], "MFG_DESKEW_FIXT");
        EXPECT_EQ(lines[1], "PASS/FAIL[0/1], Violation Start, End -->");
        EXPECT_EQ(lines.back(), std::string("Deskew ") + names[section] + " Result 0 (PASS)");
    }
    EXPECT_EQ(pass.messages[0][2], "A2(0) Deskew values: 0, 100, 140 (PASS)");
    EXPECT_EQ(pass.messages[0][35], "CK0 Deskew values: 0, 199, 239 (PASS)");
    EXPECT_EQ(Store(pass).front(), "Final deskew calibration status is 0 (PASS)");
    Sync(TarnGood);
    // Each section's own fixture drives it, its outputs switched on; the deskew clock is on
    // only while a section runs.
    EXPECT_EQ(SentTo(Resource(TarnGood), "SYST:CONF:PROB:DESK"),
              (std::vector<std::string>{"SYST:CONF:PROB:DESK 0, 1, 1, 0", "SYST:CONF:PROB:DESK 1, 1, 1, 0"}));
    EXPECT_EQ(SentTo(Resource(TarnGood), "SYST:CONF:DESK:CLOC").size(), 4u);
    EXPECT_EQ(SentTo(Resource(TarnGood), "SYST:CONF:THR"),
              std::vector<std::string>{"SYST:CONF:THR \"ALL\",0.750"});
    Inspect(TarnGood, [&](const sim::SimModuleAlignment& alignment) {
        EXPECT_EQ(alignment.Factory().stamp, alignment.Customer().stamp);
        EXPECT_NE(alignment.Factory().stamp, 1600000000);
        for (sim::SimChannel channel : Channels(2))
            EXPECT_NEAR(alignment.ResidualSkewPs(channel), 0.0, 1e-9);
    });
    // A channel's record per section, then the section's result.
    EXPECT_EQ(pass.data->RunRecord().Measurements().size(), 2 * (34u + 1) + 1);
}

// The faults that fail a pass: the section's status and line, and the store step refusing (or
// failing) so that nothing is kept.
TEST_F(DeskewBenchTest, FaultsFailTheirSectionAndNothingIsStored) {
    struct Case {
        const char* name;
        int module;
        ProbeType probe;
        int section;
        std::vector<std::string> lines;  // in the section's messages
        const char* store;
    };
    const char* const refused = "Can't save failed deskew constants (FAIL)";
    const Case cases[] = {
        {"a channel beyond the correctable range",
         SkewBeyond,
         QX_41,
         0,
         {"Deskew C0/C1/C2/C3 Result 9 (C1[1]) (FAIL)"},
         refused},
        {"the module's own code",
         ForcedCode,
         QX_41,
         0,
         {"Deskew C0/C1/C2/C3 Result 9 (C1[1]) (FAIL)"},
         refused},
        {"the store not taken",
         SaveIgnored,
         QX_41,
         4,
         {"Final deskew calibration status is -1 (FAIL)"},
         nullptr},
        {"no probe on the reference section",
         ReferenceEmpty,
         QX_41,
         0,
         {"Probe attached to DESKEW REF not detected (FAIL)"},
         refused},
        {"a stuck channel",
         Stuck,
         QX_41,
         0,
         {"Deskew C0/C1/C2/C3: C0(3) stuck low (FAIL)", "Deskew result (FAIL)"},
         refused},
        {"a Tarn channel beyond range",
         TarnSkew,
         MFG_DESKEW_FIXT,
         0,
         {"A2(3) Deskew values: 1, 109, 149 (FAIL)", "Deskew A2/A3/C2/C3 Result 1 (FAIL)"},
         refused},
        {"a Tarn channel the module flags",
         TarnReply,
         MFG_DESKEW_FIXT,
         0,
         {"A2(3) Deskew values: 1, 100, 140 (FAIL)", "Deskew A2/A3/C2/C3 Result 1 (FAIL)"},
         refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        long long stamp = 0;
        Inspect(c.module,
                [&](const sim::SimModuleAlignment& alignment) { stamp = alignment.Customer().stamp; });
        proctest::StepsRun pass = RunPass(c.module, c.probe);
        EXPECT_EQ(pass.statuses[size_t(c.section)], StatusFail);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Contains(pass.messages[size_t(c.section)], line))
                << testing::PrintToString(pass.messages[size_t(c.section)]);
        EXPECT_EQ(pass.statuses.back(), StatusFail);
        Sync(c.module);
        if (c.store) {
            EXPECT_EQ(Store(pass), std::vector<std::string>{c.store});
            EXPECT_TRUE(SentTo(Resource(c.module), "CAL:EXT:ALIG:CUST").empty());
            EXPECT_TRUE(SentTo(Resource(c.module), "CAL:EXT:ALIG:FACT").empty());
        }
        Inspect(c.module, [&](const sim::SimModuleAlignment& alignment) {
            EXPECT_EQ(alignment.Customer().stamp, stamp);
        });
    }
}

// The texts of the older generations' runs: QX-32 sends its group 3 with the reference clock, and
// CK1 on section 1 unless the module has exactly two sections.
TEST_F(DeskewBenchTest, Qx32RunsNameTheirGroupAndCk1OnSectionOneOfWiderModules) {
    proctest::StepsRun four = RunPass(Qx32Four, QX_32);
    EXPECT_EQ(four.statuses,
              (std::vector<StatusType>{StatusPass, StatusPass, StatusPass, StatusPass, StatusPass}));
    proctest::StepsRun two = RunPass(Qx32Two, QX_32);
    EXPECT_EQ(two.statuses, (std::vector<StatusType>{StatusPass, StatusPass, StatusPass}));
    Sync(Qx32Four);
    EXPECT_EQ(SentTo(Resource(Qx32Four), "CAL:EXT:ALIG? "),
              (std::vector<std::string>{
                  "CAL:EXT:ALIG? 0, \"CK3\", \"C3\", \"\"", "CAL:EXT:ALIG? 1, \"CK3\", \"A1\", \"CK1\"",
                  "CAL:EXT:ALIG? 2, \"CK3\", \"A3\", \"\"", "CAL:EXT:ALIG? 3, \"CK3\", \"E3\", \"\""}));
    Sync(Qx32Two);
    EXPECT_EQ(SentTo(Resource(Qx32Two), "CAL:EXT:ALIG? "),
              (std::vector<std::string>{"CAL:EXT:ALIG? 0, \"CK3\", \"C3\", \"\"",
                                        "CAL:EXT:ALIG? 1, \"CK3\", \"A1\", \"\""}));
    EXPECT_EQ(four.messages[1].back(), "Deskew A1 Result 0 (PASS)");

    // With the diagnostics flag a box shows each run's texts.
    CProcedure::m_DebugFlag = 1;
    RunSteps(Qx32Four, QX_32, SetupModuleProbeTiming, Deskew, {0, 1});
    CProcedure::m_DebugFlag = 0;
    std::lock_guard<std::mutex> guard(BoxLock());
    EXPECT_EQ(
        std::count(Boxes().begin(), Boxes().end(), "NumProbes=4, DeskewRun( 1, \"CK3\", \"A1\", \"CK1\" )"),
        1);
}

// A QX-32 whose module end carries the clock/qualifier, on a Tarn module: its group 3 and that
// channel are aligned and reported.
TEST_F(DeskewBenchTest, ATarnQx32WithItsClockAlignsGroup3AndTheClock) {
    proctest::StepsRun run = RunSteps(TarnQx32, CUST_DESKEW_FIXT, SetupModuleProbeTiming, Deskew, {0});
    EXPECT_EQ(run.statuses, std::vector<StatusType>{StatusPass});
    const std::vector<std::string>& lines = run.messages[0];
    ASSERT_EQ(lines.size(), 1u + 1 + 9 + 1);
    EXPECT_EQ(lines[0], "CUST_DESKEW_FIXT  Probe: QX-32+CQ, SN: B032001");
    EXPECT_EQ(lines[2], "C3(0) Deskew values: 0, 172, 212 (PASS)");
    EXPECT_EQ(lines[10], "CK3 Deskew values: 0, 196, 236 (PASS)");
    EXPECT_EQ(lines.back(), "Deskew C3,CK3 Result 0 (PASS)");
    Sync(TarnQx32);
    EXPECT_EQ(SentTo(Resource(TarnQx32), "CAL:EXT:ALIG? "),
              std::vector<std::string>{"CAL:EXT:ALIG? 0, \"C3,CK3\""});
}

// A customer deskew on Tarn: the probe and its fixture change places between the pages, as the
// technician is asked to; each section's probe is found by its header and aligned on the fixture
// its tip sits on.
TEST_F(DeskewBenchTest, ATarnCustomerDeskewFollowsTheProbeAndItsFixtureBetweenThePages) {
    sim::SimControl& hands = m_bench->bench().control();
    proctest::StepsRun pass = RunPass(TarnCustomer, CUST_DESKEW_FIXT, [&](int step) {
        if (step != 1)
            return;
        ASSERT_TRUE(hands.Cable(Name(TarnCustomer), 0, "fixture QX4X").ok);
        ASSERT_TRUE(hands.Cable(Name(TarnCustomer), 1, "probe QX-41 B041001").ok);
    });
    EXPECT_EQ(pass.statuses, (std::vector<StatusType>{StatusPass, StatusPass, StatusPass}));
    EXPECT_EQ(pass.messages[0].front(), "CUST_DESKEW_FIXT  Probe: QX-41, SN: B041001");
    EXPECT_EQ(pass.messages[1].back(), "Deskew D0/D1/A0/A1 Result 0 (PASS)");
    Sync(TarnCustomer);
    EXPECT_EQ(SentTo(Resource(TarnCustomer), "SYST:CONF:PROB:DESK"),
              (std::vector<std::string>{"SYST:CONF:PROB:DESK 1, 1, 1, 0", "SYST:CONF:PROB:DESK 0, 1, 1, 0"}));
    Inspect(TarnCustomer, [&](const sim::SimModuleAlignment& alignment) {
        EXPECT_TRUE(alignment.CustomerDeskewPresent());
        EXPECT_EQ(alignment.Factory().stamp, 1600000000);
    });
}

TEST_F(DeskewBenchTest, AbortEndsThePassAndOnlyAdjustmentRuns) {
    ProcedureRun verification = MakeRun(Good, ModeVerification, QX_41, SetupModuleProbeTiming, 0, Deskew);
    const size_t written = Written().size();
    EXPECT_EQ(verification.Launch(), StatusError);
    EXPECT_EQ(verification.Messages(), std::vector<std::string>{});
    EXPECT_EQ(Written().size(), written);

    PressAbortBeforehand();
    for (const auto& [module, probe] : {std::pair{Good, QX_41}, std::pair{TarnGood, MFG_DESKEW_FIXT}}) {
        SCOPED_TRACE(module);
        proctest::StepsRun pass = RunPass(module, probe, {}, true);
        std::vector<StatusType> expected(pass.statuses.size(), StatusNotRun);
        expected[0] = StatusAborted;
        EXPECT_EQ(pass.statuses, expected);
    }
    Sync(Good);
    EXPECT_TRUE(SentTo(Resource(Good), "CAL:EXT:ALIG").empty());
}

// The second fixture model below version 0x20 has no deskew signals; its version 0x20 is the
// bench's default, with which every pass above runs.
class DeskewOldBoardTest : public proctest::ProcedureBenchTest {};

TEST_F(DeskewOldBoardTest, AnOstraCal2BelowVersion0x20IsRefused) {
    ASSERT_NO_FATAL_FAILURE(
        StartBench(M2xx(0, 3) + Probes(0, "QX-41", 4) + FixtureAndMeter("version = 0x1F\n")));
    ProcedureRun run = MakeRun(0, ModeAdjustment, QX_41, SetupModuleProbeTiming, 0, Deskew);
    const size_t written = Written().size();
    EXPECT_EQ(run.Launch(), StatusFail);
    EXPECT_EQ(run.Messages(),
              std::vector<std::string>{"Deskew is not supported on this OstraCal2 board version (FAIL)"});
    EXPECT_EQ(Written().size(), written);
    run.data->GlobalFail(1);
    CWizResultPage store(run.data.get(), SetupModuleProbeTiming, 4);
    store.Procedure(Deskew);
    CProcedure storing(&store);
    EXPECT_EQ(storing.LaunchProcedure(), StatusFail);
    EXPECT_EQ(run.data->ProcedureStrings(Deskew, 4)[1].GetString(),
              std::string("Can't save failed deskew constants (FAIL)"));
}

}  // namespace deskewtest
