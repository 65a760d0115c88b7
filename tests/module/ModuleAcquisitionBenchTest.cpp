// Acquisitions against the bench: the fixture's stimulus reaches a module through a MIC cable,
// the module's comparators read it, and an acquisition triggers on it.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/os/Clock.h"

#include "sim/fixture/SimFixture.h"
#include "tests/module/ModuleBenchSupport.h"

namespace {

using moduletest::Module;

class ModuleAcquisitionBenchTest : public moduletest::ModuleBenchFixture {
protected:
    CAcqModule* StartM230(const std::string& extra = {}) {
        StartBench(Module(0, 3, "0x5A1", "Vantrel,OstraM230,B030117,FVER:5.6.14",
                          "trigger_position = 100\nsamples = 1000\n" + extra) +
                   "[fixture]\ncom = 1\n[cabling.0]\nmodule = module.0\nsection.1 = mic 1\n");
        FindModules();
        EXPECT_EQ(m_modules->GetSize(), 1);
        return m_modules->GetSize() == 1 ? m_modules->GetAt(0) : nullptr;
    }

    // DAC0 A at `volts`, routed to channel `channel` of MIC `mic`, as the fixture's registers
    // take it (the MIC routing: enable bit mic x 5 + e, select code in bits 20 to 22).
    void Stimulate(double volts, uint32_t routing) {
        sim::SimFixtureBoard* board = m_bench->bench().Component<sim::SimFixture>()->Board();
        ASSERT_NE(board, nullptr);
        const auto code = static_cast<uint16_t>((volts + 5.0) / 2442e-6 + 0.5);
        board->WriteRegister(0x6000, uint8_t(code & 0xFF));
        board->WriteRegister(0x6001, uint8_t(code >> 8));
        board->WriteRegister(0x8000, 0xD0);  // latches the DACs
        board->WriteRegister(0xA000, uint8_t(routing));
        board->WriteRegister(0xA001, uint8_t(routing >> 8));
        board->WriteRegister(0xA002, uint8_t(routing >> 16));
    }
    // Channel 5 of MIC 1: enable bit 5, select code 3.
    static constexpr uint32_t kMic1Channel5 = (1u << 5) | (3u << 20);
};

TEST_F(ModuleAcquisitionBenchTest, TheStimulusReachesTheRoutedChannelOnly) {
    CAcqModule* module = StartM230();
    ASSERT_NE(module, nullptr);
    Stimulate(3.0, kMic1Channel5);
    CString levels;
    module->GetChannelLevels(levels);
    // Probe 1 (the second data word from the right) channel 5.
    EXPECT_EQ(levels.str(), "0000000000000000000000200000000000");
    CString activity;
    module->GetChannelActivities(activity);
    EXPECT_EQ(activity.str(), std::string(34, '0'));

    // Below the threshold the channel reads low; the change shows as activity once.
    Stimulate(0.5, kMic1Channel5);
    module->GetChannelLevels(levels);
    EXPECT_EQ(levels.str(), std::string(34, '0'));
    module->GetChannelActivities(activity);
    EXPECT_EQ(activity.str(), "0000000000000000000000200000000000");
    module->GetChannelActivities(activity);
    EXPECT_EQ(activity.str(), std::string(34, '0'));

    // At the threshold (1.5 V after reset) the comparator toggles.
    Stimulate(1.5, kMic1Channel5);
    module->GetChannelActivities(activity);
    module->GetChannelActivities(activity);
    EXPECT_EQ(activity.str(), "0000000000000000000000200000000000");
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(ModuleAcquisitionBenchTest, AnAcquisitionTriggersOnItsWordRecognizerAndReadsBack) {
    CAcqModule* module = StartM230();
    ASSERT_NE(module, nullptr);
    // Word recognizer 1 looks for D0[5] high: the D0 group compared with ones, only channel 5
    // enabled.
    EXPECT_EQ(module->WRecComp(1, 0x1000), 0x1000u);
    module->SendCommand("REC:WORD1:ENAB #H00000000, #H00000000, #H00000020, #H00000000, #H00");

    Stimulate(0.0, kMic1Channel5);
    module->StartAcq();
    EXPECT_EQ(module->Triggered(), 0);
    EXPECT_EQ(module->GetRunStateString().str(), "RUNNING");
    module->StopAcq();
    EXPECT_EQ(module->GetRunStateString().str(), "STOPPED");
    EXPECT_EQ(module->TriggerPosition(), -1);
    CString vector = "stale";
    EXPECT_EQ(module->GetTrigVectorString(vector, FALSE), 0);
    EXPECT_TRUE(vector.IsEmpty());

    Stimulate(3.0, kMic1Channel5);
    module->StartAcq();
    EXPECT_EQ(module->Triggered(), 1);
    EXPECT_EQ(module->GetRunStateString().str(), "COMPLETE");
    EXPECT_EQ(module->TriggerPosition(), 100);
    EXPECT_EQ(module->NumberOfSamplesAcquired(), 1000);
    ASSERT_EQ(module->GetTrigVectorString(vector, FALSE), 1);
    EXPECT_EQ(vector.str(), "00000000 00000000 00000020 00000000 00");
    ASSERT_EQ(module->GetTrigVectorString(vector, TRUE), 1);
    EXPECT_EQ(vector.str(), "00000000 00000000 00000000 00000000 00");
    // Time stamps count from the trigger, 4 ns a sample: before it they are negative.
    EXPECT_EQ(module->GetRawTimestamp(0), -400);
    EXPECT_EQ(module->GetRawTimestamp(100), 0);
    EXPECT_EQ(module->GetRawTimestamp(999), 3596);
    EXPECT_EQ(module->GetCntr(1, 1), 0);
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(ModuleAcquisitionBenchTest, AStuckChannelIgnoresItsInput) {
    CAcqModule* module = StartM230("[fault.0]\ntarget = module\nmodule = module.0\nkind = stuck\n"
                                   "channel = D0[5]\nlevel = low\n[fault.1]\ntarget = module\n"
                                   "module = module.0\nkind = stuck\nchannel = QL1\nlevel = high\n");
    ASSERT_NE(module, nullptr);
    Stimulate(3.0, kMic1Channel5);
    CString levels;
    module->GetChannelLevels(levels);
    // QL1 (group bit 5) reads high, D0[5] low whatever the stimulus.
    EXPECT_EQ(levels.str(), "0000000000000000000000000000000020");
}

// The set-up-and-hold counter counts clock edges on the bench's time, which the time scale runs
// as fast as the program's waits: a wait of two seconds counts two seconds of edges, in a few
// milliseconds of real time.
TEST_F(ModuleAcquisitionBenchTest, TheSetupAndHoldCounterCountsBenchTime) {
    CAcqModule* module = StartM230("clock_counts_per_ms = 1000\n[bench]\ntime_scale = 0.001\n");
    ASSERT_NE(module, nullptr);
    module->SendCommand("SOUR:FLCV0:EDET0 RIS");
    module->StartAcq();
    // Once the bench has answered, the acquisition runs.
    module->Write("*OPC?");
    LONG done = 0;
    module->Read(done);
    const auto start = std::chrono::steady_clock::now();
    plat::Sleep(2000);
    const int64_t counted = module->GetCntr(1, 0);
    const auto real = std::chrono::steady_clock::now() - start;
    module->StopAcq();
    EXPECT_GE(counted, 2000 * 1000);
    // At the machine's time the same count would take two seconds.
    EXPECT_LT(real, std::chrono::milliseconds(1500));
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

}  // namespace
