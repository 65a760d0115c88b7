// Acquisition control and read-back against the scripted VISA library.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "module/CAcqModule.h"
#include "tests/fakes/FakeVisa.h"
#include "tests/module/ModuleTestSupport.h"

using testing::ExitedWithCode;

namespace {

class CAcqModuleAcquisitionTest : public moduletest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The fake's state is static: without the reset, answers and recorded commands of one test
        // would reach the next.
        FakeVisa::Reset();
    }
    std::unique_ptr<CAcqModule> MakeModule(const char* width = "136") {
        // The constructor asks for the width, so the answer must be in place before it runs. A
        // probe has 34 channels: "68" is two probes, "102" three, "136" four.
        FakeVisa::SetAnswer("SYST:CONF:WIDT?", width);
        return std::make_unique<CAcqModule>("VXI0::3::INSTR", InstOstraM2xx);
    }
    // Takes the number of commands recorded earlier; read after MakeModule, it keeps the
    // constructor's own queries out of the comparison.
    static std::vector<std::string> SentSince(size_t before) {
        return {FakeVisa::Written().begin() + static_cast<long>(before), FakeVisa::Written().end()};
    }
};

TEST_F(CAcqModuleAcquisitionTest, TriggerPositionAsksForThePositionOnlyAfterATrigger) {
    auto module = MakeModule();
    struct {
        const char* triggered;
        LONG position;
        // One query means that only the trigger state was asked for, two that the position
        // followed. Only the answer "1" counts as a trigger: "2" and "-1" give -1 as "0" does.
        size_t queries;
    } cases[] = {{"0", -1, 1}, {"1", 417, 2}, {"2", -1, 1}, {"-1", -1, 1}};
    FakeVisa::SetAnswer("STAT:FIN:TRIG:POS?", "417");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.triggered);
        FakeVisa::SetAnswer("STAT:FIN:TRIG?", c.triggered);
        size_t before = FakeVisa::Written().size();
        EXPECT_EQ(module->TriggerPosition(), c.position);
        EXPECT_EQ(FakeVisa::Written().size() - before, c.queries);
    }

    FakeVisa::SetAnswer("STAT:FIN:TRIG?", "0");
    // The old text must go even when there is no trigger and so no vector to read.
    CString vector = "stale";
    EXPECT_EQ(module->GetTrigVectorString(vector, TRUE), 0);
    EXPECT_TRUE(vector.IsEmpty());
    FakeVisa::SetAnswer("STAT:FIN:TRIG?", "1");
    // The position in this query is the 417 still scripted for STAT:FIN:TRIG:POS?; the quotes
    // around the reply do not reach the caller.
    FakeVisa::SetAnswer("SAMP:VIOL? \"ALL\", 417", "\"00000000 00000000 00000004 00000000 00\"");
    EXPECT_EQ(module->GetTrigVectorString(vector, TRUE), 1);
    EXPECT_EQ(vector.str(), "00000000 00000000 00000004 00000000 00");
    // A position given by the caller goes into the query as it is, negative ones included.
    FakeVisa::SetAnswer("SAMP:DATA? \"ALL\", -3", "\"1\"");
    module->GetVectorString(vector, -3, FALSE);
    EXPECT_EQ(vector.str(), "1");
}

TEST_F(CAcqModuleAcquisitionTest, ControlAndStateCommands) {
    auto module = MakeModule();
    size_t before = FakeVisa::Written().size();
    module->StartAcq();
    module->StopAcq();
    FakeVisa::SetAnswer("STAT:ACQ?", "\"COMPLETE\"");
    EXPECT_EQ(module->GetRunStateString().str(), "COMPLETE");
    // Here any count above zero should read as 1, so 3 does too, unlike in TriggerPosition.
    FakeVisa::SetAnswer("STAT:MON:TRIG?", "3");
    EXPECT_EQ(module->Triggered(), 1);
    FakeVisa::SetAnswer("STAT:MON:TRIG?", "0");
    EXPECT_EQ(module->Triggered(), 0);
    FakeVisa::SetAnswer("STAT:FIN:SAMP:NUMB?", "4096");
    EXPECT_EQ(module->NumberOfSamplesAcquired(), 4096);
    // The reply is the high 32-bit word, then the low one: "1,5" is 4294967296 + 5. The first
    // argument is the counter's number in the command; the second picks STAT:MON for 0 and
    // STAT:FIN for 1.
    FakeVisa::SetAnswer("STAT:MON:CTIM1?", "1,5");
    EXPECT_EQ(module->GetCntr(1, 0), (int64_t{1} << 32) + 5);
    FakeVisa::SetAnswer("STAT:FIN:CTIM2?", "0,1000001");
    EXPECT_EQ(module->GetCntr(2, 1), 1000001);
    EXPECT_EQ(SentSince(before),
              (std::vector<std::string>{"STAR:INT", "CLE", "STAT:ACQ?", "STAT:MON:TRIG?", "STAT:MON:TRIG?",
                                        "STAT:FIN:SAMP:NUMB?", "STAT:MON:CTIM1?", "STAT:FIN:CTIM2?"}));
}

// The reply holds the high and the low 32-bit word, decimal or #H. If a bit above bit 49 is set,
// bits 50 to 63 all become ones, which makes the value negative. For "#H80000000,7" only bit 63 is
// set above the 7, and the result is 0xFFFC000000000007.
TEST_F(CAcqModuleAcquisitionTest, TimeStampsAreWidenedFromFiftyBits) {
    auto module = MakeModule();
    struct {
        const char* reply;
        uint64_t value;
    } cases[] = {
        {"#H0003FFFF,#HFFFFFFFF", 0x0003FFFFFFFFFFFFull},  // bits 0 to 49: unchanged
        {"#H00040000,0", 0xFFFC000000000000ull},           // bit 50 alone widens
        {"4294967295,4294967294", 0xFFFFFFFFFFFFFFFEull},  // -2 as the module sends it
        {"#H80000000,7", 0xFFFC000000000007ull},           // only bit 63
        {"0,159792270", 159792270ull},
        {"0,0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        FakeVisa::SetAnswer("SAMP:NUMB? 1", c.reply);
        EXPECT_EQ(static_cast<uint64_t>(module->GetRawTimestamp(1)), c.value);
    }
    // A single number where two are expected ends the process with code 1; EXPECT_EXIT runs the
    // call in a child process, so the test itself goes on.
    FakeVisa::SetAnswer("SAMP:NUMB? 0", "12");
    EXPECT_EXIT(module->GetRawTimestamp(0), ExitedWithCode(1), "CAcqModule::Read: expected 2 numerics\\.");
}

TEST_F(CAcqModuleAcquisitionTest, ChannelWordsAreCutToThirtyFourDigits) {
    auto module = MakeModule();
    // Forty digits, six more than the 34 kept. The 20-digit reply further down must come back as
    // it is, not padded.
    const std::string forty = "0123456789ABCDEF0123456789ABCDEF01234567";
    FakeVisa::SetAnswer("STAT:MON:CACT:ACT? DEF", "\"" + forty + "\"");
    CString text;
    module->GetChannelActivities(text);
    EXPECT_EQ(text.str(), forty.substr(0, 34));
    FakeVisa::SetAnswer("STAT:MON:CACT:STAT? DEF", "\"0123456789ABCDEF0123\"");
    module->GetChannelLevels(text);
    EXPECT_EQ(text.str(), "0123456789ABCDEF0123");
}

// The width and mask go in; d1 to d4, clockQual and result are expected back. The result is the
// mask without the bits this module has no group or clock for.
struct RecognizerCase {
    const char* width;
    DWORD mask;
    DWORD d1, d2, d3, d4;
    BYTE clockQual;
    DWORD result;
};

// The low eight mask bits go to clockQual, and each of the sixteen above fills one byte of a word.
// With four probes, bits 16 to 19 fill D4 and bits 20 to 23 D1; bits 12 to 15 fill the lower
// halves of D2 and D3. So 0x0FF0FF leaves D1 empty, fills D4 and gives 0x0000FFFF in the other
// two.
const RecognizerCase kRecognizerCases[] = {
    // Two probes: the A2/A3 groups of probe 0 sit in D4; probes 2 and 3 have no word.
    {"68", 0xC00, 0, 0, 0, 0x0000FFFF, 0, 0xC00},
    {"68", 0xF00000, 0, 0, 0, 0, 0, 0},  // E groups are no groups of this module
    {"68", 0xFFFFFF, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0x0F, 0x0C3F0F},
    // Four probes: the same mask is probe 2's.
    {"136", 0xC00, 0, 0xFFFF0000, 0, 0, 0, 0xC00},
    {"136", 0x10008, 0, 0, 0, 0x000000FF, 0x08, 0x10008},
    {"136", 0x800000, 0xFF000000, 0, 0, 0, 0, 0x800000},
    {"136", 0x0FF0FF, 0, 0x0000FFFF, 0x0000FFFF, 0xFFFFFFFF, 0xFF, 0x0FF0FF},
    {"136", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF, 0xFFFFFF},
    // Three probes: probe 3's word stays empty.
    {"102", 0xFFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x3F, 0x0FFF3F},
};

TEST_F(CAcqModuleAcquisitionTest, MaskToWRecByProbeCount) {
    for (const RecognizerCase& c : kRecognizerCases) {
        SCOPED_TRACE(testing::Message() << c.width << " channels, mask " << std::hex << c.mask);
        auto module = MakeModule(c.width);
        // Starting from 1 shows that each output is written, also where the expected value is 0.
        DWORD d1 = 1, d2 = 1, d3 = 1, d4 = 1;
        BYTE clockQual = 1;
        EXPECT_EQ(module->MaskToWRec(c.mask, d1, d2, d3, d4, clockQual), c.result);
        EXPECT_EQ(d1, c.d1);
        EXPECT_EQ(d2, c.d2);
        EXPECT_EQ(d3, c.d3);
        EXPECT_EQ(d4, c.d4);
        EXPECT_EQ(clockQual, c.clockQual);
    }
}

TEST_F(CAcqModuleAcquisitionTest, WordRecognizerCommands) {
    auto module = MakeModule();
    EXPECT_EQ(module->WRecComp(1, 0x10008), 0x10008u);
    EXPECT_EQ(FakeVisa::Written().back(),
              "REC:WORD1:COMP #H00000000, #H00000000, #H00000000, #H000000FF, #H08");
    // Traced: 0x50 is the clock byte, bits 12 to 15 give the lower halves of D2 and D3, bits 18
    // and 19 the upper half of D4, bits 20 and 21 the lower half of D1. The command lists D1 to
    // D4, then the clock byte.
    EXPECT_EQ(module->WRecEnab(16, 0x3CF050), 0x3CF050u);
    EXPECT_EQ(FakeVisa::Written().back(),
              "REC:WORD16:ENAB #H0000FFFF, #H0000FFFF, #H0000FFFF, #HFFFF0000, #H50");
}

TEST_F(CAcqModuleAcquisitionTest, BCopySamplesWithSkipsAndReversal) {
    auto module = MakeModule();
    const BYTE source[] = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
    BYTE reversed[6] = {};
    // Two samples of three bytes, with one byte skipped after each in the source (0xEE) and none
    // in the destination. Reversal turns the bytes within a sample; the samples keep their order.
    module->BCopySamples(source, reversed, 2, 3, 1, 0, TRUE);
    EXPECT_EQ(std::vector<BYTE>(reversed, reversed + 6), (std::vector<BYTE>{3, 2, 1, 6, 5, 4}));
    // Forward, into a destination with room after each sample, which stays as it was.
    BYTE spread[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    module->BCopySamples(source, spread, 2, 3, 1, 1, FALSE);
    EXPECT_EQ(std::vector<BYTE>(spread, spread + 8), (std::vector<BYTE>{1, 2, 3, 9, 4, 5, 6, 9}));
    BYTE none[2] = {7, 7};
    // With zero samples the destination keeps its first byte.
    module->BCopySamples(source, none, 0, 2, 0, 0, TRUE);
    EXPECT_EQ(none[0], 7);
}

}  // namespace
