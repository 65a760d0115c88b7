// A probe vendor gives a new probe its identity, adjusts it and verifies it, from the program's own
// entry in process on the bench: `ProbeVendor AutoCalibrate AutoVerify NoWarmupCheck
// ProbeGainAndOffset` without NoWait, so every Probe+PIC instruction page waits; on each the
// test puts that step's connector on the PIC and presses Next; in the adjustment the flash
// dialog proposes the serial number (the stored one incremented, the same again for the later
// connectors of one probe) and takes a lot number; the results and finish pages go on by
// themselves. Each family with each fixture board the rules allow, and a frame without a module.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/ProbeRuns.h"
#include "tests/support/TempDir.h"

namespace {

using probetest::Block;
using probetest::Containing;
using probetest::ModuleKind;

struct ProbeCase {
    const char* name;
    ModuleKind module;
    int fixtureModel;
    const char* probe;
    const char* model;  // the configuration section of the probe's serial numbers
    // The channels each connector measures, in order.
    std::vector<std::vector<int>> channels;
    std::vector<const char*> lines;  // in the Adjustment block besides the channels' lines
    int gainWord;                    // of every measured channel in the probe afterwards
};

void PrintTo(const ProbeCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<int> Range(int first, int last, int step = 1) {
    std::vector<int> channels;
    for (int c = first; c <= last; c += step)
        channels.push_back(c);
    return channels;
}
std::vector<int> EvenThenOdd(int first, int last) {
    std::vector<int> channels = Range(first, last - 1, 2);
    const std::vector<int> odd = Range(first + 1, last, 2);
    channels.insert(channels.end(), odd.begin(), odd.end());
    return channels;
}

// The channel numbers of the lines that carry `marker` ("Ch 5 (0.5) Vout=... gain="), in order,
// each connector's from its "Reading and validating" line on.
std::vector<std::vector<int>> ChannelsByConnector(const std::vector<std::string>& block,
                                                  const std::string& marker) {
    std::vector<std::vector<int>> connectors;
    for (const std::string& line : block) {
        if (line == "Reading and validating probe header...")
            connectors.emplace_back();
        else if (line.rfind("Ch", 0) == 0 && line.find(marker) != std::string::npos && !connectors.empty())
            connectors.back().push_back(std::stoi(line.substr(2, 2)));
    }
    return connectors;
}

class ProbeEndToEndTest : public testsupport::TestDirectoryTest,
                          public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeEndToEndTest, AProbeVendorFlashesAdjustsAndVerifiesEveryConnector) {
    const ProbeCase& c = GetParam();
    const std::vector<int> sections = probetest::PicSections(c.probe);
    harness::WizardRun run;
    run.scenario =
        probetest::PicScenario(c.module, c.fixtureModel, c.probe, {}, "pic = yes\n",
                               std::string("[ostracal.") + c.model + "]\nSerialNumber = B000041\n");
    run.probe = c.probe;
    run.words = {"ProbeVendor", "AutoCalibrate", "AutoVerify", "NoWarmupCheck", "ProbeGainAndOffset"};
    auto bench = std::make_unique<harness::InProcessBench>(run, Dir());
    ASSERT_EQ(bench->Error(), "");
    std::vector<std::string> proposals;
    run.hands = [&](plat::scripted::Driver& d) -> std::string {
        for (const char* mode : {"Adjustment", "Verification"}) {
            for (int section : sections) {
                const std::string title = probetest::InstructionTitle(mode, c.probe, section);
                if (std::string error = probetest::MoveConnectorAndNext(d, *bench, title, section);
                    !error.empty())
                    return title + ": " + error;
                if (std::string(mode) == "Adjustment") {
                    plat::WindowId flash = 0;
                    if (auto shown = d.WaitWindow(ostra::IDD_PROBE_FLASH, &flash); !shown)
                        return shown.error();
                    proposals.push_back(d.Text(ostra::IDC_PROBE_FLASH_SERIAL).GetString());
                    if (auto typed = d.Type(ostra::IDC_PROBE_FLASH_LOT, "LOT-7"); !typed)
                        return typed.error();
                    if (auto ok = d.Click(IDOK); !ok)
                        return ok.error();
                    if (auto gone = d.WaitWindowGone(flash, 30000); !gone)
                        return gone.error();
                }
                if (std::string error = probetest::WaitPageLeft(d, title); !error.empty())
                    return error;
            }
        }
        return {};
    };
    const harness::WizardRunResult result = bench->Run(run);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.scriptError, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.benchErrors, std::vector<std::string>{});
    EXPECT_EQ(proposals, std::vector<std::string>(sections.size(), "B000042"));
    EXPECT_EQ(probetest::Configured(c.model, "SerialNumber"), "B000042");
    EXPECT_EQ(probetest::Configured(c.model, "LotNumber"), "LOT-7");
    const std::string benchDir = result.benchDir;
    bench.reset();  // the bench writes the probe's memories as it stops

    const std::vector<std::string> adjusted = Block(result.resultFile, "Adjustment");
    const std::vector<std::string> verified = Block(result.resultFile, "Verification");
    const bool offsetOnly = std::string(c.probe).rfind("LNK", 0) == 0;
    const std::string measured = offsetOnly ? "assumed gain=" : " gain=";
    EXPECT_EQ(ChannelsByConnector(adjusted, measured), c.channels) << probetest::Lines(adjusted);
    // The HCD probes keep no constants of their own to compare with.
    const bool hcd = std::string(c.probe).find("HCD") != std::string::npos;
    EXPECT_EQ(ChannelsByConnector(verified, hcd ? " gain=" : "vs Cal"), c.channels)
        << probetest::Lines(verified);
    for (const std::vector<std::string>* block : {&adjusted, &verified}) {
        EXPECT_EQ(Containing(*block, "FAILED"), std::vector<std::string>{});
        EXPECT_EQ(Containing(*block, "Error"), std::vector<std::string>{});
        EXPECT_EQ(Containing(*block, " B000042 -> PASSED").size(), sections.size());
    }
    EXPECT_EQ(Containing(adjusted, "Programming 204 bytes at probe address 0x48...").size(), sections.size());
    for (const char* line : c.lines)
        EXPECT_FALSE(Containing(adjusted, line).empty()) << "missing: " << line << "\n"
                                                         << probetest::Lines(adjusted);

    const auto eeproms = probetest::EepromFile(benchDir);
    ASSERT_EQ(eeproms.size(), sections.size());
    for (int section : sections) {
        SCOPED_TRACE(section);
        const std::vector<uint8_t>& bytes = eeproms.at(section);
        EXPECT_EQ(probetest::Text(bytes, 36, 8), "B000042");
        EXPECT_EQ(probetest::Text(bytes, 26, 10), "LOT-7");
        EXPECT_EQ(probetest::Text(bytes, 44, 9), probetest::Today());
        EXPECT_EQ(bytes[60] | bytes[61] << 8, 0);
        EXPECT_EQ(probetest::Text(bytes, 62, 9), probetest::Today());
        for (int channel : c.channels[size_t(section)])
            EXPECT_NEAR(probetest::Word(bytes, size_t(140 + 2 * channel)), c.gainWord, 1) << channel;
        EXPECT_EQ(bytes[276], 0xFF);
    }
}

const ProbeCase kCases[] = {
    {"NoModuleQx21",
     ModuleKind::None,
     2,
     "QX-21",
     "QX-21",
     {EvenThenOdd(0, 33)},
     {"Probe QX-21 B000042 -> PASSED"},
     500},
    {"M2xxCal2Qx31",
     ModuleKind::M2xx,
     2,
     "QX-31",
     "QX-31",
     {EvenThenOdd(0, 33)},
     {"Probe QX-31 B000042 -> PASSED"},
     500},
    {"M2xxCal3Qx43",
     ModuleKind::M2xx,
     3,
     "QX-43",
     "QX-43",
     {Range(24, 32), Range(24, 32), Range(24, 31), Range(24, 31)},
     {"Probe QX-43cC3 B000042 -> PASSED", "Probe QX-43cA1 B000042 -> PASSED",
      "Probe QX-43_A3 B000042 -> PASSED", "Probe QX-43_E3 B000042 -> PASSED"},
     500},
    {"M1xCal2Qx33",
     ModuleKind::M1x,
     2,
     "QX-33",
     "QX-33",
     {EvenThenOdd(0, 33)},
     {"Checking negative differential wire...",
      "Ch 7 (0.7) Vout=-100.1 mV, \tlimits: -120.0  -80.0 mV  (PASSED)"},
     500},
    {"M1xCal3Qx41Hcd",
     ModuleKind::M1x,
     3,
     "QX-41HCD",
     "QX-41HCD",
     {Range(0, 33), Range(0, 33)},
     {"Offset Limits = +/- 185 mV, Gain Limits = +/- 10 %", "Probe input = 651.0mV", "Probe input = 851.0mV",
      "Expected gain= 0.052", "Probe QX-41HA B000042 -> PASSED", "Probe QX-41HB B000042 -> PASSED"},
     520},
    {"TarnCal2Lnk2x",
     ModuleKind::Tarn,
     2,
     "LNK2X",
     "LNK2X",
     {Range(24, 32), Range(16, 32)},
     {"Probe input =   0.0mV", "Probe LNK2X_M B000042 -> PASSED", "Probe LNK2X_S1 B000042 -> PASSED"},
     1000},
    {"TarnCal3Qx42Dbl",
     ModuleKind::Tarn,
     3,
     "QX-42DBL",
     "QX-42DBL",
     {Range(16, 32), Range(16, 32), Range(16, 32), Range(16, 32)},
     {"Probe input = 2001.0mV", "Probe QX-42DA1 B000042 -> PASSED", "Probe QX-42DB2 B000042 -> PASSED"},
     500},
};

INSTANTIATE_TEST_SUITE_P(Families, ProbeEndToEndTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
