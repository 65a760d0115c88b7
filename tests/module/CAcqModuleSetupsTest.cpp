// The acquisition set-up sequences against the scripted VISA library: every command of every
// sequence, in order, per module family.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "module/CAcqModule.h"
#include "tests/fakes/FakeVisa.h"
#include "tests/module/ModuleTestSupport.h"

namespace {

// Commands are compared as whole sequences. FakeVisa logs everything written, and m_before marks
// how far a test has already looked. MakeModule sets the mark after construction, and Sent returns
// what came after it and moves it on. Each call to Sent thus yields the commands of the steps
// since the last one.
class CAcqModuleSetupsTest : public moduletest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        FakeVisa::Reset();
    }
    // The width is scripted before construction because the module derives its probe count from
    // it, 34 channels to a probe: 136 is four probes, 102 three and 68 two. The reply stays in
    // force for modules built later, so every call sets it again.
    std::unique_ptr<CAcqModule> MakeModule(InstrumentType type, const char* width = "136") {
        FakeVisa::SetAnswer("SYST:CONF:WIDT?", width);
        auto module = std::make_unique<CAcqModule>("VXI0::3::INSTR", type);
        // Whatever the constructor wrote lies before the mark and does not show up in the expected
        // sequences.
        m_before = FakeVisa::Written().size();
        return module;
    }
    // Reading consumes: a second call without new commands returns an empty list. A test that
    // checks several positions must keep the result in a variable.
    std::vector<std::string> Sent() {
        std::vector<std::string> sent(FakeVisa::Written().begin() + static_cast<long>(m_before),
                                      FakeVisa::Written().end());
        m_before = FakeVisa::Written().size();
        return sent;
    }

    size_t m_before = 0;
};

// The state machine follows a repeating data pattern. State 0 finds the entry point: a match on
// WR1 leads to state 1, a match on WR2 to state 2. States 1 to 14 each wait for the recognizer
// numbered two higher, so state 5 expects WR7, and move on by one. State 15 expects WR2,
// increments both counters and returns to state 2, so one full round is the 14 states 2 to 15. In
// each state a word that does not match leads to "SSMPL, MT".
const std::vector<std::string> kCommonSetupAndHold = {
    "TSM:CLE",
    "TSM:STOR:INIT ON",
    "TSM:POST 100",
    "tsm:ctim2:mode cacc",
    "tsm:ctim1:mode cacc",
    "TSM:STAT0:STER0 \"WR1\"",
    "TSM:STAT0:STER1 \"WR2\"",
    "TSM:STAT1:STER0 \"WR3\"",
    "TSM:STAT2:STER0 \"WR4\"",
    "TSM:STAT3:STER0 \"WR5\"",
    "TSM:STAT4:STER0 \"WR6\"",
    "TSM:STAT5:STER0 \"WR7\"",
    "TSM:STAT6:STER0 \"WR8\"",
    "TSM:STAT7:STER0 \"WR9\"",
    "TSM:STAT8:STER0 \"WR10\"",
    "TSM:STAT9:STER0 \"WR11\"",
    "TSM:STAT10:STER0 \"WR12\"",
    "TSM:STAT11:STER0 \"WR13\"",
    "TSM:STAT12:STER0 \"WR14\"",
    "TSM:STAT13:STER0 \"WR15\"",
    "TSM:STAT14:STER0 \"WR16\"",
    "TSM:STAT15:STER0 \"WR2\"",
    "TSM:STAT0:CLA \"ELSEIF  STER0 * !STER1 THEN NS1\"",
    "TSM:STAT0:CLA \"ELSEIF !STER0 *  STER1 THEN NS2\"",
    "TSM:STAT0:CLA \"ELSEIF !STER0 * !STER1 THEN SSMPL, MT\"",
    "TSM:STAT1:CLA \"ELSEIF  STER0 THEN NS2\"",
    "TSM:STAT1:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
    "TSM:STAT2:CLA \"ELSEIF  STER0 THEN NS3\"",
    "TSM:STAT2:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
    "TSM:STAT3:CLA \"ELSEIF  STER0 THEN NS4\"",
    "TSM:STAT3:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
    "TSM:STAT4:CLA \"ELSEIF  STER0 THEN NS5\"",
    "TSM:STAT4:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
    "TSM:STAT5:CLA \"ELSEIF  STER0 THEN NS6\"",
    "TSM:STAT5:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
    "TSM:STAT6:CLA \"ELSEIF  STER0 THEN NS7\"",
    "TSM:STAT6:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
    "TSM:STAT7:CLA \"ELSEIF  STER0 THEN NS8\"",
    "TSM:STAT7:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
    "TSM:STAT8:CLA \"ELSEIF  STER0 THEN NS9\"",
    "TSM:STAT8:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
    "TSM:STAT9:CLA \"ELSEIF  STER0 THEN NS10\"",
    "TSM:STAT9:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
    "TSM:STAT10:CLA \"ELSEIF  STER0 THEN NS11\"",
    "TSM:STAT10:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
    "TSM:STAT11:CLA \"ELSEIF  STER0 THEN NS12\"",
    "TSM:STAT11:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
    "TSM:STAT12:CLA \"ELSEIF  STER0 THEN NS13\"",
    "TSM:STAT12:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
    "TSM:STAT13:CLA \"ELSEIF  STER0 THEN NS14\"",
    "TSM:STAT13:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
    "TSM:STAT14:CLA \"ELSEIF  STER0 THEN NS15\"",
    "TSM:STAT14:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
    "TSM:STAT15:CLA \"ELSEIF  STER0 THEN CM1INC, CM2INC, NS2\"",
    "TSM:STAT15:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
    "SOUR:CLOC:MOD EXT",
};

TEST_F(CAcqModuleSetupsTest, TheSetupAndHoldStateMachineIsTheSameForEveryFamily) {
    for (InstrumentType type : {InstOstraM2xx, InstOstraB5x, InstOstraM1x, InstTarn}) {
        SCOPED_TRACE(type);
        auto module = MakeModule(type);
        // One module per family sends the sequence. Comparing the whole vector also catches an
        // added, missing or reordered command.
        module->LoadCommonSetupAndHold();
        EXPECT_EQ(Sent(), kCommonSetupAndHold);
    }
}

// The expected sequence for a call with 3, 1, TRUE, FALSE: the first pair of edge and polarity
// appears as EDET3 RIS on FLCV0, the second as EDET1 FALL on FLCV1. Only the alignment command
// differs by family. The last entry is one long command built from adjacent string literals, and a
// comma between them would turn it into several commands.
std::vector<std::string> TwoEdgeClocking(const char* alignment) {
    return {
        "TSM:STOR:VIOL OFF",
        "SOUR:CLOC:MOD EXT",
        "SYST:CONF:CURR:SPE 450",
        "CSM:CLE:STAT0",
        "CSM:STAT0:CLA \"ORIF CSM0 THEN LOG0\"",
        "CSM:RES:QMUX;:CSM:QMUX0 CGV",
        "CSM:CLE:FLED;:SOUR:FLCV0:EDET3 RIS;:SOUR:FLCV1:EDET1 FALL",
        "CSM:RES:CGCD;:CSM:CGCD0 FLCV0",
        "CSM:RES:CGCD:CGR;:CSM:CGCD0:CGR FLCV0",
        "CSM:RES:CGCD:CGR:MOD;:CSM:RES:CGCD:CGR:COUN;:CSM:CGCD0:CGR:MOD COUN;:CSM:CGCD0:CGR:COUN 2;",
        "CSM:LOG0 \"ALL\"",
        alignment,
        "SYST:CONF:CHAN:CLOC WB0,A,\"ALL\";CLOC FLCV1,B,\"D3[0:7]\";CLOC FLCV1,B,\"D2[0:7]\";CLOC FLCV1,B,"
        "\"D1[0:7]\";CLOC FLCV1,B,\"D0[0:7]\";CLOC FLCV1,B,\"C3[0:7]\";CLOC FLCV1,B,\"C2[0:7]\";CLOC FLCV1,B,"
        "\"E1[0:7]\";CLOC FLCV1,B,\"E0[0:7]\";CLOC FLCV1,B,\"QL[0]\";CLOC FLCV1,B,\"QL[2]\"",
    };
}

// The expected sequence for a call with 2 and FALSE, which appears as EDET2 FALL. With a single
// edge there is only FLCV0, no toggling clock group, and no command that assigns channel groups to
// a second clock.
std::vector<std::string> OneEdgeClocking(const char* alignment) {
    return {
        "TSM:STOR:VIOL OFF",
        "SOUR:CLOC:MOD EXT",
        "SYST:CONF:CURR:SPE 450",
        "CSM:CLE:STAT0",
        "CSM:STAT0:BACK \"LOG0\"",
        "CSM:CLE:QCR",
        "CSM:CLE:FLED;:SOUR:FLCV0:EDET2 FALL",
        "CSM:LOG0 \"ALL\"",
        alignment,
    };
}

// Two states measure the time base. State 0 stores one sample and goes to state 1, which
// increments counter 1 on each pass until it reaches its terminal value, #H000F4241 or 1000001,
// then stores a second sample and halts. The counter clause must come before the ELSE clause,
// which takes every remaining pass.
std::vector<std::string> Timebase(const char* alignment) {
    return {
        "SOUR:CLOC:MOD EXT",
        "CSM:STAT0:CLA \"ORIF CSM4 THEN LOG0\"",
        "CSM:QCR:CLA \"ORIF !BEC3 * AEC3 THEN CSM4\"",
        "SOUR:FLCV0:EDET3 RIS",
        alignment,
        "TSM:STOR:STR OFF",
        "SYST:CONF:MEM 4096",
        "TSM:POST:MAIN 2048",
        "TSM:POST:HRES 8168",
        "REC:RES",
        "TSM:CTIM1:MOD CACC",
        "TSM:CTIM1:MOD COUN",
        "TSM:CTIM1:VAL #H00000000, #H000F4241",
        "TSM:CLE:STOR",
        "TSM:STOR:INIT OFF",
        "TSM:CLE:STAT0",
        "TSM:STAT0:CLA \"ELSE SSMPL , NS1\"",
        "TSM:CLE:STAT1",
        "TSM:STAT1:CLA \"ELSEIF  TC1 THEN SSMPL , MT , HT\"",
        "TSM:STAT1:CLA \"ELSE CM1INC\"",
        "STAR:INT",
    };
}

// The alignment command is the only text that depends on the family in the three sequences below,
// so it is passed to each builder.
struct FamilyCase {
    InstrumentType type;
    const char* alignment;
};

// The older families align by -250, the others by -875.
const FamilyCase kFamilies[] = {
    {InstOstraM2xx, "SYST:CONF:ALIG \"ALL\",-250"},
    {InstOstraM1x, "SYST:CONF:ALIG \"ALL\",-250"},
    {InstOstraB5x, "SYST:CONF:ALIG \"ALL\",-875"},
    {InstTarn, "SYST:CONF:ALIG \"ALL\",-875"},
};

// One module runs three sequences in a row, and the Sent call after each keeps them apart. The
// Tarn module takes the general time base sequence here too; its own sequence belongs to
// StartTarnTimebaseAccuracyAcquistion.
TEST_F(CAcqModuleSetupsTest, ClockingAndTimebaseByFamily) {
    for (const FamilyCase& family : kFamilies) {
        SCOPED_TRACE(family.type);
        auto module = MakeModule(family.type);
        module->LoadTwoEdgeSHClocking(3, 1, TRUE, FALSE);
        EXPECT_EQ(Sent(), TwoEdgeClocking(family.alignment));
        module->LoadOneEdgeSHClocking(2, FALSE);
        EXPECT_EQ(Sent(), OneEdgeClocking(family.alignment));
        module->StartTimebaseAccuracyAcquistion();
        EXPECT_EQ(Sent(), Timebase(family.alignment));
    }
}

// These ten commands take positions 0 to 9, so whatever depends on the channel starts at position
// 10. The channel test further down relies on that.
const std::vector<std::string> kPulseStart = {
    "SOUR:CLOC:MOD INT", "SOUR:CLOC:PER 4 NSEC", "SYST:CONF:ALIG \"ALL\",0", "TSM:STOR:STR OFF",
    "TSM:STOR:VIOL ON",  "REC:VIOL:MOD GLIT",    "REC:VIOL:ENAB \"ALL\",ON", "TSM:POST:HRES 8168",
    "REC:RES",           "REC:VIOL:RES 1",
};

// State 0 starts timer 2 and goes to state 1, where the order of the clauses is their priority.
// STER0 is defined as "!WR1" and tested as "!STER0", so the two negations cancel and a match of
// WR1 restarts the timer. VR1 is written the same way: a violation resets the timer and halts. If
// the timer runs out first, counter 1 is incremented and the timer starts over. The older and the
// Tarn sequence both use this part unchanged.
const std::vector<std::string> kPulseStateMachine = {
    "TSM:CLE:STAT0",
    "TSM:STAT0:CLA \"ELSE TM2STRT , NS1\"",
    "TSM:CLE:STAT1",
    "TSM:STAT1:STER0 \"!WR1\"",
    "TSM:STAT1:CLA \"ELSEIF !STER0 THEN TM2RST\"",
    "TSM:STAT1:STER1 \"!VR1\"",
    "TSM:STAT1:CLA \"ELSEIF !STER1 THEN TM2RST , MT , HT\"",
    "TSM:STAT1:CLA \"ELSEIF  TC2 THEN CM1INC , TM2RST\"",
};

// Flattens the parts in the order given, so that fixed blocks and commands that depend on the
// channel can be written as one expected sequence. A single command still needs its own braces to
// form a part.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(CAcqModuleSetupsTest, PulseWidthOnAClockChannelOfAnOlderModule) {
    auto module = MakeModule(InstOstraM2xx);
    // Channel 33 of probe 1 is CK2 on a wide module. It is bit 2 of the clock and qualifier byte,
    // hence #H04 in the last field of the enable command. TRUE fills the compare word with ones,
    // and FALSE, used in the next test, with zeros.
    module->StartPulseWidthAcquisition(1, 33, TRUE);
    EXPECT_EQ(Sent(), Joined({kPulseStart,
                              {"REC:WORD1:COMP #HFFFFFFFF,#HFFFFFFFF,#HFFFFFFFF,#HFFFFFFFF,#HFF",
                               "REC:WORD1:ENAB #H00000000,#H00000000,#H00000000,#H00000000,#H04",
                               "TSM:CTIM1:MOD CACC", "TSM:CTIM2:MOD TACC", "TSM:CTIM2:MOD TIM",
                               "TSM:CTIM2:VAL #H00000000, #H00000007", "REC:VIOL:MOD GLIT",
                               "REC:VIOL:ENAB \"ALL\",OFF", "REC:VIOL:ENAB \"CK2\",ON", "TSM:CLE:STOR",
                               "TSM:STOR:INIT OFF", "TSM:STOR:BACK \"SSMPL\"", "TSM:PREF:MAIN OFF",
                               "SYST:CONF:MAGN:SSP 500"},
                              kPulseStateMachine,
                              {"STAR:INT"}}));
}

// The same probe and channel mean different signals at different widths: probe 0, channel 33 is
// QL1 on 136 channels but CK0 on 68. For a data channel the bit number is the channel number:
// channel 12 is #H00001000 and, as 8 + 4, bit 4 of the probe's second group, A3[4]. Channels 32
// and 33 leave all four data words at zero and set a bit in the last byte, which is numbered by
// signal name and not by probe. The enable command keeps its four data words on a narrow module.
TEST_F(CAcqModuleSetupsTest, PulseWidthWordRecognizerByChannel) {
    struct {
        const char* width;
        int probe;
        int channel;
        const char* enable;
        const char* violation;
    } cases[] = {
        // Probes are listed 3, 2, 1, 0; channel 31 is the top bit.
        {"136", 2, 31, "REC:WORD1:ENAB #H00000000,#H80000000,#H00000000,#H00000000,#H00",
         "REC:VIOL:ENAB \"A3[7]\",ON"},
        {"136", 0, 0, "REC:WORD1:ENAB #H00000000,#H00000000,#H00000000,#H00000001,#H00",
         "REC:VIOL:ENAB \"C0[0]\",ON"},
        {"136", 0, 32, "REC:WORD1:ENAB #H00000000,#H00000000,#H00000000,#H00000000,#H08",
         "REC:VIOL:ENAB \"CK3\",ON"},
        {"136", 0, 33, "REC:WORD1:ENAB #H00000000,#H00000000,#H00000000,#H00000000,#H20",
         "REC:VIOL:ENAB \"QL1\",ON"},
        {"136", 3, 32, "REC:WORD1:ENAB #H00000000,#H00000000,#H00000000,#H00000000,#H80",
         "REC:VIOL:ENAB \"QL3\",ON"},
        {"68", 0, 33, "REC:WORD1:ENAB #H00000000,#H00000000,#H00000000,#H00000000,#H01",
         "REC:VIOL:ENAB \"CK0\",ON"},
        {"68", 0, 12, "REC:WORD1:ENAB #H00000000,#H00000000,#H00000000,#H00001000,#H00",
         "REC:VIOL:ENAB \"A3[4]\",ON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enable);
        auto module = MakeModule(InstOstraM1x, c.width);
        module->StartPulseWidthAcquisition(c.probe, c.channel, FALSE);
        std::vector<std::string> sent = Sent();
        // Ten start commands, fourteen for the recognizer, timer and storage, eight for the state
        // machine and the final start make 33. The assertion protects the fixed positions read
        // next: 10 is the compare word, 11 the enable word and 18 the one channel whose violation
        // is switched back on.
        ASSERT_EQ(sent.size(), 33u);
        EXPECT_EQ(sent[10], "REC:WORD1:COMP #H00000000,#H00000000,#H00000000,#H00000000,#H00");
        EXPECT_EQ(sent[11], c.enable);
        EXPECT_EQ(sent[18], c.violation);
    }
}

// Builds the Tarn sequence, which addresses channels by mask and probe number and so repeats its
// alignment and violation commands for each probe. The probes appear in the order of the list,
// which callers must give from the highest down. The compare, word enable and single violation
// commands depend on the channel and are passed in.
std::vector<std::string> TarnPulse(std::initializer_list<int> probes, const char* compare,
                                   const char* wordEnable, const char* violation) {
    // Each format must contain exactly one %d, for the probe number. The lambda refers to the
    // caller's list and is used only within this call.
    auto perProbe = [&](const char* format) {
        std::vector<std::string> out;
        for (int probe : probes) {
            char text[64];
            std::snprintf(text, sizeof text, format, probe);
            out.push_back(text);
        }
        return out;
    };
    return Joined(
        {{"SOUR:CLOC:MOD INT", "SOUR:CLOC:PER 1250 PSEC"},
         perProbe("SYST:CONF:ALIG #HFFFFFFFF,#HF,%d,0"),
         {"TSM:STOR:STR OFF", "TSM:STOR:VIOL ON", "REC:VIOL:MOD GLIT"},
         perProbe("REC:VIOL:ENAB #HFFFFFFFF,#HF,%d,ON"),
         {"REC:RES", "REC:VIOL:RES 1", compare, wordEnable, "TSM:CTIM1:MOD CACC", "TSM:CTIM2:MOD TACC",
          "TSM:CTIM2:MOD TIM", "TSM:CTIM2:VAL #H00000000, #H00000004", "REC:VIOL:MOD GLIT"},
         perProbe("REC:VIOL:ENAB #HFFFFFFFF,#HF,%d,OFF"),
         {violation, "TSM:CLE:STOR", "TSM:STOR:INIT OFF", "TSM:STOR:BACK \"SSMPL\"", "TSM:PREF:MAIN OFF",
          "SYST:CONF:MAGN:SSP 20"},
         kPulseStateMachine,
         {"STAR:INT"}});
}

TEST_F(CAcqModuleSetupsTest, TarnPulseWidthNamesTheModulesProbesFromTheHighestDown) {
    auto narrow = MakeModule(InstTarn, "68");
    // Two probes of 34 channels make 68, so the repeated commands name probes 1 and 0. Channel 20
    // is bit 20, 0x00100000, which appears in the fourth slot of the word command and as
    // #H00100000 for probe 1 in the violation command.
    narrow->StartPulseWidthAcquisition(1, 20, TRUE);  // the Tarn sequence on a Tarn module
    EXPECT_EQ(Sent(),
              TarnPulse({1, 0}, "REC:WORD1:COMP1 \"FF FFFF FFFF, FF FFFF FFFF, FF FFFF FFFF, FF FFFF FFFF\"",
                        "REC:WORD1:ENAB1 \"00 0000 0000, 00 0000 0000, 00 0000 0000, 00 0010 0000\"",
                        "REC:VIOL:ENAB #H00100000,#H0,1,ON"));
    // The first module is released before the next one is opened on the same address. Anything
    // written during its release also stays ahead of the mark that MakeModule sets for the new
    // module.
    narrow.reset();

    auto wide = MakeModule(InstTarn);
    // Channel 33 lies outside the 32 data bits: the data mask is zero and the separate four-bit
    // mask is #H8. In the word command the same bit is the 08 in front of the data digits.
    wide->StartTarnPulseWidthAcquisition(3, 33, FALSE);
    EXPECT_EQ(Sent(), TarnPulse({3, 2, 1, 0},
                                "REC:WORD1:COMP1 \"00 0000 0000, 00 0000 0000, 00 0000 0000, 00 0000 0000\"",
                                "REC:WORD1:ENAB1 \"00 0000 0000, 08 0000 0000, 00 0000 0000, 00 0000 0000\"",
                                "REC:VIOL:ENAB #H00000000,#H8,3,ON"));
    wide->StartTarnPulseWidthAcquisition(2, 31, FALSE);
    // For four probes the position is 2 clock commands, 4 alignments, 3 storage commands, 4
    // violation enables, 9 recognizer and timer commands and 4 violation disables, 26 in all. The
    // single enable comes after the disables, or it would be undone.
    EXPECT_EQ(Sent()[26], "REC:VIOL:ENAB #H80000000,#H0,2,ON");
}

// Each slot has ten hexadecimal digits: two for channels 32 and 33, bits 2 and 3 of that byte,
// then eight for the data channels. The slots are not in probe order: they stand for probes 0, 3,
// 2 and 1, so probe 1 with channel 32 gives 04 in the last slot. The recognizer number goes into
// the command, and the path flag selects ENAB1 when TRUE and ENAB2 when FALSE. A probe outside 0
// to 3 still sends the command, with no bit set.
TEST_F(CAcqModuleSetupsTest, TarnWordRecognizerSlots) {
    auto module = MakeModule(InstTarn);
    struct {
        int probe;
        int channel;
        int recognizer;
        BOOL aPath;
        const char* command;
    } cases[] = {
        {0, 5, 1, TRUE, "REC:WORD1:ENAB1 \"00 0000 0020, 00 0000 0000, 00 0000 0000, 00 0000 0000\""},
        {3, 33, 1, TRUE, "REC:WORD1:ENAB1 \"00 0000 0000, 08 0000 0000, 00 0000 0000, 00 0000 0000\""},
        {1, 32, 7, FALSE, "REC:WORD7:ENAB2 \"00 0000 0000, 00 0000 0000, 00 0000 0000, 04 0000 0000\""},
        {2, 31, 16, TRUE, "REC:WORD16:ENAB1 \"00 0000 0000, 00 0000 0000, 00 8000 0000, 00 0000 0000\""},
        {2, 15, 2, TRUE, "REC:WORD2:ENAB1 \"00 0000 0000, 00 0000 0000, 00 0000 8000, 00 0000 0000\""},
        {4, 5, 1, TRUE, "REC:WORD1:ENAB1 \"00 0000 0000, 00 0000 0000, 00 0000 0000, 00 0000 0000\""},
        {-1, 5, 1, TRUE, "REC:WORD1:ENAB1 \"00 0000 0000, 00 0000 0000, 00 0000 0000, 00 0000 0000\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        module->EnableTarnWR(c.probe, c.channel, c.recognizer, c.aPath);
        // Comparing with a list of one element also requires that each call sends exactly one
        // command.
        EXPECT_EQ(Sent(), std::vector<std::string>{c.command});
    }
}

TEST_F(CAcqModuleSetupsTest, TarnTimebaseByProbeCount) {
    // These commands do not depend on the probe count. They repeat the general time base sequence
    // from the storage setting on, without its HRES command.
    const std::vector<std::string> tail = {
        "TSM:STOR:STR OFF",
        "SYST:CONF:MEM 4096",
        "TSM:POST:MAIN 2048",
        "REC:RES",
        "TSM:CTIM1:MOD CACC",
        "TSM:CTIM1:MOD COUN",
        "TSM:CTIM1:VAL #H00000000, #H000F4241",
        "TSM:CLE:STOR",
        "TSM:STOR:INIT OFF",
        "TSM:CLE:STAT0",
        "TSM:STAT0:CLA \"ELSE SSMPL , NS1\"",
        "TSM:CLE:STAT1",
        "TSM:STAT1:CLA \"ELSEIF  TC1 THEN SSMPL , MT , HT\"",
        "TSM:STAT1:CLA \"ELSE CM1INC\"",
        "STAR:INT",
    };
    auto narrow = MakeModule(InstTarn, "68");
    narrow->StartTarnTimebaseAccuracyAcquistion();
    // Two things vary with the probe count. Alignment is sent per probe from the highest down. A
    // distribution command goes to probe 0 and to each probe from 2 up, but none names probe 1, so
    // two probes need one such command and three probes need two.
    EXPECT_EQ(Sent(), Joined({{"SOUR:CLOC:MOD EXT", "SOUR:BIN0:ACQ 0,1", "SOUR:MAST:DIST LOC,0",
                               "SOUR:FLED 0, 35, 0, 0, ON", "SOUR:EDET 35, 0, 0, 1, 1",
                               "SYST:CONF:ALIG #HFFFFFFFF,#HF,1,0", "SYST:CONF:ALIG #HFFFFFFFF,#HF,0,0"},
                              tail}));
    narrow.reset();
    auto three = MakeModule(InstTarn, "102");
    three->StartTarnTimebaseAccuracyAcquistion();
    EXPECT_EQ(Sent(), Joined({{"SOUR:CLOC:MOD EXT", "SOUR:BIN0:ACQ 0,1", "SOUR:MAST:DIST LOC,0",
                               "SOUR:MAST:DIST LOC,2", "SOUR:FLED 0, 35, 0, 0, ON",
                               "SOUR:EDET 35, 0, 0, 1, 1", "SYST:CONF:ALIG #HFFFFFFFF,#HF,2,0",
                               "SYST:CONF:ALIG #HFFFFFFFF,#HF,1,0", "SYST:CONF:ALIG #HFFFFFFFF,#HF,0,0"},
                              tail}));
    three.reset();
    auto wide = MakeModule(InstTarn);
    wide->StartTarnTimebaseAccuracyAcquistion();
    std::vector<std::string> sent = Sent();
    // The assertion keeps the two indexed reads below within the list. With four probes the
    // distribution command for probe 3 stands at position 4, and the first alignment, for the
    // highest probe, moves to position 7.
    ASSERT_GE(sent.size(), 10u);
    EXPECT_EQ(sent[4], "SOUR:MAST:DIST LOC,3");
    EXPECT_EQ(sent[7], "SYST:CONF:ALIG #HFFFFFFFF,#HF,3,0");
}

}  // namespace
