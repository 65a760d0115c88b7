// Input resistance against the bench: the adjustment stores the best codes, which the bench then
// holds and a verification after *RST reads (the older generations' receiver images, Tarn's saved
// codes); a channel whose best node lies beyond the codes, a missing MIC connector, a reference
// read 11 mV low, a channel whose readings spread, the search's tries on readings that fall as
// the code rises, the Tarn search's tie rule, and Abort.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "module/CAcqModule.h"
#include "procedures/CProcInputResistance.h"
#include "sim/module/SimInputResistance.h"
#include "tests/procedures/ProcedureBench.h"
#include "wizard/CRunRecord.h"

namespace {

using proctest::FixtureAndMeter;
using proctest::MicCables;
using proctest::ProcedureRun;
using proctest::Readings;

// Every channel 5 % high at the middle code, each up to 1 % off that.
const char* const kInputErrors = "ir_error = 0.05\nir_spread = 0.01\n";

// The values are module indexes on the bench, and the order is binding: the bench text below names
// module.1 for the fault on A2[3] and module.4 for the hand-written cabling, which must remain
// OptimumBeyondTheCodes and MicZeroMissing.
enum IrModule {
    OlderAdjusts,
    OptimumBeyondTheCodes,
    MicOneMissing,
    TarnAdjusts,
    MicZeroMissing,
    OlderAllFail,
    TarnAllFail,
};

// One bench text serves several tests, each using its own module so that no run disturbs the
// stored codes another test looks at. The width decides how many MIC connectors are expected: 34
// channels need MIC 0 alone, 68 need MIC 0 and MIC 1.
std::string IrBench() {
    // MicCables with one argument leaves MIC 1 unplugged, which is what makes the 68-channel
    // MicOneMissing module fail its second section. MicZeroMissing gets its cabling by hand
    // because it needs the reverse, a plug in section 1 only.
    return proctest::OlderOfWidth(OlderAdjusts, 3, 34, kInputErrors) + MicCables(OlderAdjusts) +
           proctest::OlderOfWidth(OptimumBeyondTheCodes, 5, 34, kInputErrors) +
           MicCables(OptimumBeyondTheCodes) +
           "[fault.1]\ntarget = module\nmodule = module.1\nkind = input_resistance\nchannel = A2[3]\n"
           "ir_error = -0.25\n" +
           proctest::OlderOfWidth(MicOneMissing, 7, 68, kInputErrors) + MicCables(MicOneMissing) +
           proctest::TarnOfWidth(TarnAdjusts, 9, 34, kInputErrors) + MicCables(TarnAdjusts) +
           proctest::OlderOfWidth(MicZeroMissing, 11, 68, kInputErrors) +
           "[cabling.4]\nmodule = module.4\nsection.1 = mic 1\n" +
           // Half the node: far below the target at every code.
           proctest::OlderOfWidth(OlderAllFail, 13, 34, "ir_error = -0.5\n") + MicCables(OlderAllFail) +
           proctest::TarnOfWidth(TarnAllFail, 15, 34, "ir_error = -0.5\n") + MicCables(TarnAllFail) +
           FixtureAndMeter();
}

// The code and reading each channel's result line reports.
struct IrLogged {
    // Codes start at 0, so -1 cannot be mistaken for one that was logged.
    int code = -1;
    // In the unit of the line it came from: millivolts for the older generations, microvolts for
    // Tarn. The unit itself is not kept.
    int reading = 0;
    bool passed = false;
};
// Gives the final result of each channel, keyed by the number after "Ch". Lines of other kinds are
// passed over, and a second result for a channel would replace the first, so a map of 34 entries
// means 34 different channels reported.
std::map<int, IrLogged> IrLoggedCodes(const std::vector<std::string>& lines) {
    // "inputRes." must follow the channel name directly, which keeps out Tarn's "trying inputRes."
    // lines. "Ch 0  A2(0)  inputRes. cal value of  2 measures 223100 uV, b/e = 0.992 (PASS)" gives
    // channel 0, code 2, reading 223100 and a pass; the loose part before the verdict takes up the
    // b/e ratio.
    static const std::regex line(
        R"(^Ch ?(\d+)  \S+  inputRes\. cal value of +(\d+) measures (-?\d+) (mV|uV).* \((PASS|FAIL)\)$)");
    std::map<int, IrLogged> codes;
    for (const std::string& text : lines) {
        std::smatch match;
        // Group 4 is the unit, so the verdict is group 5.
        if (std::regex_match(text, match, line))
            codes[std::stoi(match[1])] = {std::stoi(match[2]), std::stoi(match[3]), match[5] == "PASS"};
    }
    return codes;
}

class InputResistanceBenchTest : public proctest::ProcedureBenchTest {
protected:
    // The run record's session is reached through a static call and is not part of the fixture, so
    // it is cleared before each test to keep one test's measurements from reaching the next.
    void SetUp() override {
        ProcedureBenchTest::SetUp();
        CRunRecord::ForgetSession();
    }
    // Only prepares the run. A test then calls Launch, or builds the procedure on the run's page
    // and calls one operation directly, as the Abort test does.
    ProcedureRun IrRun(int module, OperMode mode) {
        return MakeRun(module, mode, QX_41, SetupModuleMIC, -1, InputResistance);
    }
    // The name SentTo takes to pick out the commands of one module.
    std::string Resource(int module) {
        CString name = m_modules->GetAt(module)->ResourceName();
        return name.GetString();
    }
    // The input-resistance codes of a receiver's image as the transcript shows each one arrive.
    std::vector<std::vector<int>> ImagesSent(int receiver) const {
        // One entry for each image sent, in order of arrival, so the same input followed through
        // the entries shows the codes a search tried.
        std::vector<std::vector<int>> images;
        const std::string event = "- receiver " + std::to_string(receiver) + " digital: input resistance ";
        for (const std::string& line : m_bench->context().transcript().Lines()) {
            const size_t at = line.find(event);
            if (at == std::string::npos)
                continue;
            std::vector<int> codes;
            // Each code is two hex digits and one separator, hence the step of 3: "0F 10" gives 15
            // and 16. The bound asks for two characters only, because no separator needs to follow
            // the last code.
            for (size_t i = at + event.size(); i + 2 <= line.size(); i += 3)
                codes.push_back(std::stoi(line.substr(i, 2), nullptr, 16));
            images.push_back(codes);
        }
        return images;
    }
    // Reads one input's code from what the module has stored, not from what was last sent to it.
    // The result is -1 when nothing was stored for that receiver or stage.
    static int StoredCode(const sim::SimModule& module, int device, int input) {
        const std::string& image = module.Calibration().StoredDigitalImage(device);
        // An image holds three bytes for each input and the code is the first of them, so input 15
        // is at byte 45. The cast keeps a byte above 127 from turning negative and looking like
        // the -1 of an empty image.
        return image.empty() ? -1 : static_cast<unsigned char>(image[size_t(input) * 3]);
    }
};

// For the tests that can share the bench text of IrBench. A test that needs another meter or its
// own readings derives from the base fixture and starts its bench in its body.
class InputResistanceSharedBenchTest : public InputResistanceBenchTest {
protected:
    void SetUp() override {
        InputResistanceBenchTest::SetUp();
        // A fatal assertion inside StartBench would only leave StartBench; the wrapper makes it
        // end SetUp too, and gtest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(StartBench(IrBench()));
    }
};

TEST_F(InputResistanceSharedBenchTest, TheAdjustmentStoresTheBestCodesWhichTheVerificationThenReads) {
    // Uncorrected, every channel reads about 5 % high.
    ProcedureRun before = IrRun(OlderAdjusts, ModeVerification);
    // Shows that the errors are large enough to fail, without which the pass after the adjustment
    // would prove nothing.
    EXPECT_EQ(before.Launch(), StatusFail);

    ProcedureRun adjust = IrRun(OlderAdjusts, ModeAdjustment);
    EXPECT_EQ(adjust.Launch(), StatusPass);
    const std::vector<std::string> lines = adjust.Messages();
    // The reference line, 34 channel lines and the line on the further stages.
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines.front(), "MIC0 precision 75-ohm resistor measures 225 mV (cal target)");
    const std::map<int, IrLogged> logged = IrLoggedCodes(lines);
    ASSERT_EQ(logged.size(), 34u);
    int sum = 0;
    for (const auto& [channel, entry] : logged) {
        EXPECT_TRUE(entry.passed) << channel;
        EXPECT_LE(std::abs(entry.reading - 225), 3) << channel;
        sum += entry.code;
    }
    // Rounds to the nearest whole code with halves going up, in integers: a sum of 561 is 16.5 on
    // average and gives (1122 + 34) / 68 = 17, where 561 / 34 would give 16.
    const int average = (2 * sum + 34) / 68;
    EXPECT_EQ(lines.back(), "Programming other stages with average InputR = " + std::to_string(sum) +
                                "/34 = " + std::to_string(average));

    // The bench holds exactly the codes the log shows, and the further stages at the average.
    Sync(OlderAdjusts);
    WithBenchModule(OlderAdjusts, [&](const sim::SimModule& module) {
        for (const auto& [channel, entry] : logged) {
            // Channel order is not image order: channel 0, for one, is input 15 of receiver 1. The
            // mapping has to be asked for each channel.
            const auto [device, input] = sim::SimInputResistance::Receiver(0, channel);
            EXPECT_EQ(StoredCode(module, device, input), entry.code) << channel;
        }
        // The further stages are not measured, so all 17 inputs of each take the one average.
        for (int stage = 8; stage <= 10; ++stage) {
            for (int input = 0; input < 17; ++input)
                EXPECT_EQ(StoredCode(module, stage, input), average) << stage;
        }
    });
    // The record: the reference as found, every channel as left with the code written.
    const std::vector<MeasurementRecord>& recorded = adjust.data->RunRecord().Measurements();
    ASSERT_EQ(recorded.size(), 35u);
    EXPECT_EQ(recorded[0].quantity, "MIC0 75-ohm reference");
    EXPECT_EQ(recorded[0].value, 225.0);
    EXPECT_EQ(recorded[0].phase, MeasurementPhase::AsFound);
    for (size_t i = 1; i < recorded.size(); ++i) {
        EXPECT_EQ(recorded[i].quantity, "input resistance deviation");
        EXPECT_EQ(recorded[i].phase, MeasurementPhase::AsLeft);
        // Record 0 is the reference, so record i belongs to channel i - 1.
        EXPECT_EQ(recorded[i].codeWritten, logged.at(int(i) - 1).code);
        EXPECT_EQ(recorded[i].verdict, MeasurementVerdict::Pass);
    }
    // Record 4 is therefore channel 3, which ties the log's channel 3 to the name A2[3] that the
    // bench text uses for its fault.
    EXPECT_EQ(recorded[4].channel, "A2[3]");

    // The verification starts with *RST, and the module reads its stored codes. Its waits: the
    // MIC set-up's 2 s, then 150 ms after routing the reference and each of the 34 channels.
    ProcedureRun after = IrRun(OlderAdjusts, ModeVerification);
    // Taken just before the launch, so that the waits of the two earlier runs drop out of the
    // difference. What remains is 2000 + 35 * 150 = 7250 ms.
    const uint64_t asked = AskedMs();
    EXPECT_EQ(after.Launch(), StatusPass);
    EXPECT_EQ(AskedMs() - asked, 2000u + 35u * 150u);
    const std::vector<std::string> verified = after.Messages();
    // Unlike the adjustment, a passing verification writes no line for the reference or the
    // stages.
    ASSERT_EQ(verified.size(), 34u);
    // The channels' errors are spread, so the pattern accepts 220 to 229 mV instead of exact
    // values.
    EXPECT_TRUE(std::regex_match(
        verified[0], std::regex(R"(MIC0 A2\(0\)  mV expected=225  min=22\d  avg=22\d  max=22\d \(PASS\))")))
        << verified[0];
    const std::vector<MeasurementRecord>& checked = after.data->RunRecord().Measurements();
    // Two records come first, then a deviation and a spread for each channel, 70 in all. Index 2
    // is thus channel 0's deviation.
    ASSERT_EQ(checked.size(), 2u + 2 * 34u);
    EXPECT_EQ(checked[2].quantity, "input resistance deviation");
    EXPECT_EQ(checked[2].phase, MeasurementPhase::AsLeft);
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(InputResistanceSharedBenchTest, AChannelWhoseBestNodeLiesBeyondTheCodesStopsTheStoringNotTheStages) {
    ProcedureRun run = IrRun(OptimumBeyondTheCodes, ModeAdjustment);
    EXPECT_EQ(run.Launch(), StatusFail);
    const std::vector<std::string> lines = run.Messages();
    const std::map<int, IrLogged> logged = IrLoggedCodes(lines);
    ASSERT_EQ(logged.size(), 34u);
    // 25 % low: even the highest code reads far below the target.
    EXPECT_EQ(logged.at(3).code, 31);
    EXPECT_FALSE(logged.at(3).passed);
    EXPECT_LT(logged.at(3).reading, 222);
    int sum = 0;
    for (const auto& [channel, entry] : logged) {
        EXPECT_EQ(entry.passed, channel != 3) << channel;
        // A failed channel's code is left out of the sum and of the count, or its 31 would pull
        // the stages' average up.
        sum += channel != 3 ? entry.code : 0;
    }
    // The same rounding with 33 channels: a sum of 545 is about 16.5 and gives (1090 + 33) / 66 =
    // 17.
    EXPECT_EQ(lines.back(), "Programming other stages with average InputR = " + std::to_string(sum) +
                                "/33 = " + std::to_string((2 * sum + 33) / 66));
    Sync(OptimumBeyondTheCodes);
    WithBenchModule(OptimumBeyondTheCodes, [&](const sim::SimModule& module) {
        // One failing channel holds back both receivers of its section, including the one whose
        // channels all passed.
        EXPECT_TRUE(module.Calibration().StoredDigitalImage(0).empty());
        EXPECT_TRUE(module.Calibration().StoredDigitalImage(1).empty());
        for (int stage = 8; stage <= 10; ++stage)
            EXPECT_FALSE(module.Calibration().StoredDigitalImage(stage).empty());
    });
}

TEST_F(InputResistanceSharedBenchTest, AMissingMicConnectorFailsItsSectionAndTheOthersStillRun) {
    ProcedureRun adjust = IrRun(MicOneMissing, ModeAdjustment);
    EXPECT_EQ(adjust.Launch(), StatusFail);
    const std::vector<std::string> lines = adjust.Messages();
    // The 36 lines of a complete section and one for the missing connector, which comes after
    // section 0's channels and before the stages.
    ASSERT_EQ(lines.size(), 37u);
    EXPECT_EQ(lines[35], "Input Resistance: MIC 1 connector is missing (FAIL)");
    EXPECT_TRUE(lines[36].starts_with("Programming other stages with average InputR = ")) << lines[36];
    // The average rests on the 34 channels measured, not on the module's 68.
    EXPECT_TRUE(lines[36].find("/34 = ") != std::string::npos) << lines[36];
    // Section 0 passed before the missing connector was seen: its receivers are stored.
    Sync(MicOneMissing);
    WithBenchModule(MicOneMissing, [&](const sim::SimModule& module) {
        const sim::SimModuleCalibration& calibration = module.Calibration();
        EXPECT_FALSE(calibration.StoredDigitalImage(0).empty());
        EXPECT_FALSE(calibration.StoredDigitalImage(1).empty());
        // Receivers 2 and 3 belong to section 1, which was never measured.
        EXPECT_TRUE(calibration.StoredDigitalImage(2).empty());
        EXPECT_TRUE(calibration.StoredDigitalImage(3).empty());
        EXPECT_FALSE(calibration.StoredDigitalImage(8).empty());
    });

    ProcedureRun verify = IrRun(MicOneMissing, ModeVerification);
    EXPECT_EQ(verify.Launch(), StatusFail);
    const std::vector<std::string> verified = verify.Messages();
    ASSERT_EQ(verified.size(), 35u);
    EXPECT_EQ(verified.back(), "Input Resistance: MIC 1 connector is missing (FAIL)");
}

TEST_F(InputResistanceSharedBenchTest, AfterAMissingConnectorNoReceiverIsStoredButTheStagesAre) {
    ProcedureRun adjust = IrRun(MicZeroMissing, ModeAdjustment);
    EXPECT_EQ(adjust.Launch(), StatusFail);
    const std::vector<std::string> lines = adjust.Messages();
    ASSERT_EQ(lines.size(), 37u);
    // Sections are taken in order, so here the missing connector is reported before any channel is
    // measured.
    EXPECT_EQ(lines[0], "Input Resistance: MIC 0 connector is missing (FAIL)");
    EXPECT_EQ(lines[1], "MIC1 precision 75-ohm resistor measures 225 mV (cal target)");
    EXPECT_EQ(IrLoggedCodes(lines).size(), 34u);
    EXPECT_TRUE(lines[36].find("/34 = ") != std::string::npos) << lines[36];
    Sync(MicZeroMissing);
    WithBenchModule(MicZeroMissing, [&](const sim::SimModule& module) {
        // Section 1's receivers stay empty too, although its channels were measured: the failure
        // of section 0 carries forward and bars later storing. In the test before this one, the
        // failure came after section 0 had been stored.
        for (int receiver = 0; receiver < 4; ++receiver)
            EXPECT_TRUE(module.Calibration().StoredDigitalImage(receiver).empty()) << receiver;
        EXPECT_FALSE(module.Calibration().StoredDigitalImage(8).empty());
    });
}

TEST_F(InputResistanceSharedBenchTest, WhenEveryChannelFailsTheFurtherStagesAreNotProgrammed) {
    for (int module : {OlderAllFail, TarnAllFail}) {
        SCOPED_TRACE(module);
        ProcedureRun adjust = IrRun(module, ModeAdjustment);
        EXPECT_EQ(adjust.Launch(), StatusFail);
        const std::vector<std::string> lines = adjust.Messages();
        const std::map<int, IrLogged> logged = IrLoggedCodes(lines);
        EXPECT_EQ(logged.size(), 34u);
        for (const auto& [channel, entry] : logged)
            EXPECT_FALSE(entry.passed) << channel;
        // Calling back() on an empty vector is undefined, so the test must stop here if there are
        // no lines.
        ASSERT_FALSE(lines.empty());
        EXPECT_FALSE(lines.back().starts_with("Programming other stages")) << lines.back();
        Sync(module);
        WithBenchModule(module, [&](const sim::SimModule& bench) {
            // With no channel passed there is nothing to average, and the count to divide by would
            // be 0. This check bears on the older module, which stores images; the STAGE2 check
            // below bears on Tarn, which saves codes by name.
            for (int stage = 8; stage <= 10; ++stage)
                EXPECT_TRUE(bench.Calibration().StoredDigitalImage(stage).empty());
            EXPECT_FALSE(bench.Calibration().SavedInputResistance().contains("STAGE2"));
        });
    }
}

TEST_F(InputResistanceSharedBenchTest, ATarnAdjustmentSavesTheBestCodesThroughTheModule) {
    ProcedureRun adjust = IrRun(TarnAdjusts, ModeAdjustment);
    EXPECT_EQ(adjust.Launch(), StatusPass);
    const std::vector<std::string> lines = adjust.Messages();
    // Tarn works in microvolts, so the reference shows a small offset that the older generations'
    // whole millivolts hide.
    EXPECT_EQ(lines.front(), "MIC0 precision 75-ohm resistor measures 224969 uV (cal target)");
    const std::map<int, IrLogged> logged = IrLoggedCodes(lines);
    ASSERT_EQ(logged.size(), 34u);
    int sum = 0;
    for (const auto& [channel, entry] : logged) {
        EXPECT_TRUE(entry.passed) << channel;
        sum += entry.code;
    }
    const int average = (2 * sum + 34) / 68;
    EXPECT_EQ(lines.back(), "Programming other stages with average InputR = " + std::to_string(sum) +
                                "/34 = " + std::to_string(average));
    Sync(TarnAdjusts);
    const std::vector<std::string> first = SentTo(Resource(TarnAdjusts), "CAL:EXT:");
    // Guards the four indexed reads that follow.
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first[0], "CAL:EXT:THRESHOLD:USE \"ALL\",-2000000");
    // The stages and the channels are set to code 4 before the search; 4 is also the first code
    // the Tarn search tries.
    EXPECT_EQ(first[1], "CAL:EXT:INP:USE \"STAGE2\",4");
    EXPECT_EQ(first[2], "CAL:EXT:INP:USE \"PROBE1\",4");
    EXPECT_EQ(first[3], "CAL:EXT:INP:SAV \"PROBE1\",4,0.000");
    WithBenchModule(TarnAdjusts, [&](const sim::SimModule& module) {
        const std::map<std::string, long>& saved = module.Calibration().SavedInputResistance();
        for (const auto& [channel, entry] : logged) {
            const std::string name = m_modules->GetAt(TarnAdjusts)->GetHWChannelName(0, channel).GetString();
            // The assertion leaves only the lambda, but that is enough to keep at() from throwing
            // on a missing name.
            ASSERT_TRUE(saved.contains(name)) << name;
            EXPECT_EQ(saved.at(name), entry.code) << name;
        }
        EXPECT_EQ(saved.at("STAGE2"), average);
    });

    ProcedureRun verify = IrRun(TarnAdjusts, ModeVerification);
    EXPECT_EQ(verify.Launch(), StatusPass);
}

TEST_F(InputResistanceSharedBenchTest, AbortStoresNothing) {
    // Must come before the runs, so that each operation finds Abort already pressed when it
    // starts.
    PressAbortBeforehand();
    using Operation = StatusType (CProcInputResistance::*)();
    const std::pair<int, Operation> runs[] = {
        {OlderAdjusts, &CProcInputResistance::AdjustInputResistance},
        {OlderAdjusts, &CProcInputResistance::VerifyInputResistance},
        {TarnAdjusts, &CProcInputResistance::AdjustTarnInputResistance},
        {TarnAdjusts, &CProcInputResistance::VerifyInputResistance},
    };
    // The operations are called directly, so the adjustment mode given to IrRun does not choose
    // between adjusting and verifying.
    for (const auto& [module, operation] : runs) {
        ProcedureRun run = IrRun(module, ModeAdjustment);
        CProcInputResistance procedure(run.page.get());
        EXPECT_EQ((procedure.*operation)(), StatusAborted);
        EXPECT_EQ(run.Lines(), std::vector<std::string>{});
        Sync(module);
        // The two prefixes cover both ways of changing codes: Tarn saves through CAL:EXT:, the
        // older generations send receiver images through PROBE:DIG.
        EXPECT_TRUE(SentTo(Resource(module), "CAL:EXT:").empty());
        EXPECT_TRUE(SentTo(Resource(module), "PROBE:DIG").empty());
    }
}

// Each multimeter fault takes a bench of its own.

TEST_F(InputResistanceBenchTest, AReferenceRead11mVLowStopsTheAdjustmentAndFailsEveryConnector) {
    // The offset line is appended to the end of FixtureAndMeter's text and so belongs to its last
    // section. It brings the 225 mV reference down to 214. Both MIC connectors are plugged in, so
    // a missing one cannot be the cause of the failures.
    ASSERT_NO_FATAL_FAILURE(StartBench(proctest::OlderOfWidth(0, 3, 68, kInputErrors) + MicCables(0, true) +
                                       FixtureAndMeter() + "offset_volts = -0.011\n"));
    ProcedureRun adjust = IrRun(0, ModeAdjustment);
    // An adjustment cannot go on with a bad target, so it ends in an error at MIC0 and never
    // reaches MIC1. The verification below only fails the connector and carries on to the next.
    EXPECT_EQ(adjust.Launch(), StatusError);
    EXPECT_EQ(adjust.Messages(),
              (std::vector<std::string>{"MIC0 precision 75-ohm resistor measures 214 mV (cal target)",
                                        "Error: IR cal target out of range.  Check setup."}));
    Sync(0);
    // The target is checked before the first code is sent, so the module is left as it was.
    EXPECT_TRUE(SentTo(Resource(0), "PROBE:DIG").empty());
    EXPECT_TRUE(SentTo(Resource(0), "CAL:EXT:DIG:STORE").empty());

    ProcedureRun verify = IrRun(0, ModeVerification);
    EXPECT_EQ(verify.Launch(), StatusFail);
    EXPECT_EQ(verify.Messages(),
              (std::vector<std::string>{"MIC0 75-ohm limits out of range:  min=214 max=214  mV (FAIL)",
                                        "MIC1 75-ohm limits out of range:  min=214 max=214  mV (FAIL)"}));
}

TEST_F(InputResistanceBenchTest, AChannelWhoseReadingsSpreadFailsAlone) {
    // The reference's five readings, then channel 0's 25 mV apart, then 225 mV for the rest.
    ASSERT_NO_FATAL_FAILURE(
        StartBench(proctest::OlderOfWidth(0, 3, 34) + MicCables(0) + FixtureAndMeter() +
                   Readings({"+2.25E-01", "+2.25E-01", "+2.25E-01", "+2.25E-01", "+2.25E-01", "+2.15E-01",
                             "+2.40E-01", "+2.25E-01", "+2.25E-01", "+2.25E-01", "+2.25E-01"})));
    ProcedureRun verify = IrRun(0, ModeVerification);
    EXPECT_EQ(verify.Launch(), StatusFail);
    const std::vector<std::string> lines = verify.Messages();
    ASSERT_EQ(lines.size(), 34u);
    // The average is (215 + 240 + 3 * 225) / 5 = 226, only 1 mV from the target, so it is the
    // spread of 240 - 215 = 25 mV that fails the channel.
    EXPECT_EQ(lines[0], "MIC0 A2(0)  mV expected=225  min=215  avg=226  max=240 (FAIL)");
    // The eleventh and last scripted reading serves the other 33 channels.
    for (size_t c = 1; c < lines.size(); ++c)
        EXPECT_TRUE(lines[c].ends_with("mV expected=225  min=225  avg=225  max=225 (PASS)")) << lines[c];
    const std::vector<MeasurementRecord>& recorded = verify.data->RunRecord().Measurements();
    ASSERT_GE(recorded.size(), 4u);
    // Two leading records and channel 0's deviation come before its spread.
    EXPECT_EQ(recorded[3].quantity, "input resistance spread");
    EXPECT_EQ(recorded[3].value, 25.0);
    EXPECT_EQ(recorded[3].verdict, MeasurementVerdict::Fail);
}

TEST_F(InputResistanceBenchTest, TheSearchOnReadingsThatFallAsTheCodeRisesKeepsTheClosestCode) {
    // The reference, then channel 0 below the target at every code tried, then the target.
    ASSERT_NO_FATAL_FAILURE(StartBench(proctest::OlderOfWidth(0, 3, 34) + MicCables(0) + FixtureAndMeter() +
                                       Readings({"+2.25E-01", "+2.24E-01", "+2.16E-01", "+2.12E-01",
                                                 "+2.10E-01", "+2.09E-01", "+2.25E-01"})));
    ProcedureRun adjust = IrRun(0, ModeAdjustment);
    EXPECT_EQ(adjust.Launch(), StatusPass);
    const std::vector<std::string> lines = adjust.Messages();
    ASSERT_GE(lines.size(), 2u);
    // Code 16 was the first tried and its 224 mV the closest; the later readings drift away to
    // 209. A search that kept its last code would end at 31.
    EXPECT_EQ(lines[1], "Ch 0  A2(0)  inputRes. cal value of 16 measures 224 mV (PASS)");
    // Channel 0 is receiver 1's input 15: its image cleared, the five codes tried (each reading
    // below the target raises the code), then the best one set again.
    Sync(0);
    const auto [device, input] = sim::SimInputResistance::Receiver(0, 0);
    // The expected codes below begin with 15, the value a cleared image holds for this input, so
    // the input must be the one intended.
    ASSERT_EQ(device, 1);
    std::vector<int> tried;
    for (const std::vector<int>& image : ImagesSent(device))
        tried.push_back(image.at(size_t(input)));
    // Images for the other channels follow in the same list, so only the first seven are compared.
    // The search halves its step: 16 + 8 = 24, + 4 = 28, + 2 = 30, + 1 = 31.
    ASSERT_GE(tried.size(), 7u);
    EXPECT_EQ(std::vector<int>(tried.begin(), tried.begin() + 7),
              (std::vector<int>{15, 16, 24, 28, 30, 31, 16}));
    WithBenchModule(0,
                    [&](const sim::SimModule& module) { EXPECT_EQ(StoredCode(module, device, input), 16); });
}

TEST_F(InputResistanceBenchTest, TheTarnSearchKeepsTheLowerOfTwoCodesEqualInWholeMillivolts) {
    // Code 4 reads 1500 uV above the target, code 2 1900 uV below, code 3 5000 uV above.
    ASSERT_NO_FATAL_FAILURE(
        StartBench(proctest::TarnOfWidth(0, 3, 34) + MicCables(0) + FixtureAndMeter() +
                   Readings({"+2.25E-01", "+2.265E-01", "+2.231E-01", "+2.30E-01", "+2.25E-01"})));
    ProcedureRun adjust = IrRun(0, ModeAdjustment);
    EXPECT_EQ(adjust.Launch(), StatusPass);
    const std::vector<std::string> lines = adjust.Messages();
    ASSERT_GE(lines.size(), 5u);
    // The search starts at 4, goes down to 2 as the reading is high, then up to 3 as it is low.
    // Compared in microvolts, code 4 would win with 1500 against 1900; in whole millivolts the two
    // are level and the lower code stays. The ratio is 223100 / 225000 = 0.992.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{
                  "MIC0 precision 75-ohm resistor measures 225000 uV (cal target)",
                  "Ch 0  A2(0)  trying inputRes. cal value of  4 measures 226500 uV",
                  "Ch 0  A2(0)  trying inputRes. cal value of  2 measures 223100 uV",
                  "Ch 0  A2(0)  trying inputRes. cal value of  3 measures 230000 uV",
                  "Ch 0  A2(0)  inputRes. cal value of  2 measures 223100 uV, b/e = 0.992 (PASS)"}));
    // Channel 0's code 2 and 33 channels at code 4 make 134. The average of 3.94 is rounded to 4;
    // plain integer division would give 3.
    EXPECT_EQ(lines.back(), "Programming other stages with average InputR = 134/34 = 4");
    Sync(0);
    WithBenchModule(0, [&](const sim::SimModule& module) {
        // The saved name has square brackets where the log writes A2(0).
        EXPECT_EQ(module.Calibration().SavedInputResistance().at("A2[0]"), 2);
    });
}

}  // namespace
