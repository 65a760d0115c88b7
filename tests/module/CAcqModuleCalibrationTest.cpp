// The calibration store commands against the scripted VISA library: deskew and its time stamps,
// set-up and hold, thresholds, input resistance, analog gain and offset, the deskew switches.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "module/CAcqModule.h"
#include "platform/os/Clock.h"
#include "tests/fakes/FakeVisa.h"
#include "tests/module/ModuleTestSupport.h"

using testing::ExitedWithCode;

namespace {

// The machine's ticks with a calendar time of the test's choosing.
class CalendarClock final : public plat::Clock {
public:
    // Installs itself for the whole process and takes itself out again on destruction, so it works
    // for as long as the object is in scope. Two at once would not nest: the end of the inner one
    // would clear the outer one as well.
    explicit CalendarClock(int64_t seconds) : m_seconds(seconds) { plat::SetClock(this); }
    ~CalendarClock() override { plat::SetClock(nullptr); }
    // Ticks and sleeps stay real, so code that measures or waits is not frozen by the fixed
    // calendar time.
    uint64_t MillisecondsSinceBoot() override { return plat::SystemClock().MillisecondsSinceBoot(); }
    void Sleep(DWORD ms) override { plat::SystemClock().Sleep(ms); }
    int64_t SecondsSince1970() override { return m_seconds; }

private:
    int64_t m_seconds;
};

class CAcqModuleCalibrationTest : public moduletest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        FakeVisa::Reset();
    }
    std::unique_ptr<CAcqModule> MakeModule(const char* width = "136", InstrumentType type = InstTarn) {
        // Must precede the constructor, which reads the width; the expected channel names and
        // references below depend on it.
        FakeVisa::SetAnswer("SYST:CONF:WIDT?", width);
        return std::make_unique<CAcqModule>("VXI0::3::INSTR", type);
    }
    static std::vector<std::string> SentSince(size_t before) {
        return {FakeVisa::Written().begin() + static_cast<long>(before), FakeVisa::Written().end()};
    }
};

// The first missing text ends the command, and those after it are dropped even when given: without
// a reference, neither "A3" nor "CK1" is sent.
TEST_F(CAcqModuleCalibrationTest, DeskewRunSendsTheLongestFormWhoseTextsAreGiven) {
    auto module = MakeModule();
    struct {
        const char* ref;
        const char* group;
        const char* extra;
        const char* command;
    } cases[] = {
        {nullptr, nullptr, nullptr, "CAL:EXT:ALIG? 2"},
        {nullptr, "A3", "CK1", "CAL:EXT:ALIG? 2"},
        {"CK3", nullptr, "CK1", "CAL:EXT:ALIG? 2, \"CK3\""},
        {"CK3", "C3,CK3", nullptr, "CAL:EXT:ALIG? 2, \"CK3\", \"C3,CK3\""},
        {"CK3", "C3", "CK0,CK1", "CAL:EXT:ALIG? 2, \"CK3\", \"C3\", \"CK0,CK1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        FakeVisa::SetAnswer(c.command, "9");
        EXPECT_EQ(module->DeskewRun(2, c.ref, c.group, c.extra), 9);
        EXPECT_EQ(FakeVisa::Written().back(), c.command);
    }
    // A slow run may keep the module busy through 150 time-outs.
    FakeVisa::SetAnswer("CAL:EXT:ALIG? 0", "0");
    FakeVisa::QueueTimeouts(150);  // the answer queues behind them
    // Counted from here, the reads are the run's own: 150 time-outs and the one that brings the
    // answer, 151. A lower retry limit in the module would fail here.
    int before = FakeVisa::ReadCalls();
    EXPECT_EQ(module->DeskewRun(0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(FakeVisa::ReadCalls() - before, 151);
}

// Codes below 128 are eight channels to a group: 87 is 10 * 8 + 7, channel 7 of the eleventh
// group, A2. From 128 on come CK0 to CK3 and QL0 to QL3. Code 0 stays "unknown", although the same
// arithmetic would make it C0[0].
TEST_F(CAcqModuleCalibrationTest, DeskewErrorCodesNameChannels) {
    struct {
        LONG code;
        const char* text;
    } cases[] = {{0, "unknown"},   {1, "C0[1]"},    {8, "C1[0]"}, {9, "C1[1]"}, {127, "E3[7]"},
                 {128, "CK0"},     {130, "CK2"},    {131, "CK3"}, {132, "QL0"}, {135, "QL3"},
                 {136, "unknown"}, {-1, "unknown"}, {87, "A2[7]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CAcqModule::DeskewErrToString(c.code).str(), c.text);
    }
}

TEST_F(CAcqModuleCalibrationTest, DeskewSaveChecksItsOwnStampPast2038) {
    auto module = MakeModule();
    // Above 2147483647, the largest signed 32-bit value, so a stamp cut to that size would not
    // match.
    CalendarClock clock(2200000000);  // 2039
    // Four fields: the factory result and stamp, then the customer result and stamp. DeskewSave
    // sends the clock's time, reads this status back and returns the result of the pair it saved,
    // or -1 if that pair's stamp is not the one just sent.
    FakeVisa::SetAnswer("CAL:EXT:STAT?", "\"3 2200000000 0 1700000000\"");
    EXPECT_EQ(module->DeskewSave(TRUE), 3);
    // The status query is the last command written, so the save is the one before it.
    EXPECT_EQ(FakeVisa::Written()[FakeVisa::Written().size() - 2], "CAL:EXT:ALIG:FACT 2200000000");
    // The customer pair must carry the stamp for a customer save.
    EXPECT_EQ(module->DeskewSave(FALSE), -1);
    EXPECT_EQ(FakeVisa::Written()[FakeVisa::Written().size() - 2], "CAL:EXT:ALIG:CUST 2200000000");
    FakeVisa::SetAnswer("CAL:EXT:STAT?", "\"3 1700000000 0 2200000000\"");
    // The third field is returned here, 0, and not the 3 of the factory pair.
    EXPECT_EQ(module->DeskewSave(FALSE), 0);
    // A stamp that only agrees in its low 32 bits is another stamp.
    FakeVisa::SetAnswer("CAL:EXT:STAT?", "\"0 " + std::to_string(2200000000ll + (1ll << 32)) + " 0 0\"");
    EXPECT_EQ(module->DeskewSave(TRUE), -1);
    // The factory stamp agrees, but with three fields instead of four the status is not accepted.
    FakeVisa::SetAnswer("CAL:EXT:STAT?", "\"0 2200000000 0\"");
    EXPECT_EQ(module->DeskewSave(TRUE), -1);
    // Read as a floating-point number, "22e8" would be exactly the stamp sent. It must be refused
    // as text, and that ends the program instead of returning -1.
    FakeVisa::SetAnswer("CAL:EXT:STAT?", "\"0 22e8 0 0\"");
    EXPECT_EXIT(module->DeskewSave(TRUE), ExitedWithCode(1),
                "CAcqModule::DeskewSave: invalid time stamp: \"22e8\"");
}

// The answer is 1 when the second and fourth fields differ, even if the customer stamp is 0. The
// 4294967296 case differs from 0 only above the low 32 bits. Quotes and repeated spaces do not
// matter, and a status with fewer than four fields counts as no customer deskew.
TEST_F(CAcqModuleCalibrationTest, ACustomerDeskewIsOneWithItsOwnStamp) {
    auto module = MakeModule();
    struct {
        const char* status;
        int present;
    } cases[] = {{"\"0 1700000000 0 1700000000\"", 0},
                 {"\"0 1700000000 0 1700000500\"", 1},
                 {"0  2200000000   0 2200000000", 0},
                 {"\"0 4294967296 0 0\"", 1},
                 {"\"0 1700000000 0\"", 0},
                 {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        FakeVisa::SetAnswer("CAL:EXT:STAT?", c.status);
        EXPECT_EQ(module->CustomerDeskewPresent(), c.present);
    }
}

// On a KalderTypeCal2 board the version decides: up to 31 (0x1F) the reference is channel 0, from
// 32 on it is channel 32, CK3. The other two boards use CK3 here with version 0. The name of
// channel 0 on probe 0 follows the width: A2:0 with two probes, C0:0 with four.
TEST_F(CAcqModuleCalibrationTest, TheDeskewReferenceByBoard) {
    struct {
        const char* width;
        KalderType board;
        BYTE version;
        int probe;
        int channel;
        const char* command;
    } cases[] = {
        {"68", KalderTypeCal2, 31, 0, 0, "CAL:EXT:ALIG:REF \"A2:0\""},
        {"136", KalderTypeCal2, 0x1F, 0, 0, "CAL:EXT:ALIG:REF \"C0:0\""},
        {"136", KalderTypeCal2, 32, 0, 32, "CAL:EXT:ALIG:REF \"CK3\""},
        {"68", KalderTypeCal3, 0, 0, 32, "CAL:EXT:ALIG:REF \"CK3\""},
        {"136", KalderTypeCal1, 0, 0, 32, "CAL:EXT:ALIG:REF \"CK3\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        auto module = MakeModule(c.width);
        // No valid probe or channel is -1, so a value left unset would show.
        int probe = -1;
        int channel = -1;
        module->DeskewRefChannel(c.board, c.version, probe, channel);
        EXPECT_EQ(probe, c.probe);
        EXPECT_EQ(channel, c.channel);
        // This overload takes the same board and version but sends the choice to the module.
        module->DeskewRefChannel(c.board, c.version);
        EXPECT_EQ(FakeVisa::Written().back(), c.command);
    }
    // A module without probes has no reference: probe 0, channel 0.
    auto none = MakeModule("0");
    int probe = -1;
    int channel = -1;
    none->DeskewRefChannel(KalderTypeCal3, 0, probe, channel);
    EXPECT_EQ(probe, 0);
    EXPECT_EQ(channel, 0);
}

TEST_F(CAcqModuleCalibrationTest, ChannelDataAndSetupAndHold) {
    auto module = MakeModule();
    // The 99 must be gone after the first read: the list is replaced, not extended.
    std::vector<LONG> values = {99};
    // Probe and channel become a name: on probe 1, channel 10 is 8 + 2 and so D1[2], while 32 and
    // 33 are the clocks CK1 and CK2. Numbers may be decimal or #H, so #H10 arrives as 16.
    FakeVisa::SetAnswer("CAL:EXT:ALIG:CHAN? \"D1[2]\"", "\"0,-120,135,#H10\"");
    module->GetChannelDeskewData(1, 10, values);
    EXPECT_EQ(values, (std::vector<LONG>{0, -120, 135, 16}));
    // The merged data of a channel is read the same way, emptied first.
    FakeVisa::SetAnswer("CAL:WELD:EXT:ALIG:CHAN? \"D1[2]\"", "\"1,80,130,-105\"");
    module->GetChannelMergeDeskewData(1, 10, values);
    EXPECT_EQ(values, (std::vector<LONG>{1, 80, 130, -105}));
    FakeVisa::SetAnswer("CAL:WELD:EXT:ALIG:CHAN? \"CK1\"", "\"\"");
    module->GetChannelMergeDeskewData(1, 32, values);
    EXPECT_TRUE(values.empty());
    // No text at all and an empty quoted text both give an empty list, not one zero.
    FakeVisa::SetAnswer("CAL:EXT:SETU:CHAN? \"CK2\"", "");
    module->GetChannelSetupAndHoldData(1, 33, values);
    EXPECT_TRUE(values.empty());
    // An empty field between commas keeps its place as 0, so the values after it do not shift.
    FakeVisa::SetAnswer("CAL:EXT:SETU:CHAN? \"CK1\"", "1,,2");
    module->GetChannelSetupAndHoldData(1, 32, values);
    EXPECT_EQ(values, (std::vector<LONG>{1, 0, 2}));

    module->InitSetupAndHold();
    EXPECT_EQ(FakeVisa::Written().back(), "CAL:EXT:SETU");
    // The module reports 0 for success, which the method turns into 1; another code, such as 4,
    // becomes 0. The check also has to wait through 150 time-outs.
    FakeVisa::SetAnswer("CAL:EXT:SETU? 3", "0");
    FakeVisa::QueueTimeouts(150);
    EXPECT_EQ(module->CheckSetupAndHold(3), 1);
    FakeVisa::SetAnswer("CAL:EXT:SETU? 3", "4");
    EXPECT_EQ(module->CheckSetupAndHold(3), 0);
}

// The sign needs care between -1 V and 0: -75 has a whole part of 0, which cannot carry the minus.
// The fraction is padded to three digits, so 4005 becomes 4.005 and not 4.5.
TEST_F(CAcqModuleCalibrationTest, ThresholdsInVoltsWithThreeDecimals) {
    auto module = MakeModule();
    struct {
        int millivolts;
        const char* command;
    } cases[] = {{1500, "SYST:CONF:THR \"ALL\",1.500"}, {-75, "SYST:CONF:THR \"ALL\",-0.075"},
                 {0, "SYST:CONF:THR \"ALL\",0.000"},    {-1500, "SYST:CONF:THR \"ALL\",-1.500"},
                 {4005, "SYST:CONF:THR \"ALL\",4.005"}, {-999, "SYST:CONF:THR \"ALL\",-0.999"}};
    for (const auto& c : cases) {
        module->SetThresholds(c.millivolts);
        EXPECT_EQ(FakeVisa::Written().back(), c.command);
    }
}

TEST_F(CAcqModuleCalibrationTest, DigitalGainOffsetCommandsAndTheirReply) {
    auto module = MakeModule();
    module->UseBrin04DigitalGainOffset("A3[5]", -2000000);
    EXPECT_EQ(FakeVisa::Written().back(), "CAL:EXT:THRESHOLD:USE \"A3[5]\",-2000000");
    module->SaveBrin04DigitalGainOffset("ALL", 1, -2, 3, 4);
    EXPECT_EQ(FakeVisa::Written().back(), "CAL:EXT:THRESHOLD:SAV \"ALL\",1,-2,3,4");
    struct {
        const char* reply;
        BOOL found;
        int actual;
    } cases[] = {{"\"0,1234\"", TRUE, 1234}, {"0,-5", TRUE, -5}, {"1,1234", FALSE, 7}, {"0", FALSE, 7},
                 {"0,1,2", FALSE, 7},        {"", FALSE, 7}};
    // A reply counts only with exactly two fields, the first of them 0; the second is then the
    // value. In the other cases the method returns FALSE and leaves the caller's variable alone,
    // which the 7 shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        FakeVisa::SetAnswer("CAL:EXT:THRESHOLD:USE? \"CK0\",1500000", c.reply);
        int actual = 7;
        EXPECT_EQ(module->GetBrin04DigitalGainOffset("CK0", 1500000, actual), c.found);
        EXPECT_EQ(actual, c.actual);
    }
}

TEST_F(CAcqModuleCalibrationTest, InputResistanceAnalogAndSwitchCommands) {
    auto module = MakeModule("68");
    // Taken after construction, so the list below must match exactly what these calls send, in
    // their order.
    size_t before = FakeVisa::Written().size();
    // The 12 goes out as 4, whereas the 4 and 7 of the two saves below are sent unchanged.
    module->UseBrin04InputResistance("STAGE2", 12);
    module->SaveBrin04InputResistance("PROBE1", 4, 1.0f);
    // The resistance is sent rounded to three decimals: 12.3456 becomes 12.346.
    module->SaveBrin04InputResistance("A2[0]", 7, 12.3456f);
    module->UseBrin04Gain(2, -1, 63);
    module->UseBrin04Offset(1, 4, 0);
    module->SaveBrin04Gain("A2[1]", 1, 2, 3, 4);
    module->SaveBrin04Offset("CK0", 5, 6, 7, 8);
    module->SetAnalogAttenuation(10);
    // Each clock switch sends two commands, and the second, for CK3, is the same for ON and OFF.
    module->SetDeskewClock(TRUE);
    module->SetDeskewClock(FALSE);
    module->SetDeskewMaster(TRUE);
    module->SetDeskewSlave(FALSE);
    module->SetDeskewMasterAcq(FALSE);
    module->SetDeskewSlaveAcq(TRUE);
    // The two flags go out as 1 and 0 here, not as the ON and OFF of the deskew switches.
    module->SetTestFixture(1, TRUE, FALSE, -7);
    module->SetTestFixture(2, TRUE, TRUE, 0);  // a two-probe module has no probe 2
    // A negative probe is ignored like one past the end: neither call has an entry in the expected
    // list.
    module->SetTestFixture(-1, TRUE, TRUE, 0);
    // Clearing is the bare CAL:EXT:ALIG; with a question mark and a number the same words start a
    // deskew run.
    module->DeskewClear();
    module->DeskewRestore();
    EXPECT_EQ(SentSince(before),
              (std::vector<std::string>{
                  "CAL:EXT:INP:USE \"STAGE2\",4", "CAL:EXT:INP:SAV \"PROBE1\",4,1.000",
                  "CAL:EXT:INP:SAV \"A2[0]\",7,12.346", "CAL:EXT:AGAI:USE 2,-1,63", "CAL:EXT:AOF:USE 1,4,0",
                  "CAL:EXT:AGAI:SAV \"A2[1]\",1,2,3,4", "CAL:EXT:AOF:SAV \"CK0\",5,6,7,8", "PROB:ATT 10",
                  "SYST:CONF:DESK:CLOC ON", "SYST:CONF:CHAN:AOUT \"CK3\", 4", "SYST:CONF:DESK:CLOC OFF",
                  "SYST:CONF:CHAN:AOUT \"CK3\", 4", "SYST:CONF:DESK:MAST ON", "SYST:CONF:DESK:SLAV OFF",
                  "SYST:CONF:DESK:MAST:ACQ OFF", "SYST:CONF:DESK:SLAV:ACQ ON",
                  "SYST:CONF:PROB:DESK 1, 1, 0, -7", "CAL:EXT:ALIG", "CAL:EXT:ALIG:REST"}));
}

}  // namespace
