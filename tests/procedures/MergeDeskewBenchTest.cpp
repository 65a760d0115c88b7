// Merged deskew against the bench, below the selection page: whole passes over a merged set's
// steps on one wizard data, as the results pages run them. The older generations (a pair and a
// set of five, the fixture board's deskew signal, merged acquisitions of which some are
// discarded) and the Tarn generation (a pair on manufacturing fixtures, a set of three with the
// customer's fixture on the master), with the faults that fail, end or refuse a pass; what the
// modules store is read back from the bench.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "module/CAcqModule.h"
#include "sim/frame/SimFrameComponent.h"
#include "tests/procedures/ProcedureBench.h"

// A namespace of its own: the unity build joins the test files.
namespace mergetest {

using proctest::FixtureAndMeter;
using proctest::M2xx;
using proctest::StepsRun;
using proctest::Tarn;

std::string Name(int module) {
    return "module." + std::to_string(module);
}
std::string Fault(int module, const std::string& keys) {
    return "[fault." + std::to_string(module) + "]\ntarget = module\nmodule = " + Name(module) + "\n" + keys;
}
// Section 0 of the module holds `plug` (and section 1 `second`, when given).
std::string Plugged(int module, const std::string& plug, const std::string& second = {}) {
    return "[cabling." + std::to_string(module) + "]\nmodule = " + Name(module) + "\nsection.0 = " + plug +
           "\n" + (second.empty() ? "" : "section.1 = " + second + "\n");
}

// The slots a set of `count` modules takes from `first`, with its merge cables.
const char* WeldOf(int index, int count) {
    return index == 0 ? "right" : index == count - 1 ? "left" : "both";
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class MergeDeskewBench : public proctest::ProcedureBenchTest {
protected:
    std::string Resource(int module) { return m_modules->GetAt(module)->ResourceName().GetString(); }
    std::string SlotsOf(int module) {
        CString slots;
        m_modules->GetAt(module)->GetSlots(slots);
        return slots.GetString();
    }
    // What the module stores of merged deskew.
    void Inspect(int module, const std::function<void(const sim::SimModuleMerge&)>& look) {
        Sync(module);
        ASSERT_TRUE(m_bench->bench().Component<sim::SimFrameComponent>()->InspectModule(
            Name(module), [&](const sim::SimModule& played) { look(played.Merge()); }));
    }
    // The replies a module gave to `query`, in order (the transcript's answers, line end taken off).
    std::vector<long> Replies(int module, const std::string& query) {
        Sync(module);
        const std::string sent = Resource(module) + " < " + query;
        const std::string answered = Resource(module) + " > ";
        std::vector<long> replies;
        bool asked = false;
        for (const std::string& line : m_bench->context().transcript().Lines()) {
            if (line == sent) {
                asked = true;
            } else if (asked && line.rfind(answered, 0) == 0) {
                replies.push_back(std::stol(line.substr(answered.size())));
                asked = false;
            }
        }
        return replies;
    }
};

// --- the older generations ----------------------------------------------------------------------

enum OlderModule {
    PairMaster,
    PairSlave,
    Five0,  // slots 9 to 17; the master is the middle one
    Five1,
    Five2,
    Five3,
    Five4,
    BelowMaster,
    BelowSlave,
    NoEdgeMaster,
    NoEdgeSlave,
    WeldMaster,
    WeldSlave,
};

std::string Older(int module, int slot, const char* weld, const std::string& extra = {}) {
    return M2xx(module, slot, std::string("weld = ") + weld + "\n" + extra) + Plugged(module, "probe QX-41");
}

std::string OlderBench() {
    std::string five;
    const int delays[] = {140, 120, 100, 110, 130};
    for (int i = 0; i < 5; ++i)
        five +=
            Older(Five0 + i, 9 + 2 * i, WeldOf(i, 5), "merge_delay = " + std::to_string(delays[i]) + "\n");
    return Older(PairMaster, 3, "right") +
           Older(PairSlave, 5, "left", "merge_delay = 104\nmerge_jitter = 3\n") + five +
           Older(BelowMaster, 21, "right") + Older(BelowSlave, 23, "left", "merge_delay = 50\n") +
           Older(NoEdgeMaster, 25, "right") + Older(NoEdgeSlave, 27, "left", "merge_delay = -1\n") +
           Older(WeldMaster, 29, "right") + Older(WeldSlave, 31, "left", "weld_cal_fail_step = 5\n") +
           FixtureAndMeter();
}

class OlderMergeDeskewTest : public MergeDeskewBench {
protected:
    void SetUp() override {
        ProcedureBenchTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartBench(OlderBench()));
    }
    StepsRun RunPass(int module, int steps, bool direct = false) {
        std::vector<int> all;
        for (int step = 0; step < steps; ++step)
            all.push_back(step);
        return RunSteps(module, QX_41, SetupMergedDeskew, MergeDeskew, all, {}, direct);
    }
};

TEST_F(OlderMergeDeskewTest, APairMeasuresTenAcceptedAcquisitionsAndStoresTheirMean) {
    const uint64_t asked = AskedMs();
    StepsRun pass = RunPass(PairMaster, 1);
    EXPECT_EQ(pass.statuses, std::vector<StatusType>{StatusPass});
    EXPECT_EQ(pass.messages[0], std::vector<std::string>{"Modules updated (PASS)"});

    // The slave's jitter put some of its replies before the master's: those attempts were
    // discarded, and the first ten accepted make the mean.
    const std::vector<long> master = Replies(PairMaster, "CAL:WELD:EXT:ALIG?");
    const std::vector<long> slave = Replies(PairSlave, "CAL:WELD:EXT:ALIG?");
    ASSERT_EQ(master.size(), slave.size());
    EXPECT_GT(slave.size(), 10u);
    long sum = 0;
    int accepted = 0;
    for (size_t i = 0; i < slave.size(); ++i) {
        if (slave[i] < master[i])
            continue;
        sum += slave[i] - master[i];
        ++accepted;
    }
    EXPECT_EQ(accepted, 10);
    const long delay = (sum + 5) / 10;
    for (int module : {PairMaster, PairSlave})
        Inspect(module, [&](const sim::SimModuleMerge& merge) {
            EXPECT_EQ(merge.CustomerDelays(), (std::vector<long>{0, delay, 0, 0, 0}));
            EXPECT_TRUE(merge.FactoryDelays().empty());
        });
    // The fixture's 2 s once, a second for each acquisition, the reference checks' activity reads.
    EXPECT_EQ(AskedMs() - asked, 2000u + 1000u * slave.size() + 2 * 10u);
    // The record: the step's accepted count, then each module's stored delay as left.
    const std::vector<MeasurementRecord>& recorded = pass.data->RunRecord().Measurements();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].value, 10.0);
    EXPECT_EQ(recorded[2].codeWritten, delay);
    EXPECT_EQ(recorded[2].phase, MeasurementPhase::AsLeft);
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(OlderMergeDeskewTest, ASetOfFiveTakesFourStepsAndStoresEachPositionsDelay) {
    StepsRun pass = RunPass(Five0, 4);
    EXPECT_EQ(pass.statuses, (std::vector<StatusType>{StatusPass, StatusPass, StatusPass, StatusPass}));
    EXPECT_EQ(pass.messages[3], std::vector<std::string>{"Modules updated (PASS)"});
    // Merge order: slot 13 (the master), 15, 11, 17, 9, their delays 100, 110, 120, 130, 140.
    for (int module = Five0; module <= Five4; ++module)
        Inspect(module, [&](const sim::SimModuleMerge& merge) {
            EXPECT_EQ(merge.CustomerDelays(), (std::vector<long>{0, 10, 20, 30, 40}));
        });
    // The set was welded for the pass: every module told its position and the card count.
    Sync(Five2);
    EXPECT_EQ(SentTo(Resource(Five2), "SYST:CONF:WELD:MOD 1"),
              std::vector<std::string>{"SYST:CONF:WELD:MOD 1,5"});
}

TEST_F(OlderMergeDeskewTest, FaultsOfTheSlaveFailOrEndTheStep) {
    struct Case {
        const char* name;
        int module;
        StatusType status;
        std::string line;
        size_t lines;  // of that line
    };
    const Case cases[] = {
        {"a slave earlier than its master", BelowMaster, StatusFail,
         "Merged Deskew " + SlotsOf(BelowSlave) + ": problem determining deskew delays.  (FAIL)", 1},
        {"no reference edge on the slave", NoEdgeMaster, StatusFail,
         SlotsOf(NoEdgeSlave) + " no reference channel edge detected (FAIL)", 50},
        {"the weld calibration", WeldMaster, StatusError,
         "Merge calibration between Master module and Slave 1 module failed. (FAIL)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepsRun pass = RunPass(c.module, 1);
        EXPECT_EQ(pass.statuses, std::vector<StatusType>{c.status});
        EXPECT_EQ(static_cast<size_t>(std::count(pass.messages[0].begin(), pass.messages[0].end(), c.line)),
                  c.lines)
            << testing::PrintToString(pass.messages[0]);
        Inspect(c.module,
                [](const sim::SimModuleMerge& merge) { EXPECT_TRUE(merge.CustomerDelays().empty()); });
        // Fifty attempts at most.
        EXPECT_LE(Replies(c.module, "CAL:WELD:EXT:ALIG?").size(), 50u);
    }
    // An error unwelds the set at once.
    Sync(WeldMaster);
    const std::vector<std::string> weld = SentTo(Resource(WeldMaster), "SYST:CONF:WELD:MOD");
    ASSERT_FALSE(weld.empty());
    EXPECT_EQ(weld.back(), "SYST:CONF:WELD:MOD 0,0");
}

TEST_F(OlderMergeDeskewTest, AbortEndsThePass) {
    PressAbortBeforehand();
    StepsRun pass = RunSteps(Five0, QX_41, SetupMergedDeskew, MergeDeskew, {0, 1, 2, 3}, {}, true);
    EXPECT_EQ(pass.statuses,
              (std::vector<StatusType>{StatusAborted, StatusNotRun, StatusNotRun, StatusNotRun}));
    Sync(Five2);
    EXPECT_TRUE(SentTo(Resource(Five2), "CAL:WELD:EXT:ALIG").empty());
}

// --- the Tarn generation ------------------------------------------------------------------------

enum TarnModule {
    PairA,  // slots 3 and 5: manufacturing fixtures on both
    PairB,
    Cust0,  // slots 7, 9, 11: customer deskew on each, a probe on each, the fixture on the master
    Cust1,
    Cust2,
    WeldA,  // slots 13, 15: the master's weld test fails at position 2
    WeldB,
    CustMfgA,  // slots 17, 19: the second has a customer deskew
    CustMfgB,
    ChanA,  // slots 21, 23: the master's merged channel data has three values
    ChanB,
    SaveA,  // slots 25, 27: the master does not confirm its stored delay
    SaveB,
    Six0,  // slots 29 to 39: six welded modules
    Six5 = Six0 + 5,
    NegativeA,  // slots 41, 43: the slave's mean is below zero
    NegativeB,
    Stale0,  // slots 45, 47, 49: the repeat of step 1 (slot 49) fails
    Stale1,
    Stale2,
};

std::string TarnSet(int first, int count, int slot, const std::vector<std::string>& extras = {},
                    const std::string& plug = "fixture") {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string extra = size_t(i) < extras.size() ? extras[size_t(i)] : "";
        text += Tarn(first + i, slot + 2 * i, std::string("weld = ") + WeldOf(i, count) + "\n" + extra) +
                Plugged(first + i, plug);
    }
    return text;
}

std::string TarnBench() {
    const std::string customer = "customer_deskew = yes\nmerge_jitter = 2\n";
    return TarnSet(PairA, 2, 3) + Tarn(Cust0, 7, "weld = right\n" + customer) +
           Plugged(Cust0, "probe QX-41 B041000") + Tarn(Cust1, 9, "weld = both\n" + customer) +
           Plugged(Cust1, "probe QX-41 B041000", "fixture QX4X") +
           Tarn(Cust2, 11, "weld = left\n" + customer) + Plugged(Cust2, "probe QX-41 B041000") +
           TarnSet(WeldA, 2, 13, {"weld_test_fail = 2\n"}) +
           TarnSet(CustMfgA, 2, 17, {"", "customer_deskew = yes\n"}) + TarnSet(ChanA, 2, 21) +
           Fault(ChanA, "kind = reply\nmatch = CAL:WELD:EXT:ALIG:CHAN?\nreply = 0,1,2\n") +
           TarnSet(SaveA, 2, 25) +
           Fault(SaveA, "kind = reply\nmatch = CAL:WELD:EXT:ALIG:CUST?\nreply = 0\n") + TarnSet(Six0, 6, 29) +
           TarnSet(NegativeA, 2, 41, {"", "merge_delay = -20\n"}) + TarnSet(Stale0, 3, 45) +
           Fault(Stale2, "kind = reply\nmatch = CAL:WELD:EXT:ALIG:CHAN?\nreply = 1,80,130,105\nafter = "
                         "34\ncount = 34\n");
}

class TarnMergeDeskewTest : public MergeDeskewBench {
protected:
    void SetUp() override {
        ProcedureBenchTest::SetUp();
        // No fixture board: the test fixtures in the modules' connectors drive the signals.
        ASSERT_NO_FATAL_FAILURE(StartBench(TarnBench(), false));
    }
    StepsRun RunPass(int module, ProbeType probe, const std::vector<int>& steps, bool direct = false) {
        return RunSteps(module, probe, SetupMergedDeskew, MergeDeskew, steps, {}, direct);
    }
    // Each "Setting delay to <d> for module in <slots>" line of a step, by slots.
    static std::map<std::string, long> DelaysSet(const std::vector<std::string>& lines) {
        const std::string prefix = "Setting delay to ";
        std::map<std::string, long> delays;
        for (const std::string& line : lines) {
            if (line.rfind(prefix, 0) != 0)
                continue;
            const size_t in = line.find(" for module in ");
            delays[line.substr(in + 15)] = std::stol(line.substr(prefix.size(), in - prefix.size()));
        }
        return delays;
    }
};

TEST_F(TarnMergeDeskewTest, APairOnManufacturingFixturesStoresTheSlavesDistanceToTheMaster) {
    StepsRun pass = RunPass(PairA, MFG_DESKEW_FIXT, {0, 1});
    EXPECT_EQ(pass.statuses, (std::vector<StatusType>{StatusPass, StatusPass}));
    // The master (slot 3) measures 103 on each channel, the slave 105.
    EXPECT_TRUE(
        Contains(pass.messages[0], "A2(0) Merged Deskew values: PASS, min 78, max 128, avg 103, mean 103"));
    EXPECT_TRUE(Contains(pass.messages[0], "Latest location of first detected violation on master = 78"));
    EXPECT_TRUE(Contains(pass.messages[0], "Merged Deskew values: mean = 103 (PASS)"));
    EXPECT_TRUE(Contains(pass.messages[1], "Merged Deskew values: mean = 105 (PASS)"));
    const std::vector<std::string> saved(pass.messages[1].end() - 4, pass.messages[1].end());
    EXPECT_EQ(saved, (std::vector<std::string>{"All modules successfully merged deskewed. Saving results",
                                               "Setting delay to 0 for module in " + SlotsOf(PairA),
                                               "Setting delay to 2 for module in " + SlotsOf(PairB),
                                               "Modules updated (PASS)"}));
    Inspect(PairB, [](const sim::SimModuleMerge& merge) {
        ASSERT_EQ(merge.PositionDelays().size(), 1u);
        EXPECT_EQ(merge.PositionDelays().at(1).delay, 2);
        EXPECT_TRUE(merge.CustomerMergePresent());
    });
    // Step 1 starts at the master's latest violation; the slave's fixture took its clock from
    // the master (the slave's own deskew clock was never switched on).
    Sync(PairB);
    EXPECT_EQ(SentTo(Resource(PairB), "CAL:WELD:EXT:ALIG? "),
              std::vector<std::string>{"CAL:WELD:EXT:ALIG? 0, 78"});
    EXPECT_TRUE(SentTo(Resource(PairB), "SYST:CONF:DESK:CLOC ON").empty());
    EXPECT_EQ(SentTo(Resource(PairB), "SYST:CONF:PROB:DESK"),
              std::vector<std::string>{"SYST:CONF:PROB:DESK 0, 1, 1, 0"});
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

// The customer's fixture stays on the master; the probe moves from module to module (here one on
// each, as nothing has to move).
TEST_F(TarnMergeDeskewTest, ACustomerSetOfThreeFindsItsFixtureOnTheMaster) {
    StepsRun pass = RunPass(Cust0, CUST_DESKEW_FIXT, {0, 1, 2});
    EXPECT_EQ(pass.statuses, (std::vector<StatusType>{StatusPass, StatusPass, StatusPass}));
    // The delays logged are the ones the modules keep, each at its merge position.
    const std::map<std::string, long> delays = DelaysSet(pass.messages[2]);
    ASSERT_EQ(delays.size(), 3u);
    const int order[] = {Cust1, Cust2, Cust0};
    for (int position = 0; position < 3; ++position) {
        const int module = order[position];
        Inspect(module, [&](const sim::SimModuleMerge& merge) {
            ASSERT_EQ(merge.PositionDelays().count(position), 1u);
            EXPECT_EQ(merge.PositionDelays().at(position).delay, delays.at(SlotsOf(module)));
        });
    }
    EXPECT_EQ(pass.messages[2].back(), "Modules updated (PASS)");
    // Only the master's fixture was switched on, once a step.
    Sync(Cust1);
    EXPECT_EQ(SentTo(Resource(Cust1), "SYST:CONF:PROB:DESK").size(), 3u);
    for (int module : {Cust0, Cust2}) {
        Sync(module);
        EXPECT_TRUE(SentTo(Resource(module), "SYST:CONF:PROB:DESK").empty());
    }
}

TEST_F(TarnMergeDeskewTest, FaultsFailEndOrRefuseThePass) {
    struct Case {
        const char* name;
        int module;
        ProbeType probe;
        std::vector<int> steps;
        std::vector<StatusType> statuses;
        size_t run;  // the run whose messages hold the line
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a weld position the master does not confirm",
         WeldA,
         MFG_DESKEW_FIXT,
         {0, 1},
         {StatusError, StatusNotRun},
         0,
         "Failed to weld module in slot " + SlotsOf(WeldA) + " (FAIL)"},
        {"a customer deskew with the manufacturing fixture",
         CustMfgA,
         MFG_DESKEW_FIXT,
         {0, 1},
         {StatusNotRun, StatusNotRun},
         0,
         "Please execute the Deskew procedure for module " + SlotsOf(CustMfgB) +
             " using the MFG_DESKEW_FIXT, or select Restore Factory Defaults."},
        {"merged channel data of three values",
         ChanA,
         MFG_DESKEW_FIXT,
         {0, 1},
         {StatusError, StatusNotRun},
         0,
         "Failed to read Merged Deskew values for A2(0) (FAIL)"},
        {"a stored delay not confirmed",
         SaveA,
         MFG_DESKEW_FIXT,
         {0, 1},
         {StatusPass, StatusFail},
         1,
         "Merged Deskew " + SlotsOf(SaveB) + ": problem saving deskew delays.  (FAIL)"},
        {"six modules",
         Six0,
         MFG_DESKEW_FIXT,
         {0, 1, 2, 3, 4, 5},
         {StatusFail, StatusNotRun, StatusNotRun, StatusNotRun, StatusNotRun, StatusNotRun},
         0,
         "Merged Deskew " + SlotsOf(Six0 + 2) +
             ": merged deskew takes at most 5 modules; the merged set has 6 (FAIL)"},
        // The repeat of step 1 (a looping page) fails: its earlier pass does not count.
        {"a repeat that fails",
         Stale0,
         MFG_DESKEW_FIXT,
         {0, 1, 1, 2},
         {StatusPass, StatusPass, StatusFail, StatusFail},
         3,
         "Not all modules passed - merged deskew values not saved. (FAIL)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepsRun pass = RunPass(c.module, c.probe, c.steps);
        EXPECT_EQ(pass.statuses, c.statuses);
        EXPECT_TRUE(Contains(pass.messages[c.run], c.line)) << testing::PrintToString(pass.messages[c.run]);
    }
    // The repeat that failed stored nothing anywhere; six modules were never welded.
    for (int module : {Stale0, Stale1, Stale2})
        Inspect(module,
                [](const sim::SimModuleMerge& merge) { EXPECT_TRUE(merge.PositionDelays().empty()); });
    Sync(Six0);
    EXPECT_EQ(SentTo(Resource(Six0), "SYST:CONF:WELD:MOD 0,0").size(),
              SentTo(Resource(Six0), "SYST:CONF:WELD:MOD").size());
}

// Means are signed: a slave below zero (-20) is as far from the master (141) as their difference.
TEST_F(TarnMergeDeskewTest, ANegativeMeanIsStoredAsItsDistanceToTheMaster) {
    StepsRun pass = RunPass(NegativeA, MFG_DESKEW_FIXT, {0, 1});
    EXPECT_EQ(pass.statuses, (std::vector<StatusType>{StatusPass, StatusPass}));
    EXPECT_TRUE(Contains(pass.messages[1], "Merged Deskew values: mean = -20 (PASS)"));
    EXPECT_TRUE(Contains(pass.messages[1], "Setting delay to 161 for module in " + SlotsOf(NegativeB)));
    Inspect(NegativeB,
            [](const sim::SimModuleMerge& merge) { EXPECT_EQ(merge.PositionDelays().at(1).delay, 161); });

    // Abort ends a pass on its step.
    PressAbortBeforehand();
    StepsRun aborted = RunPass(PairA, MFG_DESKEW_FIXT, {0, 1}, true);
    EXPECT_EQ(aborted.statuses, (std::vector<StatusType>{StatusAborted, StatusNotRun}));
    Sync(PairA);
    EXPECT_TRUE(SentTo(Resource(PairA), "CAL:WELD:EXT:ALIG?").empty());
}

}  // namespace mergetest
