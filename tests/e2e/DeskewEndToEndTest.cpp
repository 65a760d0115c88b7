// Deskew and merged deskew from end to end: OSTRACAL's own entry in process on the bench at a
// time scale, through the scripted display. Unattended runs where the cabling stays (every
// section cabled at once), attended runs where a script plays the technician: it waits for each
// instruction page, moves the probe or the fixture as the page says, then presses Next. The
// results are read from PvaSave.txt, the constants from the bench's modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim/frame/SimFrameComponent.h"
#include "sim/module/SimModule.h"
#include "tests/harness/WizardRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

// The part of `parts` not found in `lines` after the ones before it; empty when all are there in
// order.
std::string MissingInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& parts) {
    auto from = lines.begin();
    for (const std::string& part : parts) {
        from = std::find_if(from, lines.end(),
                            [&](const std::string& line) { return line.find(part) != std::string::npos; });
        if (from == lines.end())
            return part;
        ++from;
    }
    return {};
}

std::vector<std::string> FileLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& part) {
    return MissingInOrder(lines, {part}).empty();
}

// The number the program sent after `command` to a module ("VXI0::3::INSTR < CAL:EXT:ALIG:CUST ").
long long SentNumber(const std::vector<std::string>& transcript, const std::string& command) {
    for (const std::string& line : transcript) {
        const size_t at = line.find(command);
        if (at != std::string::npos)
            return std::stoll(line.substr(at + command.size()));
    }
    return -1;
}

std::string Module(int index, int slot, const std::string& modelCode, const std::string& model, int width,
                   const std::string& extra = {}) {
    return "[module." + std::to_string(index) + "]\nslot = " + std::to_string(slot) +
           "\nmodel_code = " + modelCode + "\nidentity = Vantrel," + model + ",B0" + std::to_string(slot) +
           "0001,FVER:5.7.0\nwidth = " + std::to_string(width) + "\n" + extra;
}
std::string Cabling(int index, const std::vector<std::string>& plugs) {
    std::string text =
        "[cabling." + std::to_string(index) + "]\nmodule = module." + std::to_string(index) + "\n";
    for (size_t s = 0; s < plugs.size(); ++s)
        text += "section." + std::to_string(s) + " = " + plugs[s] + "\n";
    return text;
}
std::string Board(int model) {
    return "[fixture]\ncom = 1\nmodel = " + std::to_string(model) +
           "\n[ostracal.Kalder]\nMonitorSleep = 10\n";
}
std::vector<std::string> Probes(const std::string& model, int sections) {
    std::vector<std::string> plugs;
    for (int s = 0; s < sections; ++s)
        plugs.push_back("probe " + model + " P0" + std::to_string(s));
    return plugs;
}

class DeskewEndToEnd : public testsupport::TestDirectoryTest {
protected:
    harness::WizardRunResult Run(const harness::WizardRun& run) {
        m_bench = std::make_unique<harness::InProcessBench>(run, Dir());
        EXPECT_EQ(m_bench->Error(), "");
        if (!m_bench->Error().empty())
            return {};
        return Again(run);
    }
    // Another run on the same bench.
    harness::WizardRunResult Again(const harness::WizardRun& run) {
        harness::WizardRunResult result = m_bench->Run(run);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.scriptError, "");
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.benchErrors, std::vector<std::string>{});
        return result;
    }
    void Inspect(int module, const std::function<void(const sim::SimModule&)>& look) {
        ASSERT_TRUE(m_bench->Bench().bench().Component<sim::SimFrameComponent>()->InspectModule(
            "module." + std::to_string(module), look));
    }
    std::unique_ptr<harness::InProcessBench> m_bench;
};

// --- Deskew, unattended -------------------------------------------------------------------------

struct DeskewRow {
    const char* name;
    std::string scenario;
    std::vector<std::string> words;
    const char* probe;               // the configured probe type; none: the scenario's
    int sections;                    // the module's probe sections
    std::vector<std::string> lines;  // in the result file, in order
    std::vector<std::string> sent;   // to the module, in order
    std::vector<std::string> never;  // never sent to the module
    bool factory;                    // the constants stored are the factory ones
};

void PrintTo(const DeskewRow& row, std::ostream* out) {
    *out << row.name;
}

class DeskewRuns : public DeskewEndToEnd, public ::testing::WithParamInterface<DeskewRow> {};

const std::vector<std::string> kDeskewWords = {"Manufacturing", "AutoCalibrate", "NoWait", "NoWarmupCheck",
                                               "Deskew"};
const char* const kFinal = "Final deskew calibration status is 0 (PASS)";
const char* const kRecommend = ">> Recommend performing Setup and Hold Verification <<";

std::vector<DeskewRow> DeskewRows() {
    const std::string m2xx = "0x5A1";
    const std::string m1x = "0x581";
    const std::string tarn = "0x5AA";
    const std::string meter = "[dmm]\naddress = 22\n";
    return {
        {"m2xx_four_sections_ostracal2_qx31",
         Module(0, 3, m2xx, "OstraM230", 136, "skew_spread_ps = 500\n") + Cabling(0, Probes("QX-31", 4)) +
             Board(2) + meter,
         kDeskewWords,
         "QX-31",
         4,
         {"Deskew C0/C1/C2/C3\tPass", "Probe: QX-31, SN: P00", "Deskew C0/C1/C2/C3 Result 0 (PASS)",
          "Deskew E0/E1/E2/E3 Result 0 (PASS)", kFinal, kRecommend},
         // The DESKEW REF probe is checked on each section: section 1's for section 0, then 0's.
         {"< SYST:CONF:PROB:HEAD? 0", "< SYST:CONF:PROB:HEAD? 1", "< CAL:EXT:ALIG? 0",
          "< SYST:CONF:PROB:HEAD? 1", "< SYST:CONF:PROB:HEAD? 0", "< CAL:EXT:ALIG? 1",
          "< SYST:CONF:PROB:HEAD? 2", "< SYST:CONF:PROB:HEAD? 0", "< CAL:EXT:ALIG? 2", "< CAL:EXT:ALIG? 3",
          "< CAL:EXT:ALIG:CUST "},
         {"< CAL:EXT:ALIG:FACT"},
         false},
        {"m2xx_two_sections_188_2040_00_qx41",
         Module(0, 3, m2xx, "OstraM230", 68) + Cabling(0, Probes("QX-41", 2)) + Board(3) + meter,
         kDeskewWords,
         "QX-41",
         2,
         {"Deskew A2/A3/C2/C3 Result 0 (PASS)", "Deskew D0/D1/A0/A1 Result 0 (PASS)", kFinal},
         {"< CAL:EXT:ALIG? 0", "< CAL:EXT:ALIG? 1"},
         {"< CAL:EXT:ALIG? 0,", "< CAL:EXT:ALIG? 1,"},
         false},
        {"m1x_four_sections_ostracal2_qx32",
         Module(0, 3, m1x, "OstraM110", 136) + Cabling(0, Probes("QX-32", 4)) + Board(2) + meter,
         kDeskewWords,
         "QX-32",
         4,
         {"Deskew C3 Result 0 (PASS)", "Deskew A1 Result 0 (PASS)", kFinal},
         {"< CAL:EXT:ALIG? 0, \"CK3\", \"C3\", \"\"", "< CAL:EXT:ALIG? 1, \"CK3\", \"A1\", \"CK1\"",
          "< CAL:EXT:ALIG? 2, \"CK3\", \"A3\", \"\"", "< CAL:EXT:ALIG? 3, \"CK3\", \"E3\", \"\""},
         {},
         false},
        {"m1x_one_section_188_2040_00_qx41",
         Module(0, 3, m1x, "OstraM110", 34) + Cabling(0, Probes("QX-41", 1)) + Board(3) + meter,
         kDeskewWords,
         "QX-41",
         1,
         {"Deskew A2/A3/C2/C3 Result 0 (PASS)", kFinal},
         {"< CAL:EXT:ALIG? 0"},
         {"< SYST:CONF:PROB:HEAD? 1"},
         false},
        // The B5x's default selection in Adjustment; it cannot read probe headers.
        {"b5x_ostracal1_qx12",
         testsupport::ReadFile(std::string(OSTRA_SCENARIO_DIR) + "/b5x-ostracal1.scenario") + meter,
         {"Manufacturing", "AutoCalibrate", "NoWait", "NoWarmupCheck"},
         nullptr,
         4,
         {"Deskew C0/C1 and C2/C3\tPass", "Deskew C0/C1 and C2/C3 Result 0 (PASS)",
          "Deskew E0/E1 and E2/E3 Result 0 (PASS)", kFinal},
         {"< CAL:EXT:ALIG? 0", "< CAL:EXT:ALIG? 3"},
         {"< SYST:CONF:PROB:HEAD?"},
         false},
        {"tarn_manufacturing_fixtures_ostracal2",
         Module(0, 3, tarn, "Tarn-A", 68) + Cabling(0, {"fixture", "fixture"}) + Board(2) + meter,
         kDeskewWords,
         "MFG_DESKEW_FIXT",
         2,
         {"Deskew A2/A3/C2/C3\tPass", "MFG_DESKEW_FIXT", "PASS/FAIL[0/1], Violation Start, End -->",
          "A2(0) Deskew values: 0, 100, 140 (PASS)", "CK0 Deskew values: 0, 199, 239 (PASS)",
          "Deskew A2/A3/C2/C3 Result 0 (PASS)", "Deskew D0/D1/A0/A1 Result 0 (PASS)", kFinal},
         {"< SYST:CONF:PROB:DESK 0, 1, 1, 0", "< CAL:EXT:ALIG? 0", "< SYST:CONF:PROB:DESK 1, 1, 1, 0",
          "< CAL:EXT:ALIG? 1", "< CAL:EXT:ALIG:FACT "},
         {"< CAL:EXT:ALIG:CUST"},
         true},
        {"tarn_manufacturing_fixtures_188_2040_00",
         Module(0, 3, tarn, "Tarn-A", 68) + Cabling(0, {"fixture", "fixture"}) + Board(3) + meter,
         kDeskewWords,
         "MFG_DESKEW_FIXT",
         2,
         {"MFG_DESKEW_FIXT", "Deskew D0/D1/A0/A1 Result 0 (PASS)", kFinal},
         {"< CAL:EXT:ALIG? 1", "< CAL:EXT:ALIG:FACT "},
         {},
         true},
    };
}

TEST_P(DeskewRuns, PassesEverySectionAndStoresTheConstantsWithTheirStamp) {
    const DeskewRow& row = GetParam();
    harness::WizardRun run;
    run.scenario = row.scenario;
    run.words = row.words;
    if (row.probe)
        run.probe = row.probe;
    const harness::WizardRunResult result = Run(run);
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(result.sections.size(), size_t(row.sections) + 1);
    for (const harness::SectionResult& section : result.sections)
        EXPECT_EQ(section.status, "Pass") << section.title;
    EXPECT_EQ(MissingInOrder(FileLines(result.resultFile), row.lines), "") << result.resultFile;
    EXPECT_EQ(MissingInOrder(result.transcript, row.sent), "");
    for (const std::string& never : row.never)
        EXPECT_FALSE(AnyLineHas(result.transcript, never)) << never;

    // The module holds the constants with the stamp the program sent, and its channels are left
    // without skew.
    const std::string save = row.factory ? "< CAL:EXT:ALIG:FACT " : "< CAL:EXT:ALIG:CUST ";
    const long long stamp = SentNumber(result.transcript, save);
    Inspect(0, [&](const sim::SimModule& module) {
        const sim::SimModuleAlignment& alignment = module.Alignment();
        EXPECT_EQ(alignment.Customer().stamp, stamp);
        if (row.factory)
            EXPECT_EQ(alignment.Factory().stamp, stamp);
        else
            EXPECT_EQ(alignment.Factory().stamp, 1600000000);
        for (int p = 0; p < row.sections; ++p) {
            for (int c = 0; c < 34; ++c)
                EXPECT_NEAR(alignment.ResidualSkewPs({p, c}), 0.0, 1e-9);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Families, DeskewRuns, ::testing::ValuesIn(DeskewRows()),
                         [](const ::testing::TestParamInfo<DeskewRow>& info) {
                             return std::string(info.param.name);
                         });

// --- attended: the technician moves the probe and the fixture ----------------------------------

// The instruction pages wait for Next (an automatic run without NoWait); the results pages go
// on by themselves. `moves[i]` are the bench statements on instruction page i, `expects[i]` what
// that page must show.
std::string TechnicianScript(const std::vector<std::vector<std::string>>& moves,
                             const std::vector<std::string>& expects = {}) {
    std::string script = "timeout 60\n";
    for (size_t page = 0; page < moves.size(); ++page) {
        script += "wait window 133\n";
        if (page < expects.size() && !expects[page].empty())
            script += "expect contains 1009 \"" + expects[page] + "\"\n";
        for (const std::string& move : moves[page])
            script += "bench \"" + move + "\"\n";
        script += "next\nwait gone 133\n";
    }
    return script + "wait exit\nexpect exit 0\n";
}

// A customer deskew on Tarn: the QX-41 and its customer fixture change places between the
// sections; a Restore Factory Defaults afterwards removes the customer constants again.
TEST_F(DeskewEndToEnd, ATarnCustomerDeskewWithTheProbeMovedThenRestoredToTheFactoryOne) {
    harness::WizardRun run =
        harness::ScriptedRun(Module(0, 3, "0x5AA", "Tarn-A", 68, "skew_spread_ps = 400\n") +
                                 Cabling(0, {"probe QX-41 B041001", "fixture QX4X"}),
                             {"AutoCalibrate", "NoWarmupCheck", "Deskew"},
                             TechnicianScript({{},
                                               {"cable module.0 section 0 = fixture QX4X",
                                                "cable module.0 section 1 = probe QX-41 B041001"},
                                               {}}));
    run.probe = "CUST_DESKEW_FIXT";
    const harness::WizardRunResult deskew = Run(run);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(MissingInOrder(FileLines(deskew.resultFile),
                             {"Deskew A2/A3/C2/C3\tPass", "CUST_DESKEW_FIXT  Probe: QX-41, SN: B041001",
                              "Deskew A2/A3/C2/C3 Result 0 (PASS)", "Deskew D0/D1/A0/A1\tPass",
                              "CUST_DESKEW_FIXT  Probe: QX-41, SN: B041001",
                              "Deskew D0/D1/A0/A1 Result 0 (PASS)", kFinal, kRecommend}),
              "")
        << deskew.resultFile;
    // The fixture was switched on where it sat for each section.
    EXPECT_EQ(MissingInOrder(deskew.transcript, {"< SYST:CONF:PROB:DESK 1, 1, 1, 0", "< CAL:EXT:ALIG? 0",
                                                 "cabling: section 0 = fixture QX4X",
                                                 "< SYST:CONF:PROB:DESK 0, 1, 1, 0", "< CAL:EXT:ALIG? 1"}),
              "");
    const long long stamp = SentNumber(deskew.transcript, "< CAL:EXT:ALIG:CUST ");
    Inspect(0, [&](const sim::SimModule& module) {
        EXPECT_EQ(module.Alignment().Customer().stamp, stamp);
        EXPECT_TRUE(module.Alignment().CustomerDeskewPresent());
        EXPECT_NEAR(module.Alignment().ResidualSkewPs({1, 7}), 0.0, 1e-9);
    });

    harness::WizardRun restore;
    restore.words = {"AutoCalibrate", "NoWait", "NoWarmupCheck", "RestoreDefaults"};
    const harness::WizardRunResult restored = Again(restore);
    EXPECT_TRUE(AnyLineHas(FileLines(restored.resultFile),
                           "Factory Default Module Deskew settings successfully restored. (PASS)"));
    Inspect(0, [&](const sim::SimModule& module) {
        EXPECT_FALSE(module.Alignment().CustomerDeskewPresent());
        // The factory alignment is back: the channels keep their own skews.
        EXPECT_EQ(module.Alignment().ResidualSkewPs({1, 7}), module.Alignment().SkewPs({1, 7}));
    });
}

// The delays each "Setting delay to <d> for module in <slots>" line of the result file logs.
std::map<std::string, long> DelaysSet(const std::vector<std::string>& lines) {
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

std::string TarnSet(int count, const std::string& extra) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += Module(i, 3 + 2 * i, "0x5AA", "Tarn-A", 68,
                       std::string("weld = ") +
                           (i == 0           ? "right"
                            : i == count - 1 ? "left"
                                             : "both") +
                           "\n" + extra);
    return text;
}

// Merged deskew of a Tarn pair on the manufacturing fixture, which the technician moves from the
// master to the slave as the second page says; the clock cable stays on the master.
TEST_F(DeskewEndToEnd, AMergedTarnPairWithTheFixtureMovedToTheSlave) {
    harness::WizardRun run = harness::ScriptedRun(
        TarnSet(2, "") + Cabling(0, {"fixture"}) + Board(2),
        {"Manufacturing", "AutoCalibrate", "NoWarmupCheck", "MergeDeskew"},
        TechnicianScript({{}, {"cable module.0 section 0 = none", "cable module.1 section 0 = fixture"}},
                         {"1. Connect the MFG_DESKEW_FIXT to the Slot 3-4 module A2/A3/C2/C3 probe input.",
                          "1. Connect the MFG_DESKEW_FIXT to the Slot 5-6 module A2/A3/C2/C3 probe input."}));
    run.probe = "MFG_DESKEW_FIXT";
    const harness::WizardRunResult merged = Run(run);
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string> lines = FileLines(merged.resultFile);
    EXPECT_EQ(
        MissingInOrder(lines, {"Merged Deskew Slot 3-4\tPass", "Merged Deskew values: mean = 103 (PASS)",
                               "Merged Deskew Slot 5-6\tPass", "Merged Deskew values: mean = 105 (PASS)",
                               "All modules successfully merged deskewed. Saving results",
                               "Setting delay to 0 for module in Slot 3-4",
                               "Setting delay to 2 for module in Slot 5-6", "Modules updated (PASS)"}),
        "")
        << merged.resultFile;
    const std::map<std::string, long> delays = DelaysSet(lines);
    Inspect(0, [&](const sim::SimModule& module) {
        EXPECT_EQ(module.Merge().PositionDelays().at(0).delay, delays.at("Slot 3-4"));
    });
    Inspect(1, [&](const sim::SimModule& module) {
        EXPECT_EQ(module.Merge().PositionDelays().at(1).delay, delays.at("Slot 5-6"));
    });
}

// A customer's merged deskew of three Tarn modules without a fixture board: the customer fixture
// stays on the master (text 185 says so), the probe moves from module to module.
TEST_F(DeskewEndToEnd, AMergedCustomerSetOfThreeWithTheProbeMovedAndTheFixtureOnTheMaster) {
    const std::string probe = "probe QX-41 B041001";
    harness::WizardRun run = harness::ScriptedRun(
        TarnSet(3, "customer_deskew = yes\nmerge_jitter = 2\n") + Cabling(1, {probe, "fixture QX4X"}),
        {"AutoCalibrate", "NoWarmupCheck", "MergeDeskew"},
        TechnicianScript({{},
                          {"cable module.1 section 0 = none", "cable module.2 section 0 = " + probe},
                          {"cable module.2 section 0 = none", "cable module.0 section 0 = " + probe}},
                         {"3. Connect the deskew fixture to any other module socket on the Slot 5-6 module",
                          "3. Leave the deskew fixture on its Slot 5-6 module socket, with its clock cable "
                          "connected to the Slot 5-6 module CAL OUT connector.",
                          "1. On the A2/A3/C2/C3 connector of the Slot 3-4 module"}));
    run.probe = "CUST_DESKEW_FIXT";
    const harness::WizardRunResult merged = Run(run);
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string> lines = FileLines(merged.resultFile);
    EXPECT_EQ(MissingInOrder(lines, {"Merged Deskew Slot 5-6\tPass",
                                     "Merged Deskew values: mean = ", "Merged Deskew Slot 7-8\tPass",
                                     "Merged Deskew values: mean = ", "Merged Deskew Slot 3-4\tPass",
                                     "Merged Deskew values: mean = ", "Modules updated (PASS)"}),
              "")
        << merged.resultFile;
    // The stored per-position delays are the logged ones: merge order slot 5, 7, 3.
    const std::map<std::string, long> delays = DelaysSet(lines);
    ASSERT_EQ(delays.size(), 3u);
    const struct {
        int module;
        int position;
        const char* slots;
    } placed[] = {{1, 0, "Slot 5-6"}, {2, 1, "Slot 7-8"}, {0, 2, "Slot 3-4"}};
    for (const auto& p : placed)
        Inspect(p.module, [&](const sim::SimModule& module) {
            EXPECT_EQ(module.Merge().PositionDelays().at(p.position).delay, delays.at(p.slots));
        });
    // Only the master's fixture was ever switched on.
    EXPECT_FALSE(AnyLineHas(merged.transcript, "VXI0::3::INSTR < SYST:CONF:PROB:DESK"));
    EXPECT_FALSE(AnyLineHas(merged.transcript, "VXI0::7::INSTR < SYST:CONF:PROB:DESK"));
    EXPECT_TRUE(AnyLineHas(merged.transcript, "VXI0::5::INSTR < SYST:CONF:PROB:DESK 1, 1, 1, 0"));
}

}  // namespace
