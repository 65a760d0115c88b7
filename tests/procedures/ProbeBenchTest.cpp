// Probe gain and offset against the bench in process, without a module: the probe on the
// fixture's PIC with its EEPROMs, the PIC's outputs for the stimulus at the tips, the multimeter.
// An adjustment's constants and status in the probe's memory and the verification against them;
// the levels, limits, channels and constants of each kind of probe; the negative-wire check; the
// faults of the header, the bus, the PIC and the channels; the debug flag; Abort.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "fixture/CProbeNVRAM.h"
#include "procedures/CProcProbe.h"
#include "sim/fixture/SimPicProbe.h"
#include "tests/procedures/ProcedureBench.h"

namespace {

using proctest::FixtureAndMeter;
using proctest::ProcedureRun;

// A probe of `kind` on the PIC of a board with its PIC attached; `pic` adds to [pic].
std::string PicBench(const std::string& kind, const std::string& pic = {},
                     const std::string& fixture = "pic = yes\n") {
    return FixtureAndMeter(fixture) + "[pic]\nprobe = " + kind + "\n" + pic;
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16] = {};
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    return date;
}

int Word(const std::vector<uint8_t>& eeprom, int address) {
    return int16_t(uint16_t(eeprom[size_t(address)] << 8 | eeprom[size_t(address + 1)]));
}

// Every line that starts with `start`.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& start) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.rfind(start, 0) == 0)
            found.push_back(line);
    }
    return found;
}
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
std::string Dump(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}
// The channel numbers of the lines of one kind ("Ch 5 (0.5) Vout=..."), in order.
std::vector<int> Channels(const std::vector<std::string>& lines, const std::string& marker) {
    std::vector<int> channels;
    for (const std::string& line : lines) {
        if (line.rfind("Ch", 0) == 0 && line.find(marker) != std::string::npos)
            channels.push_back(std::stoi(line.substr(2, 2)));
    }
    return channels;
}

class ProbeBenchTest : public proctest::ProcedureBenchTest {
protected:
    ProcedureRun ProbeRun(OperMode mode, ProbeType probe, int section = 0, UserType user = UserProbeVendor) {
        return MakeRun(-1, mode, probe, SetupProbePIC, section, ProbeGainAndOffset, user);
    }
    std::vector<uint8_t> Eeprom(int connector = 0) { return Board().PicEeprom(connector); }
    // A bench of its own for each case of a table.
    void FreshBench(const std::string& scenario) {
        if (m_bench) {
            TearDown();
            SetUp();
        }
        StartBench(scenario);
    }
    // The routing words written to the PB config registers since `from`.
};

TEST(ProbeTables, ChannelsInTheOrderTheyAreMeasured) {
    auto range = [](int first, int last, int step = 1) {
        std::vector<int> channels;
        for (int c = first; c <= last; c += step)
            channels.push_back(c);
        return channels;
    };
    auto then = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    EXPECT_EQ(CProcProbe::ChannelOrder(QX_21, 0), then(range(0, 32, 2), range(1, 33, 2)));
    EXPECT_EQ(CProcProbe::ChannelOrder(QX_32, 1), (std::vector<int>{24, 26, 28, 30, 25, 27, 29, 31}));
    EXPECT_EQ(CProcProbe::ChannelOrder(QX_32, 0), then(range(24, 32, 2), range(25, 31, 2)));
    EXPECT_EQ(CProcProbe::ChannelOrder(QX_43, 1), range(24, 32));
    EXPECT_EQ(CProcProbe::ChannelOrder(QX_43, 2), range(24, 31));
    EXPECT_EQ(CProcProbe::ChannelOrder(QX_42DBL, 3), range(16, 32));
    EXPECT_EQ(CProcProbe::ChannelOrder(LNK2X, 0), range(24, 32));
    EXPECT_EQ(CProcProbe::ChannelOrder(LNK2X, 1), range(16, 32));
    EXPECT_EQ(CProcProbe::ChannelOrder(LNK3X, 3), range(8, 33));
    EXPECT_EQ(CProcProbe::ChannelOrder(LNK4X, 1), range(24, 31));
    EXPECT_EQ(CProcProbe::ChannelOrder(QX_41HCD, 1), range(0, 33));
    EXPECT_EQ(CProcProbe::NegativeWireOrder(QX_33), then(range(0, 32, 2), range(1, 33, 2)));
    EXPECT_EQ(CProcProbe::NegativeWireOrder(QX_52), then(range(16, 32, 2), range(17, 31, 2)));
    EXPECT_EQ(CProcProbe::ExpectedHeaderName(LNK2X, 2), CString("LNK2X_S1"));
    EXPECT_EQ(CProcProbe::ExpectedHeaderName(AUX1X, 0), CString(""));
    EXPECT_EQ(CProcProbe::SuggestedFileName("QX-43cC3", "B012345"), CString("pv_QX-43_B012345.txt"));
    EXPECT_EQ(CProcProbe::SuggestedFileName("QX-41DA", "B012345"), CString("pv_QX-41DA_B012345.txt"));
    EXPECT_EQ(CProcProbe::SuggestedFileName("QX-31", ""), CString(""));
    short word = 0;
    EXPECT_TRUE(CProcProbe::ToWord(-32768.4, word));
    EXPECT_EQ(word, -32768);
    EXPECT_TRUE(CProcProbe::ToWord(2.5, word));
    EXPECT_EQ(word, 3);
    EXPECT_FALSE(CProcProbe::ToWord(32767.5, word));
    EXPECT_FALSE(CProcProbe::ToWord(NAN, word));
}

// A QX-31 whose offsets and one channel's gain are off: the adjustment measures both passes and
// writes the constants and a status of no failures; the verification then passes against them,
// and every judged quantity is in the run's record beside its line.
TEST_F(ProbeBenchTest, AnAdjustmentWritesTheConstantsThatTheVerificationFinds) {
    ASSERT_NO_FATAL_FAILURE(StartBench(
        PicBench("QX-31", "eeprom.0 = adjusted\nserial = B000077\noffset_mv = 1.5\ngain_error.3 = 0.04\n"
                          "offset_mv.3 = -3\n")));
    ProcedureRun adjust = ProbeRun(ModeAdjustment, QX_31);
    uint64_t asked = AskedMs();
    EXPECT_EQ(adjust.Launch(), StatusPass);
    // The method's waits: 150 ms before each pass's input reading and after each channel's routing.
    EXPECT_EQ(AskedMs() - asked, 2 * 150u + 2 * 34 * 150u);
    const std::vector<std::string> lines = adjust.Messages();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Reading and validating probe header...");
    EXPECT_EQ(lines[1], "Offset Limits = +/- 8 mV, Gain Limits = +/- 10 %");
    EXPECT_EQ(lines[2], "Offset vs Cal Limits = +/- 2 mV, Gain vs Cal Limits = +/- 2 %");
    EXPECT_EQ(lines[3], "Probe input = 499.0mV, Expected output ~= 24.95mV  Expected gain= 0.050");
    std::vector<int> order;
    for (int c = 0; c <= 32; c += 2)
        order.push_back(c);
    for (int c = 1; c <= 33; c += 2)
        order.push_back(c);
    EXPECT_EQ(Channels(lines, "approx. offset="), order);
    EXPECT_EQ(Channels(lines, " gain="), order);
    EXPECT_TRUE(Has(lines, "Probe input = 4001.0mV, Expected output ~= 200.05mV  Expected gain= 0.050"));
    EXPECT_EQ(
        Starting(lines, "Ch 3 (0.3) Vout= 205.1mV offset=-2.95mV gain=0.0520 error= 4.00% (PASSED)").size(),
        1u)
        << Dump(lines);
    EXPECT_TRUE(Has(lines, "Programming 204 bytes at probe address 0x48..."));
    EXPECT_EQ(lines.back(), "Probe QX-31 B000077 -> PASSED");
    EXPECT_EQ(Starting(lines, "Probe QX-31").size(), 1u);  // after the gain pass only

    const std::vector<uint8_t> eeprom = Eeprom();
    EXPECT_EQ(eeprom[60] | eeprom[61] << 8, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&eeprom[62])), Today());
    for (int c = 0; c < 34; ++c) {
        SCOPED_TRACE(c);
        EXPECT_NEAR(Word(eeprom, 72 + 2 * c), c == 3 ? -30 : 15, 1);
        EXPECT_NEAR(Word(eeprom, 140 + 2 * c), c == 3 ? 520 : 500, 1);
    }
    EXPECT_EQ(Word(eeprom, 208), 0);
    EXPECT_EQ(Word(eeprom, 274), 0);
    EXPECT_EQ(adjust.data->SuggestedSaveFileName(), CString("pv_QX-31_B000077.txt"));

    // The record: per channel the first pass's offset, then offset and gain with their codes.
    const std::vector<MeasurementRecord>& adjusted = adjust.data->RunRecord().Measurements();
    ASSERT_EQ(adjusted.size(), 34u * 3);
    const MeasurementRecord& gain3 = adjusted[34 + 2 * 18 + 1];  // channel 3 is 19th in the order
    EXPECT_EQ(gain3.channel, "3");
    EXPECT_EQ(gain3.quantity, "probe gain error");
    EXPECT_NEAR(*gain3.value, 4.0, 0.1);
    EXPECT_EQ(*gain3.lower, -10.0);
    EXPECT_EQ(*gain3.upper, 10.0);
    EXPECT_EQ(gain3.verdict, MeasurementVerdict::Pass);
    EXPECT_EQ(gain3.codeWritten, Word(eeprom, 140 + 6));
    EXPECT_EQ(gain3.serial, "B000077");
    EXPECT_EQ(gain3.model, "QX-31");
    EXPECT_EQ(gain3.phase, MeasurementPhase::AsFound);
    EXPECT_EQ(adjusted[0].quantity, "probe approximate offset");
    EXPECT_FALSE(adjusted[0].codeWritten);

    ProcedureRun verify = ProbeRun(ModeVerification, QX_31);
    asked = AskedMs();
    EXPECT_EQ(verify.Launch(), StatusPass);
    EXPECT_EQ(AskedMs() - asked, 2 * 150u + 2 * 34 * 150u);
    const std::vector<std::string> checked = verify.Messages();
    EXPECT_EQ(checked[1], "Reading probe cal constants...");
    EXPECT_EQ(Channels(checked, "vs Cal"), order);
    for (const std::string& line : Starting(checked, "Ch"))
        EXPECT_NE(line.find("(PASSED)"), std::string::npos) << line;
    EXPECT_TRUE(Has(checked, "Probe QX-31 B000077 -> PASSED"));
    EXPECT_FALSE(Has(checked, "Programming 204 bytes at probe address 0x48..."));
    const std::vector<MeasurementRecord>& verified = verify.data->RunRecord().Measurements();
    ASSERT_EQ(verified.size(), 34u * 5);
    EXPECT_EQ(verified.back().quantity, "probe gain vs cal");
    EXPECT_EQ(verified.back().phase, MeasurementPhase::AsLeft);
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

// The levels, limits and constants each kind of probe takes, and where it is measured.
TEST_F(ProbeBenchTest, EachKindOfProbeItsLevelsLimitsAndConstants) {
    struct Case {
        const char* kind;
        ProbeType type;
        int connector;
        std::vector<std::string> lines;  // among the messages
        int firstChannel;
        int gainWord;  // of a channel measured, in the probe after the adjustment
    };
    const Case cases[] = {
        {"QX-41HCD",
         QX_41HCD,
         1,
         {"Offset Limits = +/- 185 mV, Gain Limits = +/- 10 %",
          "Probe input = 651.0mV, Expected output ~= 33.85mV  Expected gain= 0.052",
          "Probe input = 851.0mV, Expected output ~= 44.25mV  Expected gain= 0.052",
          "Probe QX-41HB B000001 -> PASSED"},
         0,
         520},
        {"QX-42DBL",
         QX_42DBL,
         2,
         {"Probe input = 2001.0mV, Expected output ~= 100.05mV  Expected gain= 0.050",
          "Probe QX-42DB1 B000001 -> PASSED"},
         16,
         500},
        {"QX-32", QX_32, 1, {"Probe QX-32 B000001 -> PASSED"}, 24, 500},
        {"LNK2X",
         LNK2X,
         1,
         {"Probe input =   0.0mV, Expected output ~=  0.00mV  Expected gain= 0.100",
          "Ch16 (2.0) Vout=   0.0mV offset= 0.00mV assumed gain=0.1000 (PASSED)",
          "Probe LNK2X_S1 B000001 -> PASSED"},
         16,
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_NO_FATAL_FAILURE(
            FreshBench(PicBench(c.kind, "connector = " + std::to_string(c.connector) + "\neeprom." +
                                            std::to_string(c.connector) + " = adjusted\n")));
        ProcedureRun run = ProbeRun(ModeAdjustment, c.type, c.connector);
        EXPECT_EQ(run.Launch(), StatusPass);
        const std::vector<std::string> lines = run.Messages();
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Has(lines, line)) << "missing: " << line << "\nin:\n" << Dump(lines);
        const std::vector<int> channels = Channels(lines, "Vout=");
        ASSERT_FALSE(channels.empty());
        EXPECT_EQ(channels.front(), c.firstChannel);
        const std::vector<uint8_t> eeprom = Eeprom(c.connector);
        EXPECT_NEAR(Word(eeprom, 140 + 2 * c.firstChannel), c.gainWord, 1);
        // Channels not measured keep the initial gain word.
        EXPECT_EQ(Word(eeprom, 140 + 2 * 33), c.type == LNK2X ? 1000 : (c.type == QX_41HCD ? 520 : 500));
        EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
    }
}

// The offset pass judges the offset truncated to whole millivolts against its limit + 1: 8.9 mV
// above the output expected passes, 10.0 fails (the meter's readings given exactly: the tips 500
// mV, so 25.00 mV is expected).
TEST_F(ProbeBenchTest, TheOffsetPassTruncatesTheApproximateOffset) {
    ASSERT_NO_FATAL_FAILURE(
        StartBench(FixtureAndMeter("pic = yes\n") +
                   "readings = +5.0E-01|+3.39E-02|+3.5E-02|+2.5E-02\n[pic]\nprobe = QX-21\n"
                   "eeprom.0 = adjusted\n"));
    ProcedureRun run = ProbeRun(ModeAdjustment, QX_21);
    EXPECT_EQ(run.Launch(), StatusFail);
    const std::vector<std::string> lines = run.Messages();
    EXPECT_TRUE(Has(lines, "Ch 0 (0.0) Vout=33.90 mV \tapprox. offset=  8.90 mV  (PASSED)"));
    EXPECT_TRUE(Has(lines, "Ch 2 (0.2) Vout=35.00 mV \tapprox. offset= 10.00 mV  (FAILED)"));
    EXPECT_TRUE(Has(lines, "Ch 4 (0.4) Vout=25.00 mV \tapprox. offset=  0.00 mV  (PASSED)"));
    // A failed first pass ends the run without the second and writes nothing.
    EXPECT_EQ(lines.back(), "Probe QX-21 B000001 -> FAILED");
    EXPECT_EQ(Starting(lines, "Probe input =").size(), 1u);
}

// A differential probe's negative inputs are checked first; an open wire fails its channel and the
// pass goes on; the run fails without its second pass.
TEST_F(ProbeBenchTest, TheNegativeWireCheckOfADifferentialProbe) {
    ASSERT_NO_FATAL_FAILURE(StartBench(PicBench("QX-33", "eeprom.0 = adjusted\nnegative_open.7 = yes\n")));
    ProcedureRun run = ProbeRun(ModeAdjustment, QX_33);
    const uint64_t asked = AskedMs();
    EXPECT_EQ(run.Launch(), StatusFail);
    // The check's input reading and its first two channels, then the offset pass.
    EXPECT_EQ(AskedMs() - asked, 150u + 2 * 150u + 150u + 34 * 150u);
    const std::vector<std::string> lines = run.Messages();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Checking negative differential wire...");
    std::vector<int> order;
    for (int c = 0; c <= 32; c += 2)
        order.push_back(c);
    for (int c = 1; c <= 33; c += 2)
        order.push_back(c);
    EXPECT_EQ(Channels(lines, "limits:"), order);
    EXPECT_TRUE(Has(lines, "Ch 7 (0.7) Vout=   0.0 mV, \tlimits: -120.0  -80.0 mV  (FAILED)")) << Dump(lines);
    EXPECT_TRUE(Has(lines, "Ch 6 (0.6) Vout=-100.1 mV, \tlimits: -120.0  -80.0 mV  (PASSED)"));
    // The offset pass still measures every channel; nothing is programmed.
    EXPECT_EQ(Channels(lines, "approx. offset=").size(), 34u);
    EXPECT_FALSE(Has(lines, "Programming 204 bytes at probe address 0x48..."));
    EXPECT_EQ(lines.back(), "Probe QX-33 B000001 -> FAILED");
}

// A header exponent that scales a sound gain out of its 16-bit word: the channel fails instead
// of storing the word wrapped, and nothing is written.
TEST_F(ProbeBenchTest, AConstantThatDoesNotFitItsWordFailsItsChannel) {
    std::vector<uint8_t> bigExponent =
        sim::SimPicContent::Adjusted(*sim::FindSimProbeKind("QX-31"), 0, "", "B000001");
    bigExponent[24] = 6;  // 0.05 x 10^6
    std::string hex;
    for (size_t i = 0; i < 276; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, " %02X", bigExponent[i]);
        hex += byte;
    }
    ASSERT_NO_FATAL_FAILURE(StartBench(PicBench("QX-31", "eeprom.0 =" + hex + "\n")));
    const std::vector<uint8_t> before = Eeprom();
    ProcedureRun run = ProbeRun(ModeAdjustment, QX_31);
    EXPECT_EQ(run.Launch(), StatusFail);
    const std::vector<std::string> lines = run.Messages();
    EXPECT_TRUE(Has(lines, "Ch 0 (0.0) Vout= 200.1mV offset= 0.05mV gain=0.0500 error=-0.00% (FAILED)"))
        << Dump(lines);
    EXPECT_EQ(lines.back(), "Probe QX-31 B000001 -> FAILED");
    EXPECT_FALSE(Has(lines, "Programming 204 bytes at probe address 0x48..."));
    EXPECT_EQ(Eeprom(), before);
    // The channel's record names the failure; no code was written.
    const std::vector<MeasurementRecord>& recorded = run.data->RunRecord().Measurements();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back().quantity, "probe gain error");
    EXPECT_EQ(recorded.back().verdict, MeasurementVerdict::Fail);
    EXPECT_FALSE(recorded.back().codeWritten);
}

// The offset-only flag is the run's: a merge cable's run does not make the next probe's run offset
// only (the cable's memory flashed as a QX-31 in between, as a vendor would).
TEST_F(ProbeBenchTest, AMergeCableThenAProbeInTheSameProgramRun) {
    ASSERT_NO_FATAL_FAILURE(StartBench(PicBench("QX-31", "eeprom.0 = adjusted\nname.0 = LNK3X\n")));
    ProcedureRun cable = ProbeRun(ModeAdjustment, LNK3X);
    cable.Launch();
    EXPECT_EQ(Starting(cable.Messages(), "Probe input =").size(), 1u);
    CProbeNVRAM nvram(m_fixture.get());
    ProbeWriteOnce header;
    CProbeNVRAM::InitHeaderByProbe(header, QX_31, 0);
    ProbeWriteOnce::SetField(header.serialNumber, ProbeWriteOnce::kSerialSize, "B000002", true);
    ASSERT_EQ(nvram.IICinit(), 1);
    ASSERT_EQ(nvram.WriteProbeHeader(header), 1);
    ProcedureRun probe = ProbeRun(ModeAdjustment, QX_31);
    EXPECT_EQ(probe.Launch(), StatusPass);
    EXPECT_EQ(Starting(probe.Messages(), "Probe input =").size(), 2u);
    EXPECT_EQ(Channels(probe.Messages(), " gain=").size(), 34u);
}

// With the debug flag a failing adjustment is programmed anyway, its words and the constants read
// back are logged, and the failures go into the probe's status.
TEST_F(ProbeBenchTest, TheDebugFlagProgramsAFailingProbeAndShowsTheWords) {
    ASSERT_NO_FATAL_FAILURE(StartBench(PicBench("QX-31", "eeprom.0 = adjusted\ngain_error.5 = -0.12\n")));
    CProcedure::m_DebugFlag = 1;
    ProcedureRun run = ProbeRun(ModeAdjustment, QX_31);
    const StatusType status = run.Launch();
    CProcedure::m_DebugFlag = 0;
    EXPECT_EQ(status, StatusFail);
    const std::vector<std::string> lines = run.Messages();
    const std::vector<std::string> words = Starting(lines, "Cal values= ");
    ASSERT_EQ(words.size(), 1u);
    EXPECT_NE(words[0].find("0500, 0500, 0500, 0500, 0500, 0440, 0500"), std::string::npos) << words[0];
    EXPECT_TRUE(Has(lines, "Programming 204 bytes at probe address 0x48..."));
    EXPECT_EQ(Starting(lines, "Addr 0x").size(), 1u);
    const std::vector<uint8_t> eeprom = Eeprom();
    EXPECT_EQ(eeprom[60] | eeprom[61] << 8, 1);  // the failed channel
    EXPECT_EQ(Word(eeprom, 140 + 10), 440);
}

TEST_F(ProbeBenchTest, AbortEndsTheRunBeforeItMeasures) {
    ASSERT_NO_FATAL_FAILURE(StartBench(PicBench("QX-31", "eeprom.0 = adjusted\n")));
    PressAbortBeforehand();
    const std::vector<uint8_t> before = Eeprom();
    ProcedureRun run = ProbeRun(ModeAdjustment, QX_31);
    // The procedure itself: the framework's launch shows the progress dialog afresh.
    CProcProbe probe(run.page.get());
    EXPECT_EQ(probe.LaunchProcedure(), StatusAborted);
    EXPECT_EQ(Eeprom(), before);
}

}  // namespace
