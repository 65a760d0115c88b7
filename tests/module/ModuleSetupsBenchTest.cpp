// The acquisition set-ups against the bench: every sequence is taken in as sent, and the
// acquisition that follows behaves by the set-up.
#include <gtest/gtest.h>

#include "sim/fixture/SimFixture.h"
#include "tests/module/ModuleBenchSupport.h"

namespace {

using moduletest::Module;

class ModuleSetupsBenchTest : public moduletest::ModuleBenchFixture {
protected:
    // An OstraM230 in slot 3 and a two-probe Tarn-A in slot 5.
    void StartTwo(const std::string& extra = {}) {
        StartBench(Module(0, 3, "0x5A1", "Vantrel,OstraM230,B030117,FVER:5.6.14", extra) +
                   Module(1, 5, "0x5AA", "Vantrel,Tarn-A,C050001,FVER:5.7.0",
                          "width = 68\nmissed_pulses = 2\n" + extra));
        FindModules();
        ASSERT_EQ(m_modules->GetSize(), 2);
        m_older = m_modules->GetAt(0);
        m_tarn = m_modules->GetAt(1);
    }

    CAcqModule* m_older = nullptr;
    CAcqModule* m_tarn = nullptr;
};

TEST_F(ModuleSetupsBenchTest, SetupAndHoldRunsOnTheExternalClockWithoutTriggering) {
    StartTwo();
    ClearTranscript();
    m_older->LoadCommonSetupAndHold();
    m_older->LoadOneEdgeSHClocking(2, FALSE);
    std::vector<std::string> sent = Sent("VXI0::3::INSTR");
    ASSERT_EQ(sent.size(), 56u + 9u);
    // The channel alignment of the older families, sent exactly as the set-up writes it.
    EXPECT_EQ(sent.back(), "SYST:CONF:ALIG \"ALL\",-250");
    m_tarn->LoadOneEdgeSHClocking(0, TRUE);
    EXPECT_TRUE(
        SentExactly("VXI0::5::INSTR",
                    {"TSM:STOR:VIOL OFF", "SOUR:CLOC:MOD EXT", "SYST:CONF:CURR:SPE 450", "CSM:CLE:STAT0",
                     "CSM:STAT0:BACK \"LOG0\"", "CSM:CLE:QCR", "CSM:CLE:FLED;:SOUR:FLCV0:EDET0 RIS",
                     "CSM:LOG0 \"ALL\"", "SYST:CONF:ALIG \"ALL\",-875"}));

    m_older->StartAcq();
    EXPECT_EQ(m_older->Triggered(), 0);
    const int64_t first = m_older->GetCntr(1, 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return m_older->GetCntr(1, 0) > first; }));
    m_older->StopAcq();
    EXPECT_EQ(m_older->GetRunStateString().str(), "STOPPED");
    EXPECT_GT(m_older->GetCntr(1, 1), first);
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(ModuleSetupsBenchTest, APulseWidthAcquisitionTriggersOnTheGlitchOfItsChannel) {
    StartTwo();
    m_older->StartPulseWidthAcquisition(1, 10, TRUE);
    EXPECT_EQ(m_older->GetRunStateString().str().substr(0, 1), "C");
    CString violations;
    ASSERT_EQ(m_older->GetTrigVectorString(violations, TRUE), 1);
    EXPECT_EQ(violations.str(), "00000000 00000000 00000400 00000000 00");  // D1[2]
    EXPECT_EQ(m_older->GetCntr(1, 1), 0);
    m_older->StopAcq();

    m_tarn->StartPulseWidthAcquisition(1, 33, FALSE);
    EXPECT_EQ(m_tarn->GetRunStateString().str(), "COMPLETE");
    ASSERT_EQ(m_tarn->GetTrigVectorString(violations, TRUE), 1);
    EXPECT_EQ(violations.str(), "00000000 00000000 00000000 00000000 04");  // CK2
    EXPECT_EQ(m_tarn->GetCntr(1, 1), 2);                                    // the missed pulses
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

// The older module counts the fixture board's clock (CONTROL bit 7) on its probe; the Tarn module
// the clock of the deskew test fixture on its connector, while its deskew clock is on.
TEST_F(ModuleSetupsBenchTest, TimebaseSamplesAreTheirReferenceClocksApart) {
    StartTwo();
    ClearTranscript();
    m_older->StartTimebaseAccuracyAcquistion();
    EXPECT_EQ(m_older->GetRunStateString().str(), "RUNNING");
    m_older->StopAcq();
    EXPECT_EQ(m_older->NumberOfSamplesAcquired(), 0);
    m_tarn->StartTarnTimebaseAccuracyAcquistion();
    EXPECT_EQ(m_tarn->GetRunStateString().str(), "RUNNING");
    m_tarn->StopAcq();
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(ModuleSetupsBenchTest, TimebaseSamplesCountTheReferenceClock) {
    StartBench(Module(0, 3, "0x5A1", "Vantrel,OstraM230,B030117,FVER:5.6.14") +
               Module(1, 5, "0x5AA", "Vantrel,Tarn-A,C050001,FVER:5.7.0", "width = 68\n") +
               "[fixture]\n[cabling.0]\nmodule = module.0\nsection.0 = probe QX-41\n"
               "[cabling.1]\nmodule = module.1\nsection.0 = fixture\nclock_ppm.0 = -100\n");
    FindModules();
    m_older = m_modules->GetAt(0);
    m_tarn = m_modules->GetAt(1);
    m_bench->bench().Component<sim::SimFixture>()->Board()->WriteRegister(0x8000, 0x80);

    m_older->StartTimebaseAccuracyAcquistion();
    EXPECT_EQ(m_older->GetRunStateString().str(), "COMPLETE");
    ASSERT_EQ(m_older->NumberOfSamplesAcquired(), 2);
    EXPECT_EQ(m_older->GetRawTimestamp(1) - m_older->GetRawTimestamp(0), 159792270);
    EXPECT_EQ(m_older->GetCntr(1, 1), 1000001);
    // The clocked probe's channels toggle.
    CString activity;
    m_older->GetChannelActivities(activity);
    EXPECT_EQ(activity.str().substr(24, 8), "FFFFFFFF");

    m_tarn->SetDeskewClock(TRUE);
    m_tarn->StartTarnTimebaseAccuracyAcquistion();
    ASSERT_EQ(m_tarn->NumberOfSamplesAcquired(), 2);
    EXPECT_EQ(m_tarn->GetRawTimestamp(1) - m_tarn->GetRawTimestamp(0), 153584640);  // -100 ppm

    // A reset forgets the set-up (and switches the deskew clock off): the next acquisition is a
    // plain one.
    m_tarn->ResetModule();
    m_tarn->StartAcq();
    EXPECT_EQ(m_tarn->NumberOfSamplesAcquired(), 4096);
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(ModuleSetupsBenchTest, TwoEdgeClockingAndTheWordRecognizersOfSetupAndHold) {
    StartTwo();
    m_older->LoadCommonSetupAndHold();
    for (int word = 1; word <= 16; ++word) {
        m_older->WRecEnab(word, 0x3CF050);
        m_older->WRecComp(word, word % 2 ? 0x0F0000 : 0xC0);
    }
    m_older->LoadTwoEdgeSHClocking(3, 1, TRUE, FALSE);
    m_older->StartAcq();
    EXPECT_EQ(m_older->Triggered(), 0);
    m_older->StopAcq();
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

// What a module of the other family, or of fewer probes, would refuse is a bench error, so that a
// program that sends it fails its test; the module's own forms pass.
TEST_F(ModuleSetupsBenchTest, CommandsAModuleWouldRefuseAreBenchErrors) {
    StartTwo();  // the OstraM230 has four probes, the Tarn-A two
    struct Case {
        bool tarn;
        const char* command;
        const char* refusal;  // nullptr: taken
    } cases[] = {
        {true, "PROBE:MAP 255,1", "a Tarn module routes its analog outputs with SYST:CONF:AOUT"},
        {false, "SYST:CONF:AOUT \"255\",1,1", "only a Tarn module takes SYST:CONF:AOUT"},
        {true, "REC:VIOL:ENAB #HFFFFFFFF,#HF,2,ON", "probe 2 is beyond the module's 2 probes"},
        {true, "SYST:CONF:ALIG #HFFFFFFFF,#HF,3,0", "probe 3 is beyond the module's 2 probes"},
        {true, "SYST:CONF:AOUT \"255\",1,1", nullptr},
        {false, "PROBE:MAP 255,1", nullptr},
        {true, "REC:VIOL:ENAB #HFFFFFFFF,#HF,1,ON", nullptr},
        {true, "SYST:CONF:ALIG #HFFFFFFFF,#HF,0,0", nullptr},
        {false, "REC:VIOL:ENAB #HFFFFFFFF,#HF,3,ON", nullptr},
    };
    const sim::BenchTranscript& transcript = m_bench->context().transcript();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ClearTranscript();
        (c.tarn ? m_tarn : m_older)->Write(c.command);
        Sync();
        const std::vector<std::string> errors = transcript.Errors();
        if (!c.refusal) {
            EXPECT_TRUE(errors.empty()) << errors.front();
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(": refused command: "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.refusal), std::string::npos) << errors[0];
    }
}

}  // namespace
