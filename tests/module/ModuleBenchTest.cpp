// The module collection, the module commands and the weld calibration against the bench's frame
// server over loopback TCP, through our VISA layer and frame library.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "module/CAcqModuleArray.h"
#include "module/CMergeGroup.h"
#include "module/CWeldCalibration.h"
#include "platform/os/MessageBoxHook.h"
#include "tests/module/ModuleBenchSupport.h"

using testing::ExitedWithCode;

namespace {

using moduletest::Module;

// These tests drive the module collection, the module commands and the weld calibration over a
// real connection to the bench and judge them mainly by the transcript of what each module
// received. A test writes its modules as scenario text, calls StartBench and then FindModules, and
// that order matters because building the collection searches over the session StartBench opened.
// Sent, CountSent and Sync query each module in m_modules, so they need FindModules first. The
// transcript accumulates until it is cleared, so exact sequences are compared only after a clear
// or for resources that stayed silent.
class ModuleBenchTest : public moduletest::ModuleBenchFixture {};

// Of the seven modules three are kept: slots 3 and 5 of frame 0 and slot 7 of frame 1. The others
// drop out for a foreign manufacturer id, an unsupported model code, a resource that cannot be
// opened and firmware 5.6.13. The gate depends on the model, since the OstraM110 passes with
// 0.0.1.
TEST_F(ModuleBenchTest, FindsSupportedModulesInSearchOrderBehindTheFirmwareGate) {
    StartBench("[frame.0]\n[frame.1]\n" +
               Module(0, 3, "0x5A1", "Vantrel,OstraM230,B030117,FVER:5.6.14", "width = 136\n") +
               Module(1, 5, "0x582", "Vantrel,OstraM110,B050001,FVER:0.0.1", "width = 68\n") +
               Module(2, 9, "0x5A1", "Other Maker,Counter,7,FVER:1.0.0", "manf_id = 0x0FFF\n") +
               Module(3, 11, "0x100", "Vantrel,Controller,1,FVER:1.0.0") +
               Module(4, 13, "0x5A2", "Vantrel,OstraM230,B130001,FVER:5.6.14", "openable = no\n") +
               Module(5, 7, "0x5AA", "Vantrel,Tarn-A,C070001,FVER:5.7.0", "width = 68\n", 1) +
               Module(6, 9, "0x5AB", "Vantrel,Tarn-B,C090001,FVER:5.6.13", "", 1));
    FindModules();

    ASSERT_EQ(m_modules->GetSize(), 3);
    EXPECT_EQ(m_modules->GetAt(0)->ResourceName().str(), "VXI0::3::INSTR");
    EXPECT_EQ(m_modules->GetAt(1)->ResourceName().str(), "VXI0::5::INSTR");
    EXPECT_EQ(m_modules->GetAt(2)->ResourceName().str(), "VXI1::7::INSTR");
    EXPECT_EQ(m_modules->GetAt(0)->GetInstrumentType(), InstOstraM2xx);
    EXPECT_EQ(m_modules->GetAt(1)->GetInstrumentType(), InstOstraM1x);
    EXPECT_EQ(m_modules->GetAt(2)->GetInstrumentType(), InstTarn);
    // A width of 68 channels makes 2 probes, at 34 channels a probe; the default width of 136
    // would make 4.
    EXPECT_EQ(m_modules->GetAt(1)->NumProbes(), 2);
    CString slots;
    m_modules->GetAt(2)->GetSlots(slots);
    EXPECT_EQ(slots.str(), "Slot 7-8 Expansion 1");

    // Only the firmware refusal is shown to the user. The foreign, unsupported and unopenable
    // modules are passed over without a message box, so exactly one text is expected.
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{
                  "The module in Slot 9-10 Expansion 1 requires a firmware update before use with this "
                  "application"});
    // The other maker's resource was only looked at, never talked to.
    EXPECT_TRUE(Sent("VXI0::9::INSTR").empty());
    // This identity names the supported maker, yet the module got no *IDN? either: the model code
    // 0x100 rules it out before anything is sent.
    EXPECT_TRUE(Sent("VXI0::11::INSTR").empty());

    // Each module that was queried leaves a log named after its frame and slot. The refused one in
    // slot 9 of frame 1 has one too, because its firmware is known only from the *IDN? reply. Its
    // width reads 136 although the scenario sets none.
    struct {
        const char* log;
        const char* start;
    } logs[] = {
        {"PVALog0Slot3.txt", "*CLS\n*IDN?\nVantrel,OstraM230,B030117,FVER:5.6.14\nSYST:CONF:WIDT?\n136\n"},
        {"PVALog0Slot5.txt", "*CLS\n*IDN?\nVantrel,OstraM110,B050001,FVER:0.0.1\nSYST:CONF:WIDT?\n68\n"},
        {"PVALog1Slot7.txt", "*CLS\n*IDN?\nVantrel,Tarn-A,C070001,FVER:5.7.0\nSYST:CONF:WIDT?\n68\n"},
        {"PVALog1Slot9.txt", "*CLS\n*IDN?\nVantrel,Tarn-B,C090001,FVER:5.6.13\nSYST:CONF:WIDT?\n136\n"},
    };
    // Only the start of each log is compared, so commands logged after the width reply do not
    // matter.
    for (const auto& l : logs) {
        SCOPED_TRACE(l.log);
        EXPECT_EQ(testsupport::ReadFile(l.log).rfind(l.start, 0), 0u) << testsupport::ReadFile(l.log);
    }
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());

    // Both sessions of the rejected module (the probe and the module's own) were closed; a kept
    // module still holds its own.
    EXPECT_TRUE(WaitForEvents("VXI1::9::INSTR", "session closed", 2));
    // The wait above accepts two or more closings; this count fixes the number of sessions at two,
    // so neither is left open.
    EXPECT_EQ(CountEvents("VXI1::9::INSTR", "session opened"), 2);
    EXPECT_EQ(CountEvents("VXI0::3::INSTR", "session opened"), 2);
    EXPECT_EQ(CountEvents("VXI0::3::INSTR", "session closed"), 1);
}

// The fault stretches the *IDN? reply to 3000 bytes, almost three times the 1024-byte read buffer.
// Bytes left unread would be taken for the answer to the width query that follows, so finding 2
// probes from width 68 shows that the whole reply was consumed.
TEST_F(ModuleBenchTest, ALongReplyDoesNotPutTheModuleOutOfStep) {
    StartBench(Module(0, 3, "0x5A1", "Vantrel,OstraM230,B030117,FVER:5.6.14", "width = 68\n") +
               "[fault.0]\ntarget = module\nmodule = module.0\nkind = long\nmatch = *IDN?\nlength = 3000\n");
    FindModules();
    ASSERT_EQ(m_modules->GetSize(), 1);
    EXPECT_EQ(m_modules->GetAt(0)->NumProbes(), 2);
    CString serial;
    m_modules->GetAt(0)->GetSerialNumber(serial);
    EXPECT_EQ(serial.str(), "B030117");
}

// A reply of exactly the read buffer's 1024 bytes, with no line feed, is one whole message: the
// reader takes it alone, without waiting for more or taking in the reply behind it.
TEST_F(ModuleBenchTest, AReplyThatFillsTheBufferExactlyIsWhole) {
    StartBench(Module(0, 3, "0x5A1", "Vantrel,OstraM230,B030117,FVER:5.6.14") +
               "[fault.0]\ntarget = module\nmodule = module.0\nkind = long\nmatch = TEST:RES:NUMB?\n"
               "reply = \"PASS\"\nlength = 1024\n");
    FindModules();
    ASSERT_EQ(m_modules->GetSize(), 1);
    CAcqModule* module = m_modules->GetAt(0);
    // All three queries go out before the first read, so further replies can already be waiting
    // behind the full buffer. A reader that took a full buffer as a sign of more to come would
    // append the next one, and the length would exceed 1024.
    module->Write("TEST:RES:NUMB? 1201");
    module->Write("SYST:CONF:WIDT?");
    module->Write("SYST:CONF:WIDT?");
    CString text;
    module->Read(text);
    EXPECT_EQ(text.GetLength(), static_cast<int>(CAcqModule::kReadBufSize));
    EXPECT_EQ(text.Left(4).str(), "PASS");
    // The next reply is the next query's (a second one stays behind, so that a reader that took
    // the first in still has one to read).
    LONG width = 0;
    module->Read(width);
    EXPECT_EQ(width, 136);
}

// The fault text is the tail of a [fault.0] section, without its target, which the test adds. The
// expected text is a regular expression searched for in the error output of the child process,
// hence the escaped brackets and question marks.
struct FatalCase {
    const char* name;
    const char* fault;
    const char* expected;
};

// The width is queried while the collection is built, so a bad number ends the program inside
// FindModules. The second case pads 136 to five characters: trailing blanks are refused just as
// letters are, because the conversion does not trim.
const FatalCase kFatalCases[] = {
    {"malformed number", "kind = reply\nmatch = SYST:CONF:WIDT?\nreply = 12x\n",
     "OSTRACAL Software Internal Error \\(CAcqModule.cpp:[0-9]+\\):\nCAcqModule::NumberStringToLong: "
     "invalid string: \"12x\""},
    {"number with a blank", "kind = long\nmatch = SYST:CONF:WIDT?\nreply = 136\nlength = 5\n",
     "CAcqModule::NumberStringToLong: invalid string: \"136  \""},
    {"dropped connection", "kind = drop\nmatch = *IDN?\n",
     "Vi error\\. Last command: \\*IDN\\?.*OSTRACAL Software Internal Error \\(AcqModule:[0-9]+\\):\n"
     "CAcqModule::Read: viRead\\(\\) failure status code \\[bfff"},
};

// Every case runs in a child process that starts its own bench, so m_bench and m_modules of the
// parent stay null and no case inherits the state of the one before.
TEST_F(ModuleBenchTest, FatalRepliesEndTheProgramWithExitCodeOne) {
    for (const FatalCase& c : kFatalCases) {
        SCOPED_TRACE(c.name);
        // A dropped connection is a fault of the frame, while a changed reply belongs to one
        // module. The module variant carries its own second line, since the string is pasted
        // straight after "target = ".
        std::string target =
            std::string(c.fault).rfind("kind = drop", 0) == 0 ? "frame" : "module\nmodule = module.0";
        std::string scenario = Module(0, 3, "0x5A1", "Vantrel,OstraM230,B030117,FVER:5.6.14") +
                               "[fault.0]\ntarget = " + target + "\n" + c.fault;
        // StartBench installs RecordBox, which would only store the message in the child's memory,
        // out of reach of the pattern. The handler is therefore cleared again after StartBench and
        // before the modules are searched.
        EXPECT_EXIT(
            {
                plat::SetMessageBoxHandler(nullptr);
                StartBench(scenario);
                plat::SetMessageBoxHandler(nullptr);
                FindModules();
            },
            ExitedWithCode(1), c.expected);
    }
}

TEST_F(ModuleBenchTest, AnIdentityWithoutCommasIsFatalWhereFieldsAreNeeded) {
    // Module ends its text with a line feed, so the width appended here still falls into the
    // section of module 0.
    StartBench(Module(0, 3, "0x5A1", "Vantrel OstraM230 B030117") + "width = 136\n");
    FindModules();
    ASSERT_EQ(m_modules->GetSize(), 1);
    // Without commas there is no firmware field to compare, yet the module is kept, as a stub. The
    // missing comma becomes fatal only when a field such as the serial number is asked for.
    EXPECT_TRUE(m_modules->GetAt(0)->IsVisaStub());
    CString serial;
    EXPECT_EXIT(
        {
            plat::SetMessageBoxHandler(nullptr);
            m_modules->GetAt(0)->GetSerialNumber(serial);
        },
        ExitedWithCode(1), "CAcqModule::GetSerialNumber: IDN response missing comma #1\\.");
}

// Modules sit in every second slot because each takes up two: index i goes to slot 1 + 2i, so five
// of them fill slots 1, 3, 5, 7 and 9. Index 0 is the master and alone receives masterExtra.
std::string WeldBench(int count, const std::string& masterExtra = {}, const std::string& slaveExtra = {}) {
    std::string scenario;
    for (int i = 0; i < count; ++i) {
        scenario += Module(i, 1 + 2 * i, "0x5A1", "Vantrel,OstraM230,B0" + std::to_string(i) + ",FVER:5.6.14",
                           "weld = both\n" + (i == 0 ? masterExtra : slaveExtra));
    }
    return scenario;
}

TEST_F(ModuleBenchTest, WeldCalibrationOfGroupsOfOneToFive) {
    StartBench(WeldBench(5));
    FindModules();
    ASSERT_EQ(m_modules->GetSize(), 5);
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        // Clearing on each round keeps the counts below to one group size.
        m_bench->context().transcript().Clear();
        CMergeModuleList group = FirstModules(n);
        CWeldCalibration weld(group);
        CStringArray failures;
        EXPECT_TRUE(weld.ConfigureForWelding(failures));
        EXPECT_EQ(failures.GetSize(), 0);
        int scpv = 0;
        for (int i = 0; i < n; ++i) {
            std::string resource = "VXI0::" + std::to_string(1 + 2 * i) + "::INSTR";
            SCOPED_TRACE(resource);
            std::vector<std::string> sent = Sent(resource);
            if (n == 1) {
                // A single module is told 0,0 rather than 1,1, and no calibration command follows.
                EXPECT_EQ(sent, std::vector<std::string>{"SYST:CONF:WELD:MOD 0,0"});
                continue;
            }
            ASSERT_GE(sent.size(), 3u);
            // The mode gives the position, counted from 1, and the group size: the third of five
            // modules gets 3,5.
            EXPECT_EQ(sent.front(), "SYST:CONF:WELD:MOD " + std::to_string(i + 1) + "," + std::to_string(n));
            EXPECT_EQ(sent[1], "CAL:WELD:INIT");
            EXPECT_EQ(sent.back(), "CAL:WELD:FIN");
            // Step 19 is asked only after an odd value, so with nominal replies it must not
            // appear.
            EXPECT_EQ(CountSent(resource, "CAL:WELD:STEP? 19,"), 0);
            // Each module answers the nominal replies, so every value sent back is 8.
            scpv += CountSent(resource, "CAL:WELD:SCPV 8,");
            // Equal counts prove that no value other than 8 was sent.
            EXPECT_EQ(CountSent(resource, "CAL:WELD:SCPV"), CountSent(resource, "CAL:WELD:SCPV 8,"));
        }
        // Each pair is calibrated for six signals, BIN and five others, with one value sent for
        // each. A group of two has one pair and so 6 values; a group of one has no pair and none.
        EXPECT_EQ(scpv, static_cast<int>(CWeldCalibration::WeldCalPairIndices(n).size()) * 6);
    }
    // The pair (2,4): module 2 sits at the even index, so its side is LEFT and module 4's RIGHT.
    EXPECT_EQ(CountSent("VXI0::5::INSTR", "CAL:WELD:STEP? 1,LEFT,BIN"), 1);
    // The transcript still holds the last round, n = 5. Slot 9 is index 4, as 1 + 2 x 4 = 9.
    EXPECT_EQ(CountSent("VXI0::9::INSTR", "CAL:WELD:STEP? 1,RIGHT,BIN"), 1);
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(ModuleBenchTest, AnOddValueIsRetriedOnceFromStepSeven) {
    StartBench(WeldBench(2, "weld_cal_odd = once\n"));
    FindModules();
    CMergeModuleList group = FirstModules(2);
    CStringArray failures;
    EXPECT_TRUE(CWeldCalibration(group).ConfigureForWelding(failures));
    EXPECT_EQ(failures.GetSize(), 0);
    for (const char* resource : {"VXI0::1::INSTR", "VXI0::3::INSTR"}) {
        SCOPED_TRACE(resource);
        // Both modules of the pair go through step 19 and the retry, although only the master gave
        // the odd value.
        EXPECT_EQ(CountSent(resource, "CAL:WELD:STEP? 19,"), 1);
        EXPECT_EQ(CountSent(resource, "CAL:WELD:STEP? 7,"), 7);  // twice in BIN, once in the 5 others
        // Step 6 lies before the point where the retry resumes, so it stays at one for each of the
        // six signals. A seventh would mean that the retry went back too far.
        EXPECT_EQ(CountSent(resource, "CAL:WELD:STEP? 6,"), 6);
    }
    // BIN asks the master first; the slave receives the value, even after the retry.
    EXPECT_EQ(CountSent("VXI0::3::INSTR", "CAL:WELD:SCPV 8,LEFT,BIN"), 1);
}

TEST_F(ModuleBenchTest, AValueOddAgainFailsTheGroupAndEndsCalibrationEverywhere) {
    StartBench(WeldBench(3, "weld_cal_odd = always\n"));
    FindModules();
    CMergeModuleList group = FirstModules(3);
    CStringArray failures;
    EXPECT_FALSE(CWeldCalibration(group).ConfigureForWelding(failures));
    // Calibration stops at the first pair that fails, so there is one message and not one for each
    // pair.
    ASSERT_EQ(failures.GetSize(), 1);
    EXPECT_EQ(failures[0].str(), "Merge calibration between Master module and Slave 1 module failed.");
    for (const char* resource : {"VXI0::1::INSTR", "VXI0::3::INSTR", "VXI0::5::INSTR"}) {
        SCOPED_TRACE(resource);
        // Slave 2 was never stepped, but it too must be taken out of calibration, so the closing
        // command is checked on all three modules.
        EXPECT_EQ(Sent(resource).back(), "CAL:WELD:FIN");
        EXPECT_EQ(CountSent(resource, "CAL:WELD:SCPV"), 0);
    }
    // One step 19 means one retry: the second odd value ends the pair instead of starting another
    // round.
    EXPECT_EQ(CountSent("VXI0::1::INSTR", "CAL:WELD:STEP? 19,"), 1);
    EXPECT_EQ(CountSent("VXI0::5::INSTR", "CAL:WELD:STEP?"), 0);
}

TEST_F(ModuleBenchTest, AFailingStepNamesThePair) {
    // The appended line falls into the section of the last module, so it is Slave 2 whose step 16
    // fails; the pair of the master and Slave 1 still succeeds.
    StartBench(WeldBench(3) + "weld_cal_fail_step = 16\n");
    FindModules();
    CMergeModuleList group = FirstModules(3);
    CStringArray failures;
    EXPECT_FALSE(CWeldCalibration(group).ConfigureForWelding(failures));
    ASSERT_EQ(failures.GetSize(), 1);
    EXPECT_EQ(failures[0].str(), "Merge calibration between Master module and Slave 2 module failed.");
    // The values are sent after step 16 even when it failed.
    EXPECT_EQ(CountSent("VXI0::5::INSTR", "CAL:WELD:SCPV 8,RIGHT,BIN"), 1);
}

TEST_F(ModuleBenchTest, TarnWeldModeAndItsTest) {
    std::string tarn;
    for (int i = 0; i < 3; ++i)
        tarn += Module(i, 3 + 2 * i, "0x5AA", "Vantrel,Tarn-A,C0" + std::to_string(i) + ",FVER:5.7.0",
                       i == 0 ? "weld = right\nweld_test_fail = 2\n" : "weld = both\n");
    StartBench(tarn);
    FindModules();
    ASSERT_EQ(m_modules->GetSize(), 3);
    // Starting from -1 shows that both values are really written, the 0 for the missing left
    // connector included.
    int left = -1;
    int right = -1;
    m_modules->GetAt(0)->GetLeftRightWeldConnectors(left, right);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 1);

    m_bench->context().transcript().Clear();
    CMergeModuleList group = FirstModules(3);
    CStringArray failures;
    EXPECT_FALSE(CWeldCalibration(group).ConfigureTarnForWelding(failures));
    ASSERT_EQ(failures.GetSize(), 1);
    EXPECT_EQ(failures[0].str(), "Failed to weld module in slot Slot 3-4");
    // The slaves get their mode and nothing else: a Tarn group has no stepwise calibration, and
    // here the test results are asked of the master alone.
    EXPECT_EQ(Sent("VXI0::5::INSTR"), std::vector<std::string>{"SYST:CONF:WELD:MOD 2,3"});
    EXPECT_EQ(Sent("VXI0::7::INSTR"), std::vector<std::string>{"SYST:CONF:WELD:MOD 3,3"});
    std::vector<std::string> master = Sent("VXI0::3::INSTR");
    ASSERT_GE(master.size(), 4u);
    EXPECT_EQ(master[0], "SYST:CONF:WELD:MOD 1,3");
    EXPECT_EQ(master[1], "TEST:RES:NUMB? 1201");
    EXPECT_EQ(master[2], "TEST:RES:NUMB? 1202");
    EXPECT_EQ(CountSent("VXI0::3::INSTR", "TEST:RES:NUMB? 1203"), 1);
    EXPECT_TRUE(m_modules->GetAt(1)->TestTarnWeldSuccess(1));
}

TEST_F(ModuleBenchTest, MergedAcquisitionStartAndStop) {
    StartBench(WeldBench(3));
    FindModules();
    CMergeModuleList group = FirstModules(3);
    m_bench->context().transcript().Clear();
    CAcqModule* master = m_modules->GetAt(0);
    master->MergeDeskewStartAcq(group);
    master->MergeDeskewStopAcq(group);
    // Only a bare *OPC? is filtered out as a synchronising query; one joined to a start command is
    // part of the sequence and must be listed.
    EXPECT_EQ(Sent("VXI0::1::INSTR"),
              (std::vector<std::string>{"SOUR:CLOC 20e-9", "STAR:MAST;*OPC?", "STAR:EXT", "CLE",
                                        "STAT:FIN:BLOC?", "STAT:FIN:BLOC?"}));
    // The numbers after CLE follow the slave's position: 1000 times the position plus 6, 7, 8, 9,
    // 18 and 19, so slave 1 starts at 1006 and slave 2 at 2006.
    EXPECT_EQ(Sent("VXI0::3::INSTR"), (std::vector<std::string>{"STAR:SLAV;*OPC?", "STAR:EXT;*OPC?",
                                                                "CLE 1006,1007,1008,1009,1018,1019"}));
    EXPECT_EQ(Sent("VXI0::5::INSTR"), (std::vector<std::string>{"STAR:SLAV;*OPC?", "STAR:EXT;*OPC?",
                                                                "CLE 2006,2007,2008,2009,2018,2019"}));
    // The slaves are started outward in and ended inward out: slave 2 gets STAR:EXT first.
    std::vector<std::string> lines = m_bench->context().transcript().Lines();
    // A line that is not found yields the size of the list, which would let the comparison pass if
    // slave 1's line were absent. The exact sequences checked above rule that out.
    auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_LT(at("VXI0::5::INSTR < STAR:EXT;*OPC?"), at("VXI0::3::INSTR < STAR:EXT;*OPC?"));

    // No reference named, no deskew signal: the module saw no reference edge.
    EXPECT_EQ(master->MergeDeskewDelay(), -1);
    // Without arguments the call asks whether a merge deskew is stored; with arguments it stores
    // one, which turns the answer to true.
    EXPECT_FALSE(master->MergeDeskewSave());
    master->MergeDeskewSave(1, 12, 1700000000);
    EXPECT_TRUE(master->MergeDeskewSave());
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(ModuleBenchTest, AnUnknownQueryGetsNoReply) {
    StartBench(WeldBench(1));
    FindModules();
    ASSERT_EQ(m_modules->GetSize(), 1);
    m_modules->GetAt(0)->Write("SYST:NOSUCH?");
    // Errors does not synchronise by itself as Sent does, and the write may return before the
    // server has recorded the message. The answered query behind it makes sure that the error is
    // in the transcript.
    Sync();
    EXPECT_EQ(m_bench->context().transcript().Errors(),
              std::vector<std::string>{"VXI0::1::INSTR: unknown query: SYST:NOSUCH?"});
}

}  // namespace
