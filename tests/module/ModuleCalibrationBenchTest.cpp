// The calibration store against the bench: corrections and deskew stored in a module survive
// its reset, deskew runs give per-channel results, receiver images arrive as blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "module/ProbeReceiverImages.h"
#include "sim/fixture/SimFixture.h"
#include "tests/module/ModuleBenchSupport.h"

namespace {

using moduletest::Module;

class ModuleCalibrationBenchTest : public moduletest::ModuleBenchFixture {
protected:
    CAcqModule* StartTarn(const std::string& extra = {}, const std::string& cabling = "section.2 = mic 2\n") {
        StartBench(Module(0, 3, "0x5AA", "Vantrel,Tarn-A,C030001,FVER:5.7.0", extra) +
                   "[fixture]\ncom = 1\n[cabling.0]\nmodule = module.0\n" + cabling);
        FindModules();
        EXPECT_EQ(m_modules->GetSize(), 1);
        return m_modules->GetSize() == 1 ? m_modules->GetAt(0) : nullptr;
    }

    // DAC0 A at `volts` on channel 5 of MIC 2 (enable bit 10, select code 3).
    void Stimulate(double volts) {
        sim::SimFixtureBoard* board = m_bench->bench().Component<sim::SimFixture>()->Board();
        const auto code = static_cast<uint16_t>((volts + 5.0) / 2442e-6 + 0.5);
        board->WriteRegister(0x6000, uint8_t(code & 0xFF));
        board->WriteRegister(0x6001, uint8_t(code >> 8));
        board->WriteRegister(0x8000, 0xD0);
        const uint32_t routing = (1u << 10) | (3u << 20);
        board->WriteRegister(0xA000, uint8_t(routing));
        board->WriteRegister(0xA001, uint8_t(routing >> 8));
        board->WriteRegister(0xA002, uint8_t(routing >> 16));
    }

    // Whether probe 2's channel 5 reads high.
    bool High(CAcqModule* module) {
        CString levels;
        module->GetChannelLevels(levels);
        return levels.str() == "0000000000000020000000000000000000";
    }

    std::vector<std::string> Events() const {
        Sync();
        std::vector<std::string> events;
        for (const std::string& line : m_bench->context().transcript().Lines()) {
            if (line.rfind("VXI0::3::INSTR - ", 0) == 0)
                events.push_back(line.substr(17));
        }
        return events;
    }
};

TEST_F(ModuleCalibrationBenchTest, AStoredThresholdCorrectionSurvivesTheReset) {
    // Channel D2[5] trips 10 % late and 50 mV high.
    CAcqModule* module = StartTarn("gain_error = 0.1\noffset_mv = 50\n");
    ASSERT_NE(module, nullptr);
    module->SetThresholds(1500);
    Stimulate(1.45);
    EXPECT_TRUE(High(module));  // uncorrected it trips at (1.5 - 0.05) / 1.1 = 1.318 V

    // The two-point calibration: the module's own search finds the raw settings at which the
    // channel switches with 1 V and 2 V at its input (1.0 x 1.1 + 0.05 and 2.0 x 1.1 + 0.05, to
    // the DAC's step), and stores them with those inputs.
    int setting1 = 0;
    int setting2 = 0;
    Stimulate(1.0);
    ASSERT_TRUE(module->GetBrin04DigitalGainOffset("D2[5]", 1000000, setting1));
    Stimulate(2.0);
    ASSERT_TRUE(module->GetBrin04DigitalGainOffset("D2[5]", 2000000, setting2));
    EXPECT_NEAR(setting1, 1150000, 3000);
    EXPECT_NEAR(setting2, 2250000, 3000);
    // Its search spans 1 V around the value given.
    int none = 0;
    EXPECT_FALSE(module->GetBrin04DigitalGainOffset("D2[5]", 3300000, none));
    module->SaveBrin04DigitalGainOffset("D2[5]", setting1, 1000000, setting2, 2000000);
    module->SetThresholds(1500);
    Stimulate(1.45);
    EXPECT_FALSE(High(module));
    Stimulate(1.55);
    EXPECT_TRUE(High(module));

    module->ResetModule();
    module->SetThresholds(1500);
    Stimulate(1.45);
    EXPECT_FALSE(High(module));
    Stimulate(1.55);
    EXPECT_TRUE(High(module));

    // A trial setting bypasses the correction until the thresholds are set again.
    module->UseBrin04DigitalGainOffset("ALL", 1000000);
    Stimulate(0.9);
    EXPECT_TRUE(High(module));
    module->SetThresholds(1500);
    EXPECT_FALSE(High(module));
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(ModuleCalibrationBenchTest, DeskewRunsAndTheStoredDeskew) {
    // A QX-41 on the third connector with its tip on the customer deskew fixture in the second.
    CAcqModule* module = StartTarn({}, "section.1 = fixture QX4X\nsection.2 = probe QX-41\n");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->CustomerDeskewPresent(), 0);
    module->DeskewClear();
    module->DeskewRefChannel(KalderTypeCal3, 0x40);
    module->SetThresholds(750);
    module->SetDeskewClock(TRUE);
    module->SetTestFixture(1, TRUE, TRUE, 120);
    std::vector<LONG> values;
    module->GetChannelDeskewData(2, 5, values);
    EXPECT_EQ(values[0], 1);  // no run yet
    EXPECT_EQ(module->DeskewRun(2, "CK3", "D2,D3", nullptr), 0);
    module->GetChannelDeskewData(2, 5, values);
    EXPECT_EQ(values, (std::vector<LONG>{0, 149, 189}));
    EXPECT_EQ(module->DeskewSave(FALSE), 0);
    EXPECT_EQ(module->CustomerDeskewPresent(), 1);

    module->ResetModule();
    EXPECT_EQ(module->CustomerDeskewPresent(), 1);
    module->DeskewRestore();
    EXPECT_EQ(module->CustomerDeskewPresent(), 0);
    EXPECT_EQ(module->DeskewSave(TRUE), 0);
    EXPECT_EQ(module->CustomerDeskewPresent(), 0);

    module->InitSetupAndHold();
    EXPECT_EQ(module->CheckSetupAndHold(2), 1);
    module->GetChannelSetupAndHoldData(2, 33, values);
    EXPECT_EQ(values.size(), 3u);
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

// What a deskew run needs of its set-up, one thing taken away at a time: on an OstraM230 the
// fixture board's deskew stimulus, a probe on the section, the thresholds inside the signal's
// swing (the board's NVRAM HD threshold, 850 mV, is its middle) and the named reference; on a
// Tarn module the deskew clock and the test fixture's outputs. The answer is the code of the
// first channel that saw no edge in code order (probe 0 of the OstraM230 starts with C0[1], code
// 1; the Tarn module's with C2[0], 16; probe 2's with D2[0], 64); merged deskew's delay reads -1
// then.
TEST_F(ModuleCalibrationBenchTest, ADeskewRunAnswersZeroOnlyWhenTheModuleIsSetUpForIt) {
    StartBench(Module(0, 3, "0x5A1", "Vantrel,OstraM230,B030001,FVER:5.6.14") +
               Module(1, 5, "0x5AA", "Vantrel,Tarn-A,C050001,FVER:5.7.0", "width = 68\n") +
               "[cabling.0]\nmodule = module.0\nsection.0 = probe QX-41\nsection.1 = probe QX-41\n"
               "[cabling.1]\nmodule = module.1\nsection.0 = fixture\n[fixture]\ncom = 1\n");
    FindModules();
    ASSERT_EQ(m_modules->GetSize(), 2);
    CAcqModule* older = m_modules->GetAt(0);
    CAcqModule* tarn = m_modules->GetAt(1);
    sim::SimFixtureBoard* board = m_bench->bench().Component<sim::SimFixture>()->Board();
    const auto setUp = [&] {
        board->WriteRegister(0xA000, 0);
        board->WriteRegister(0xA001, 0);
        board->WriteRegister(0xA002, 0);
        board->WriteRegister(0x8000, 0x98);
        older->DeskewRefChannel(KalderTypeCal2, 0x20);
        older->SetThresholds(850);
        tarn->SetDeskewClock(TRUE);
        tarn->SetTestFixture(0, TRUE, TRUE, 0);
        tarn->SetThresholds(750);
    };
    struct Case {
        const char* name;
        std::function<void()> undo;
        int probe;
        LONG older;
        LONG tarn;
    };
    const Case cases[] = {
        {"all set up", [] {}, 0, 0, 0},
        {"the board's stimulus off", [&] { board->WriteRegister(0x8000, 0x18); }, 0, 1, 0},
        {"a channel routed", [&] { board->WriteRegister(0xA000, 0x01); }, 0, 1, 0},
        {"thresholds outside the swing",
         [&] {
             older->SetThresholds(1150);
             tarn->SetThresholds(1010);
         },
         0, 1, 16},
        {"thresholds at its edge",
         [&] {
             older->SetThresholds(1100);
             tarn->SetThresholds(500);
         },
         0, 0, 0},
        {"no reference named",
         [&] {
             older->ResetModule();
             older->SetThresholds(850);
         },
         0, 1, 0},
        {"no probe on the section", [] {}, 2, 64, 0},
        {"the Tarn deskew clock off", [&] { tarn->SetDeskewClock(FALSE); }, 0, 0, 16},
        {"the Tarn fixture's outputs off", [&] { tarn->SetTestFixture(0, FALSE, TRUE, 0); }, 0, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUp();
        c.undo();
        EXPECT_EQ(older->DeskewRun(c.probe, nullptr, nullptr, nullptr), c.older);
        if (c.probe < tarn->NumProbes()) {
            EXPECT_EQ(tarn->DeskewRun(c.probe, nullptr, nullptr, nullptr), c.tarn);
        }
        // The merged delay needs the reference's edges as well.
        EXPECT_EQ(older->MergeDeskewDelay() < 0, c.older != 0 && c.probe == 0);
    }
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(ModuleCalibrationBenchTest, AFailedDeskewAndASaveTheModuleDoesNotKeep) {
    CAcqModule* module = StartTarn("deskew_error = 130\ndeskew_save = ignores\ncustomer_deskew = yes\n");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->CustomerDeskewPresent(), 1);
    LONG code = module->DeskewRun(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(CAcqModule::DeskewErrToString(code).str(), "CK2");
    EXPECT_EQ(module->DeskewSave(TRUE), -1);
}

TEST_F(ModuleCalibrationBenchTest, ReceiverImagesArriveAsBlocks) {
    CAcqModule* module = StartTarn();
    ASSERT_NE(module, nullptr);
    module->ResetFrontEnd();
    CAcqModule::Setup1AnOut(3, 12, 2);
    CAcqModule::SetAmOutputGain(3, 2, 0x21);
    module->AmAnaSetup(3);
    CAcqModule::Setup1AnOut(9, 0, 1);
    module->AmAnaSetup(9);
    CAcqModule::SetAmInputRes(4, 16, 0x1E);
    module->AmDigSetup(4);
    module->StorePrbRcvrDigitalRegVals(4);
    std::vector<BYTE> codes(CAcqModule::kAnalogStoreBytes, 0x2A);
    module->StorePrbRcvrAnalogValues(1, codes.data());
    std::vector<std::string> events = Events();
    auto has = [&](const std::string& event) { return std::count(events.begin(), events.end(), event); };
    EXPECT_EQ(has("receiver 3 analog: input 12 to output 2; codes 3F 3F 3F 3F 21 BF 3F 3F"), 1);
    EXPECT_EQ(has("receiver 9 analog: input 0 to output 1; codes 3F 3F 3F BF 3F 3F 3F 3F"), 1);
    EXPECT_EQ(has("receiver 4 digital: input resistance 0F 0F 0F 0F 0F 0F 0F 0F 0F 0F 0F 0F 0F 0F 0F 0F 1E"),
              1);
    EXPECT_EQ(has("receiver 4 digital image stored"), 1);
    EXPECT_EQ(has("CAL:EXT:STORE:AODAC stored"), 1);
    EXPECT_EQ(has("receiver 10 analog: codes 3F 3F 3F 3F 3F 3F 3F 3F"), 1);  // from the reset
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());

    // A block of the wrong length, or for a device the module does not have, is refused.
    std::string shortBlock = "PROBE:ANAL #220" + std::string(20, '\0');
    module->VxiWriteBlock(reinterpret_cast<const BYTE*>(shortBlock.data()), ViUInt32(shortBlock.size()));
    std::string noDevice = "PROBE:DIG #255" + std::string(3, '\0') + char(11) + std::string(51, '\x0F');
    module->VxiWriteBlock(reinterpret_cast<const BYTE*>(noDevice.data()), ViUInt32(noDevice.size()));
    Sync();
    std::vector<std::string> errors = m_bench->context().transcript().Errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "VXI0::3::INSTR: PROBE:ANAL: block of 20 bytes, 29 expected");
    EXPECT_EQ(errors[1].rfind("VXI0::3::INSTR: malformed command: PROBE:ANAL #220", 0), 0u);
    EXPECT_EQ(errors[2].rfind("VXI0::3::INSTR: malformed command: PROBE:DIG #255", 0), 0u);
}

}  // namespace
