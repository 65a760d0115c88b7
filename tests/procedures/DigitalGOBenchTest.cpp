// Digital gain and offset against the bench: the older generations' seven steps correct every
// channel within the correction range (and fail the one beyond it), the Tarn module's own search
// calibrates every channel but a stuck one, a missing MIC connector, certification, Abort, and
// the multimeter's faults: the paddle board stuck at 5 mV, a 5 mV offset on every reading, and
// the levels at the edge of what a verification tests.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "module/CAcqModule.h"
#include "procedures/CProcDigitalGO.h"
#include "tests/procedures/ProcedureBench.h"
#include "wizard/CRunRecord.h"

namespace {

using proctest::FixtureAndMeter;
using proctest::MicCables;
using proctest::ProcedureRun;

// Gain 3 % and offset 40 mV (each channel up to 10 mV off that): outside the verification's
// limits, inside the correction range.
const char* const kComparatorErrors = "gain_error = 0.03\noffset_mv = 40\noffset_spread_mv = 10\n";

enum DgoModule { OlderCorrects, TarnWithStuckChannel, OlderMicOneMissing };

std::string DgoBench() {
    return proctest::OlderOfWidth(OlderCorrects, 3, 34, kComparatorErrors) + MicCables(OlderCorrects) +
           "[fault.1]\ntarget = module\nmodule = module.0\nkind = comparator\nchannel = A2[5]\ngain_error = "
           "0.25\n" +
           proctest::TarnOfWidth(TarnWithStuckChannel, 5, 34, kComparatorErrors) +
           MicCables(TarnWithStuckChannel) +
           "[fault.2]\ntarget = module\nmodule = module.1\nkind = stuck\nchannel = A2[2]\nlevel = low\n" +
           proctest::OlderOfWidth(OlderMicOneMissing, 7, 68) + MicCables(OlderMicOneMissing) +
           FixtureAndMeter();
}

// A band line's level and, when both edges were found, the band's centre (mV).
struct Band {
    int level = 0;
    std::optional<int> centre;
    bool passed = false;
};
std::optional<Band> ParseBand(const std::string& line) {
    static const std::regex band(
        R"(^MIC\d \S+ ([+-]\d{4}) \[[+-]\d{4} [+-]\d{4}\] (?:[+-]\d{4}|\?{5}) (?:[+-]\d{4}|\?{5}) (?:([+-]\d{4}) )? \((PASS|FAIL)\)$)");
    std::smatch match;
    if (!std::regex_match(line, match, band))
        return std::nullopt;
    Band parsed{std::stoi(match[1]), std::nullopt, match[3] == "PASS"};
    if (match[2].matched)
        parsed.centre = std::stoi(match[2]);
    return parsed;
}

class DigitalGOBenchTest : public proctest::ProcedureBenchTest {
protected:
    void SetUp() override {
        ProcedureBenchTest::SetUp();
        CRunRecord::ForgetSession();
    }
    ProcedureRun DgoRun(int module, OperMode mode, ProbeType probe = QX_41) {
        return MakeRun(module, mode, probe, SetupModuleMIC, -1, DigitalGainAndOffset);
    }
    std::string Resource(int module) {
        CString name = m_modules->GetAt(module)->ResourceName();
        return name.GetString();
    }
    // Channel `channel` of section 0 at the three verification levels, as a verification has it:
    // the band lines.
    std::vector<std::string> Bands(int module, int channel, std::vector<StatusType>& results) {
        ProcedureRun run = DgoRun(module, ModeVerification);
        CProcDigitalGO procedure(run.page.get());
        m_modules->GetAt(module)->ResetModule();
        EXPECT_EQ(procedure.InitKalder(), StatusRunning);
        for (int level : CProcDigitalGO::kVerifyLevelTable)
            results.push_back(procedure.GetThreshMicFuzzBand(0, channel, level, 0, 1));
        return run.Lines();
    }
};

class DigitalGOSharedBenchTest : public DigitalGOBenchTest {
protected:
    void SetUp() override {
        DigitalGOBenchTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartBench(DgoBench()));
    }
};

TEST_F(DigitalGOSharedBenchTest, TheSevenModuleStepsCorrectEveryChannelWithinTheRange) {
    std::vector<StatusType> before;
    const std::vector<std::string> uncorrected = Bands(OlderCorrects, 0, before);
    // The gain and offset errors show at 0 mV and at 4000 mV.
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[1], StatusFail);
    EXPECT_EQ(before[2], StatusFail);

    ProcedureRun adjust = DgoRun(OlderCorrects, ModeAdjustment);
    EXPECT_EQ(adjust.Launch(), StatusFail);
    const std::vector<std::string> lines = adjust.Messages();
    ASSERT_EQ(lines.size(), 2u + 7u * 34u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(Using DacValue \d+ to provide -?\d{1,3} uV)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1],
                                 std::regex(R"(Voltage with MIC0 precision 75-ohm resistor = -?\d{1,3} uV)")))
        << lines[1];
    // Steps 0 to 2 measure the channel (about 200 mV at 4000 mV), 3 to 6 send 0; the labels by
    // the step's type; only the channel beyond the correction range fails, at the seventh step.
    static const std::regex step(
        R"(^Ch([ \d]\d) (\S+) Input=([ \d]{3}\.\d) mV, calStep=(\d) \((Gain|Offset)\) code=0x([0-9a-f]{2,4}) \((PASS|FAIL)\)$)");
    for (size_t i = 2; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, step)) << lines[i];
        const int channel = std::stoi(match[1]);
        const int calStep = std::stoi(match[4]);
        EXPECT_EQ(calStep, int(i - 2) / 34);
        EXPECT_EQ(channel, int(i - 2) % 34);
        EXPECT_EQ(match[5], calStep <= 3 ? "Gain" : "Offset") << lines[i];
        const double input = std::stod(match[3]);
        if (calStep == 1 || calStep == 2) {
            EXPECT_NEAR(input, 200.0, 5.0) << lines[i];
        } else if (calStep >= 3) {
            EXPECT_EQ(input, 0.0) << lines[i];
        }
        const bool beyond = channel == 5 && calStep == 6;
        EXPECT_EQ(match[7], beyond ? "FAIL" : "PASS") << lines[i];
        if (beyond) {
            EXPECT_EQ(match[6], "8000");
        }
    }
    const std::vector<MeasurementRecord>& recorded = adjust.data->RunRecord().Measurements();
    ASSERT_EQ(recorded.size(), 1u + 7u * 34u);
    EXPECT_EQ(recorded[0].quantity, "MIC0 75-ohm resistor at 0 mV");
    EXPECT_EQ(recorded.back().phase, MeasurementPhase::AsLeft);
    const MeasurementRecord& failed = recorded[1 + 6 * 34 + 5];
    EXPECT_EQ(failed.channel, "A2[5]");
    EXPECT_EQ(failed.codeWritten, 0x8000);
    EXPECT_EQ(failed.verdict, MeasurementVerdict::Fail);

    // After *RST the corrections stay: channel 0 passes at every level, channel 5 does not.
    std::vector<StatusType> after;
    const std::vector<std::string> corrected = Bands(OlderCorrects, 0, after);
    EXPECT_EQ(after, (std::vector<StatusType>{StatusRunning, StatusRunning, StatusRunning}));
    for (const std::string& line : corrected)
        EXPECT_TRUE(line.ends_with(" (PASS)")) << line;
    std::vector<StatusType> beyond;
    Bands(OlderCorrects, 5, beyond);
    EXPECT_EQ(beyond.back(), StatusFail);
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(DigitalGOSharedBenchTest, TheTarnModuleSearchCalibratesEveryChannelButAStuckOne) {
    ProcedureRun adjust = DgoRun(TarnWithStuckChannel, ModeAdjustment);
    adjust.data->FastDGOAdjust(1);
    EXPECT_EQ(adjust.Launch(), StatusFail);
    const std::vector<std::string> lines = adjust.Messages();
    ASSERT_EQ(lines.size(), 34u);
    static const std::regex calibrated(R"(^MIC0 \S+ target/actual -?\d+/-?\d+, \d+/\d+ \(PASS\)$)");
    for (size_t c = 0; c < lines.size(); ++c) {
        if (c == 2)
            EXPECT_EQ(lines[c], "MIC0 A2(2) - Failed to find Fuzz Band limits using Module threshold (FAIL)");
        else
            EXPECT_TRUE(std::regex_match(lines[c], calibrated)) << lines[c];
    }
    // The stuck channel's second level is never asked for, nor is anything stored for it.
    Sync(TarnWithStuckChannel);
    const std::string resource = Resource(TarnWithStuckChannel);
    EXPECT_EQ(SentTo(resource, "CAL:EXT:THRESHOLD:USE? \"A2[2]\"").size(), 1u);
    EXPECT_TRUE(SentTo(resource, "CAL:EXT:THRESHOLD:SAV \"A2[2]\"").empty());
    EXPECT_EQ(SentTo(resource, "CAL:EXT:THRESHOLD:SAV").size(), 33u);
    EXPECT_EQ(SentTo(resource, "SYST:CONF:THR \"ALL\",1.500").size(), 1u);

    // The module's settings correct the channel; the stuck one never reads high.
    std::vector<StatusType> after;
    const std::vector<std::string> corrected = Bands(TarnWithStuckChannel, 0, after);
    EXPECT_EQ(after, (std::vector<StatusType>{StatusRunning, StatusRunning, StatusRunning}));
    std::vector<StatusType> stuck;
    const std::vector<std::string> stuckLines = Bands(TarnWithStuckChannel, 2, stuck);
    ASSERT_FALSE(stuckLines.empty());
    EXPECT_TRUE(std::regex_match(
        stuckLines.back(),
        std::regex(R"(^MIC0 A2\(2\) \+\d{4} \[\+\d{4} \+\d{4}\] \?\?\?\?\? \+\d{4}  \(FAIL\)$)")))
        << stuckLines.back();
}

TEST_F(DigitalGOSharedBenchTest, TheFixtureSearchCalibratesEveryChannelButAStuckOne) {
    ProcedureRun adjust = DgoRun(TarnWithStuckChannel, ModeAdjustment);
    EXPECT_EQ(adjust.Launch(), StatusFail);
    const std::vector<std::string> lines = adjust.Messages();
    ASSERT_EQ(lines.size(), 34u);
    static const std::regex calibrated(R"(^MIC0 \S+ target/actual -\d+/-\d+, \d+/\d+ \(PASS\)$)");
    for (size_t c = 0; c < lines.size(); ++c) {
        if (c == 2)
            EXPECT_EQ(lines[c], "MIC0 A2(2) - Failed to find Fuzz Band limits using OSTRACAL fixture (FAIL)");
        else
            EXPECT_TRUE(std::regex_match(lines[c], calibrated)) << lines[c];
    }
    // The stuck channel's second level is never tried, nor is anything stored for it.
    Sync(TarnWithStuckChannel);
    const std::string resource = Resource(TarnWithStuckChannel);
    EXPECT_EQ(SentTo(resource, "CAL:EXT:THRESHOLD:USE \"A2[2]\"").size(), 1u);
    EXPECT_TRUE(SentTo(resource, "CAL:EXT:THRESHOLD:SAV \"A2[2]\"").empty());
    EXPECT_EQ(SentTo(resource, "CAL:EXT:THRESHOLD:SAV").size(), 33u);
    const std::vector<MeasurementRecord>& recorded = adjust.data->RunRecord().Measurements();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.front().quantity, "threshold reference error at -1000 mV");

    std::vector<StatusType> after;
    Bands(TarnWithStuckChannel, 0, after);
    EXPECT_EQ(after, (std::vector<StatusType>{StatusRunning, StatusRunning, StatusRunning}));
}

TEST_F(DigitalGOSharedBenchTest, AMissingMicConnectorSkipsItsSevenSteps) {
    ProcedureRun adjust = DgoRun(OlderMicOneMissing, ModeAdjustment);
    EXPECT_EQ(adjust.Launch(), StatusFail);
    const std::vector<std::string> lines = adjust.Messages();
    ASSERT_EQ(lines.size(), 2u + 7u * 34u + 1u);
    EXPECT_EQ(lines.back(), "Digital Gain and Offset: MIC 1 connector is missing (FAIL)");
    Sync(OlderMicOneMissing);
    const std::vector<std::string> steps = SentTo(Resource(OlderMicOneMissing), "CAL:EXT:CHAN:THRESHOLD?");
    EXPECT_EQ(steps.size(), 7u * 34u);
    for (const std::string& step : steps)
        EXPECT_TRUE(step.starts_with("CAL:EXT:CHAN:THRESHOLD? 0, ")) << step;
}

TEST_F(DigitalGOSharedBenchTest, CertificationOnlyResetsTheModule) {
    const size_t written = Written().size();
    ProcedureRun run = DgoRun(OlderCorrects, ModeCertification);
    EXPECT_EQ(run.Launch(), StatusError);
    EXPECT_EQ(run.Messages(), std::vector<std::string>{});
    EXPECT_EQ(Written().size(), written);
    Sync(OlderCorrects);
    EXPECT_EQ(SentTo(Resource(OlderCorrects), "*RST").size(), 1u);
    EXPECT_TRUE(SentTo(Resource(OlderCorrects), "CAL:").empty());
    EXPECT_TRUE(SentTo(Resource(OlderCorrects), "SYST:CONF:THR").empty());
}

TEST_F(DigitalGOSharedBenchTest, AbortStoresNothing) {
    PressAbortBeforehand();
    using Operation = StatusType (CProcDigitalGO::*)();
    const std::pair<int, Operation> runs[] = {
        {OlderCorrects, &CProcDigitalGO::AdjustDigitalGainAndOffset},
        {OlderCorrects, &CProcDigitalGO::VerifyDigitalGainAndOffset},
        {TarnWithStuckChannel, &CProcDigitalGO::AdjustTarnDigitalGainAndOffset},
        {TarnWithStuckChannel, &CProcDigitalGO::AdjustTarnDigitalGainAndOffsetViaModule},
    };
    for (const auto& [module, operation] : runs) {
        ProcedureRun run = DgoRun(module, ModeAdjustment);
        CProcDigitalGO procedure(run.page.get());
        EXPECT_EQ((procedure.*operation)(), StatusAborted);
        EXPECT_EQ(run.Lines(), std::vector<std::string>{});
        Sync(module);
        EXPECT_TRUE(SentTo(Resource(module), "CAL:EXT:").empty());
    }
}

// Each multimeter fault takes a bench of its own.

TEST_F(DigitalGOBenchTest, APaddleBoardStuckAt5mVStopsTheAdjustment) {
    ASSERT_NO_FATAL_FAILURE(
        StartBench(proctest::OlderOfWidth(0, 3, 34) + MicCables(0) + FixtureAndMeter() + "volts = 0.005\n"));
    ProcedureRun adjust = DgoRun(0, ModeAdjustment);
    EXPECT_EQ(adjust.Launch(), StatusError);
    const std::vector<std::string> lines = adjust.Messages();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(Using DacValue \d+ to provide 5000 uV)")))
        << lines[0];
    EXPECT_EQ(lines[1], "Voltage with MIC0 precision 75-ohm resistor = 5000 uV");
    EXPECT_EQ(lines[2], "Error: cal target out of range.  Check setup.");
    Sync(0);
    EXPECT_TRUE(SentTo(Resource(0), "CAL:EXT:CHAN:THRESHOLD?").empty());
}

TEST_F(DigitalGOBenchTest, AMeterReading5mVHighMovesEveryBandOutOfItsLimits) {
    ASSERT_NO_FATAL_FAILURE(StartBench(proctest::OlderOfWidth(0, 3, 34) + MicCables(0) + FixtureAndMeter() +
                                       "offset_volts = 0.005\n"));
    std::vector<StatusType> results;
    const std::vector<std::string> lines = Bands(0, 0, results);
    EXPECT_EQ(results, (std::vector<StatusType>{StatusFail, StatusFail, StatusFail}));
    ASSERT_EQ(lines.size(), 3u);
    // The threshold is set 100 mV high and each edge read 100 mV high again, so the band lies
    // 100 mV above the level read, or beyond the window searched.
    for (const std::string& line : lines) {
        const std::optional<Band> band = ParseBand(line);
        ASSERT_TRUE(band) << line;
        EXPECT_FALSE(band->passed);
        if (band->centre) {
            EXPECT_NEAR(*band->centre - band->level, 100, 8) << line;
        }
    }
}

TEST_F(DigitalGOBenchTest, A5000mVLevelIsTestedAnd5001mVIsNot) {
    struct Case {
        const char* volts;
        std::vector<std::string> lines;
    };
    // The threshold at 5 V lies above the window: the rising edge is never seen.
    const Case cases[] = {
        {"0.25", {"MIC0 A2(0) +5000 [+4915 +5085] ????? +5000  (FAIL)"}},
        {"0.25005", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volts);
        ASSERT_NO_FATAL_FAILURE(StartBench(proctest::OlderOfWidth(0, 3, 34) + MicCables(0) +
                                           FixtureAndMeter() + "volts = " + c.volts + "\n"));
        {
            ProcedureRun run = DgoRun(0, ModeVerification);
            CProcDigitalGO procedure(run.page.get());
            EXPECT_EQ(procedure.GetThreshMicFuzzBand(0, 0, 4000, 0, 1), StatusFail);
            EXPECT_EQ(run.Lines(), c.lines);
        }
        StopBench();
    }
}

TEST_F(DigitalGOBenchTest, AReferenceRead51PercentOffFailsTheChannelAnd50PercentPasses) {
    // Every channel but A2[0] stuck, so that only A2[0] is searched through.
    const std::string bench = proctest::TarnOfWidth(0, 3, 34) + MicCables(0) +
                              "[fault.1]\ntarget = module\nmodule = module.0\nkind = stuck\n"
                              "channel = A2[7:1],A3,C2,C3,CK0,CK3\n" +
                              FixtureAndMeter();
    // -1000 mV reads -50 mV + the offset on the paddle board: -490 mV (51 %) and -500 mV (50 %).
    ASSERT_NO_FATAL_FAILURE(StartBench(bench + "offset_volts = 0.0255\n"));
    {
        ProcedureRun adjust = DgoRun(0, ModeAdjustment);
        EXPECT_EQ(adjust.Launch(), StatusFail);
        const std::vector<std::string> lines = adjust.Messages();
        ASSERT_EQ(lines.size(), 34u);
        EXPECT_EQ(lines[0], "MIC0 A2(0) - Ref target = -1000mV, observed = -490mv, error = 51% > 50% (FAIL)");
        for (const std::string& line : lines)
            EXPECT_TRUE(
                line.ends_with(" - Ref target = -1000mV, observed = -490mv, error = 51% > 50% (FAIL)"))
                << line;
        // No value read from a failed level reaches the module.
        Sync(0);
        EXPECT_EQ(SentTo(Resource(0), "CAL:EXT:THRESHOLD"), std::vector<std::string>{});
    }
    StopBench();
    ASSERT_NO_FATAL_FAILURE(StartBench(bench + "offset_volts = 0.025\n"));
    ProcedureRun adjust = DgoRun(0, ModeAdjustment);
    EXPECT_EQ(adjust.Launch(), StatusFail);
    const std::vector<std::string> lines = adjust.Messages();
    ASSERT_EQ(lines.size(), 34u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(^MIC0 A2\(0\) target/actual -500000/-?\d+, \d+/\d+ \(PASS\)$)")))
        << lines[0];
    EXPECT_EQ(lines[1], "MIC0 A2(1) - Failed to find Fuzz Band limits using OSTRACAL fixture (FAIL)");
}

}  // namespace
