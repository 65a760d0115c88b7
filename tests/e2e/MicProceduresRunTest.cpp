// Input resistance and digital gain and offset from end to end: OSTRACAL's own entry, in process,
// through the scripted display against the bench, unattended, at a small time scale, on a module
// of one section whose input resistance and comparators lie outside the verification's limits.
// A verification first fails both; one run then adjusts both and verifies them, which passes:
// the bench holds exactly the codes the adjustment logged, and the verification (which starts
// with *RST) reads them. Each module family with each fixture model, and on Tarn the fixture's
// search and the module's own.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "sim/frame/SimFrameComponent.h"
#include "sim/module/SimInputResistance.h"
#include "sim/module/SimModule.h"
#include "tests/harness/WizardRun.h"
#include "tests/support/TempDir.h"

namespace {

struct Row {
    const char* name;
    const char* modelCode;
    const char* identity;
    int fixtureModel;
    const char* probe;
    bool tarn;
    bool moduleSearch;  // FastDGOAdjust
};

const Row kRows[] = {
    {"OstraM2xxOnOstraCal2", "0x5A1", "Vantrel,OstraM230,B030117,FVER:5.6.14", 2, "QX-31", false, false},
    {"OstraM2xxOn188_2040_00", "0x5A1", "Vantrel,OstraM230,B030117,FVER:5.6.14", 3, "QX-41", false, false},
    {"OstraM1xOnOstraCal2", "0x581", "Vantrel,OstraM120,D030004,FVER:3.2.1", 2, "QX-21", false, false},
    {"OstraM1xOn188_2040_00", "0x581", "Vantrel,OstraM120,D030004,FVER:3.2.1", 3, "QX-41", false, false},
    {"TarnOnOstraCal2", "0x5AA", "Vantrel,Tarn-A,C031203,FVER:5.7.0", 2, "QX-31", true, false},
    {"TarnOn188_2040_00ModuleSearch", "0x5AA", "Vantrel,Tarn-A,C031203,FVER:5.7.0", 3, "QX-41", true, true},
};

// One section on MIC 0; every channel's input 5 % high (each up to 1 % off that), its comparator
// 3 % and 40 mV off (each up to 10 mV off that).
std::string Scenario(const Row& row) {
    return std::string("[frame.0]\nhost = local\n[module.0]\nslot = 3\nmodel_code = ") + row.modelCode +
           "\nidentity = " + row.identity +
           "\nwidth = 34\nir_error = 0.05\nir_spread = 0.01\ngain_error = 0.03\noffset_mv = 40\n"
           "offset_spread_mv = 10\n[cabling.0]\nmodule = module.0\nsection.0 = mic 0\n[fixture]\ncom = "
           "1\nmodel = " +
           std::to_string(row.fixtureModel) + "\n[dmm]\naddress = 22\n[ostracal.Kalder]\nMonitorSleep = 10\n";
}

constexpr double kTimeScale = 0.001;

// The lines of a result file, and its blocks: each from its header ("... - Results") on.
std::vector<std::vector<std::string>> Blocks(const std::string& file) {
    std::vector<std::vector<std::string>> blocks;
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find("\r\n", start);
        if (end == std::string::npos)
            end = file.size();
        const std::string line = file.substr(start, end - start);
        if (line.ends_with(" - Results"))
            blocks.emplace_back();
        if (!blocks.empty())
            blocks.back().push_back(line);
        start = end + 2;
    }
    return blocks;
}

// The lines of one procedure's part of a block: from its summary line to the blank line.
std::vector<std::string> Part(const std::vector<std::string>& block, const std::string& name) {
    std::vector<std::string> part;
    bool in = false;
    for (const std::string& line : block) {
        if (line.starts_with(name + "\t"))
            in = true;
        else if (in && line.empty())
            break;
        if (in)
            part.push_back(line);
    }
    return part;
}

int Count(const std::vector<std::string>& lines, const std::regex& pattern) {
    int count = 0;
    for (const std::string& line : lines)
        count += std::regex_match(line, pattern) ? 1 : 0;
    return count;
}

class MicProceduresRunTest : public testsupport::TestDirectoryTest,
                             public ::testing::WithParamInterface<Row> {
protected:
    harness::WizardRun Run(std::vector<std::string> words) const {
        harness::WizardRun run;
        run.scenario = Scenario(GetParam());
        run.probe = GetParam().probe;
        run.timeScale = kTimeScale;
        run.words = std::move(words);
        run.limit = std::chrono::milliseconds(280000);
        run.stepLimitSeconds = 280;
        return run;
    }
    harness::WizardRunResult RunOn(harness::InProcessBench& bench, std::vector<std::string> words) {
        harness::WizardRunResult result = bench.Run(Run(std::move(words)));
        EXPECT_EQ(result.error, "");
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.benchErrors, std::vector<std::string>{});
        return result;
    }
};

TEST_P(MicProceduresRunTest, AVerificationFailsTheUncorrectedModuleAndPassesOnceBothAreAdjusted) {
    const Row& row = GetParam();
    harness::InProcessBench bench(Run({}), Dir());
    ASSERT_EQ(bench.Error(), "");

    const harness::WizardRunResult before =
        RunOn(bench, {"Manufacturing", "AutoVerify", "NoWait", "NoWarmupCheck", "InputResistance",
                      "DigitalGainAndOffset"});
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::vector<std::string>> first = Blocks(before.resultFile);
    ASSERT_EQ(first.size(), 1u) << before.resultFile;
    EXPECT_EQ(first[0][0], "Verification - Results");
    EXPECT_EQ(Part(first[0], "Input Resistance").at(0), "Input Resistance\tFail");
    EXPECT_EQ(Part(first[0], "Digital Gain and Offset").at(0), "Digital Gain and Offset\tFail");

    std::vector<std::string> words = {"Manufacturing", "AutoCalibrate", "AutoVerify", "NoWait",
                                      "NoWarmupCheck"};
    if (row.moduleSearch)
        words.push_back("FastDGOAdjust");
    words.insert(words.end(), {"InputResistance", "DigitalGainAndOffset"});
    const harness::WizardRunResult adjusted = RunOn(bench, words);
    ASSERT_FALSE(HasFatalFailure());
    // The first block stays; the adjustment's and the second verification's follow it.
    EXPECT_EQ(adjusted.resultFile.substr(0, before.resultFile.size()), before.resultFile);
    const std::vector<std::vector<std::string>> blocks = Blocks(adjusted.resultFile);
    ASSERT_EQ(blocks.size(), 3u) << adjusted.resultFile;
    const std::vector<std::string>& adjustment = blocks[1];
    const std::vector<std::string>& verification = blocks[2];
    EXPECT_EQ(adjustment[0], "Adjustment - Results");
    EXPECT_EQ(verification[0], "Verification - Results");

    // The adjustment: the reference, every channel's code, the further stages.
    const std::vector<std::string> ir = Part(adjustment, "Input Resistance");
    ASSERT_FALSE(ir.empty());
    EXPECT_EQ(ir[0], "Input Resistance\tPass");
    EXPECT_EQ(Count(ir, std::regex(R"(MIC0 precision 75-ohm resistor measures \d+ (mV|uV) \(cal target\))")),
              1);
    EXPECT_EQ(Count(ir, std::regex(R"(Programming other stages with average InputR = \d+/34 = \d+)")), 1);
    static const std::regex code(
        R"(^Ch ?(\d+)  (\S+)  inputRes\. cal value of +(\d+) measures -?\d+ (mV|uV).* \(PASS\)$)");
    std::map<int, int> logged;
    for (const std::string& line : ir) {
        std::smatch match;
        if (std::regex_match(line, match, code))
            logged[std::stoi(match[1])] = std::stoi(match[3]);
    }
    EXPECT_EQ(logged.size(), 34u);

    const std::vector<std::string> dgo = Part(adjustment, "Digital Gain and Offset");
    ASSERT_FALSE(dgo.empty());
    EXPECT_EQ(dgo[0], "Digital Gain and Offset\tPass");
    if (row.tarn)
        EXPECT_EQ(Count(dgo, std::regex(R"(MIC0 \S+ target/actual -?\d+/-?\d+, -?\d+/-?\d+ \(PASS\))")), 34);
    else
        EXPECT_EQ(
            Count(
                dgo,
                std::regex(
                    R"(Ch[ \d]\d \S+ Input=[ \d]{3}\.\d mV, calStep=\d \((Gain|Offset)\) code=0x[0-9a-f]{2} \(PASS\))")),
            7 * 34);

    // The bench holds exactly the codes the log shows.
    sim::SimFrameHost* host = bench.Bench().bench().Component<sim::SimFrameComponent>()->Host("local");
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->WithDevice("VXI0::3::INSTR", [&](sim::SimMessageDevice& device) {
        const sim::SimModule& module = static_cast<const sim::SimModule&>(device);
        for (const auto& [channel, value] : logged) {
            if (row.tarn) {
                const std::string name = module.Channels().HardwareName({0, channel});
                EXPECT_EQ(module.Calibration().SavedInputResistance().at(name), value) << name;
            } else {
                const auto [receiver, input] = sim::SimInputResistance::Receiver(0, channel);
                const std::string& image = module.Calibration().StoredDigitalImage(receiver);
                ASSERT_EQ(image.size(), 51u) << receiver;
                EXPECT_EQ(static_cast<unsigned char>(image[size_t(input) * 3]), value) << channel;
            }
        }
    }));

    // The verification after it passes every channel at every level.
    const std::vector<std::string> irAfter = Part(verification, "Input Resistance");
    ASSERT_FALSE(irAfter.empty());
    EXPECT_EQ(irAfter[0], "Input Resistance\tPass");
    EXPECT_EQ(Count(irAfter, std::regex(R"(MIC0 \S+  mV expected=\d+  min=\d+  avg=\d+  max=\d+ \(PASS\))")),
              34);
    const std::vector<std::string> dgoAfter = Part(verification, "Digital Gain and Offset");
    ASSERT_FALSE(dgoAfter.empty());
    EXPECT_EQ(dgoAfter[0], "Digital Gain and Offset\tPass");
    EXPECT_EQ(
        Count(dgoAfter,
              std::regex(
                  R"(MIC0 \S+ [+-]\d{4} \[[+-]\d{4} [+-]\d{4}\] [+-]\d{4} [+-]\d{4} [+-]\d{4}  \(PASS\))")),
        3 * 34);
}

INSTANTIATE_TEST_SUITE_P(EveryFamilyAndFixture, MicProceduresRunTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
