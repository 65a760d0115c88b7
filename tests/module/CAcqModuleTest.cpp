// The module transport against the scripted VISA library: framing, parsing, retries, the fatal
// paths and the transcript.
#include "module/CAcqModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "module/CMergeGroup.h"
#include "tests/fakes/FakeVisa.h"
#include "tests/module/ModuleTestSupport.h"
#include "tests/support/TextFiles.h"

using testing::ExitedWithCode;

namespace {

// Each test here starts from a freshly reset fake. Modules write their transcript as they are
// built, under a relative name such as PVALog0Slot3.txt, so even a test that doesn't look at the
// transcript creates files.
class CAcqModuleTest : public moduletest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Must come before any module is built: the constructor sends *IDN? and SYST:CONF:WIDT?
        // and reads the replies, which Reset supplies. It also drops whatever an earlier test left
        // queued.
        FakeVisa::Reset();
    }
    // Building the module already talks to the fake, so a test that needs another slot, interface
    // number or width has to script it before calling this.
    std::unique_ptr<CAcqModule> MakeModule(InstrumentType type = InstOstraM2xx) {
        return std::make_unique<CAcqModule>("VXI0::3::INSTR", type);
    }
};

// When valid is false the text must end the program, and value is not looked at.
struct NumberCase {
    const char* text;
    bool valid;
    LONG value;
};

// Results are 32-bit patterns: anything up to 4294967295 is accepted and wraps, so 2147483648
// becomes INT32_MIN and 4294967295 becomes -1, while 4294967296 is refused. Leading spaces pass
// but trailing characters don't, not even a carriage return. Empty text is 0, yet a lone sign,
// blank or base prefix is an error. A 0x is tolerated after #H, but not on its own, where the text
// is read as decimal.
const NumberCase kNumberCases[] = {
    {"#H1F", true, 31},
    {"#h1f", true, 31},
    {"#b101", true, 5},
    {"#B101", true, 5},
    {"#o17", true, 15},
    {"#O17", true, 15},
    {"42", true, 42},
    {"-1", true, -1},
    {"+7", true, 7},
    {"", true, 0},
    {"  12", true, 12},
    {"4294967295", true, -1},
    {"2147483648", true, INT32_MIN},
    {"#H0x10", true, 16},
    {"#HFFFFFFFF", true, -1},
    {"#X12", false, 0},
    {"12 ", false, 0},
    {"12\r", false, 0},
    {"4294967296", false, 0},
    {"#H100000000", false, 0},
    {"-", false, 0},
    {" ", false, 0},
    {"#H", false, 0},
    {"1.5", false, 0},
    {"#b102", false, 0},
    {"0x10", false, 0},
    {"1;*RST", false, 0},
};

TEST_F(CAcqModuleTest, NumberStringToLongFollowsTheTable) {
    auto module = MakeModule();
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE(c.text);
        if (c.valid) {
            EXPECT_EQ(module->NumberStringToLong(c.text), c.value);
            continue;
        }
        // The exit happens in the death test's child process, so the loop carries on with the next
        // row in the parent.
        EXPECT_EXIT(module->NumberStringToLong(c.text), ExitedWithCode(1),
                    "CAcqModule::NumberStringToLong: invalid string: \"");
    }
}

TEST_F(CAcqModuleTest, AMalformedNumericReplyEndsTheProgramNamingTheModuleSource) {
    auto module = MakeModule();
    LONG value = 0;
    EXPECT_EXIT(
        {
            FakeVisa::QueueReply("12x");
            module->Read(value);
        },
        ExitedWithCode(1),
        "Internal Error \\(CAcqModule.cpp:[0-9]+\\):\nCAcqModule::NumberStringToLong: invalid string: "
        "\"12x\"");
}

TEST_F(CAcqModuleTest, AnEmptyReplyReadsAsZero) {
    auto module = MakeModule();
    // The fake sends a lone line feed here, so one byte does arrive and is stripped to empty text,
    // which parses as 0. A read that returns no bytes at all is a different case and is fatal.
    FakeVisa::QueueReply("");
    LONG value = 5;
    module->Read(value);
    EXPECT_EQ(value, 0);
}

// The first number is the high 32 bits: "1,2" gives 1 * 4294967296 + 2 = 4294967298. The low half
// must be widened as unsigned; with sign extension "0,-1" would fill the high half with ones as
// well.
TEST_F(CAcqModuleTest, PairFormJoinsHighAndLowHalves) {
    auto module = MakeModule();
    struct PairCase {
        const char* reply;
        uint64_t value;
    } cases[] = {{"1,2", 4294967298ull}, {"0,-1", 0xFFFFFFFFull}, {"#HFFFFFFFF,#H0", 0xFFFFFFFF00000000ull}};
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.reply);
        FakeVisa::QueueReply(c.reply);
        uint64_t value = 0;
        module->Read(value);
        EXPECT_EQ(value, c.value);
    }
    // Both halves must have text. The empty reply that the single-number form reads as 0 is an
    // error here.
    for (const char* bad : {",5", "12", ""}) {
        SCOPED_TRACE(bad);
        uint64_t value = 0;
        EXPECT_EXIT(
            {
                FakeVisa::QueueReply(bad);
                module->Read(value);
            },
            ExitedWithCode(1), "CAcqModule::Read: expected 2 numerics\\.");
    }
}

TEST_F(CAcqModuleTest, ARaisedRetryCountAppliesToOneReadOnly) {
    auto module = MakeModule();
    LONG value = 0;
    module->SetReadRetries(CAcqModule::kSlowReadRetries);
    // 150 time-outs and then the reply make 151 viRead calls, so the raised limit has to allow at
    // least 150 failed attempts within a single Read.
    FakeVisa::QueueTimeouts(150);
    FakeVisa::QueueReply("7");
    int before = FakeVisa::ReadCalls();
    module->Read(value);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(FakeVisa::ReadCalls() - before, 151);

    // Back at the default limit, which the two cases from here on pin exactly: six time-outs are
    // survived and a seventh is fatal. The raised count must therefore have been dropped once the
    // first Read finished.
    FakeVisa::QueueTimeouts(6);
    FakeVisa::QueueReply("8");
    module->Read(value);
    EXPECT_EQ(value, 8);

    // The last command in the message is the width query because the constructor sent it and this
    // test writes nothing afterwards. The text after the status code is what the fake's status
    // description returns.
    EXPECT_EXIT(
        {
            FakeVisa::QueueTimeouts(7);
            FakeVisa::QueueReply("9");
            module->Read(value);
        },
        ExitedWithCode(1),
        "Vi error\\. Last command: SYST:CONF:WIDT\\?.*CAcqModule::Read: viRead\\(\\) failure status code "
        "\\[bfff0015\\]\\.\nfake status 0xbfff0015");
}

TEST_F(CAcqModuleTest, SuccessStatusesAreAcceptedAndOthersAreFatal) {
    auto module = MakeModule();
    LONG value = 0;
    // Two bytes fit the buffer, so the fake hands over this status unchanged, and the reply has no
    // line feed to strip. The number must still come out whole.
    FakeVisa::QueueRead(VI_SUCCESS_MAX_CNT, "12");
    module->Read(value);
    EXPECT_EQ(value, 12);
    FakeVisa::QueueRead(VI_SUCCESS_TERM_CHAR, "13\n");
    module->Read(value);
    EXPECT_EQ(value, 13);
    // A positive completion code other than the three success codes is a failure too.
    EXPECT_EXIT(
        {
            FakeVisa::QueueRead(VI_SUCCESS_QUEUE_EMPTY, "14\n");
            module->Read(value);
        },
        ExitedWithCode(1), "status code \\[3fff0004\\]");
}

// Read on while the transport says the reply goes on (the buffer filled, VI_SUCCESS_MAX_CNT); a
// reply that ends exactly at the buffer's end is whole.
TEST_F(CAcqModuleTest, AReplyLongerThanTheBufferIsReadToItsEnd) {
    auto module = MakeModule();
    // The fake returns VI_SUCCESS_MAX_CNT while more bytes are left than were asked for. With a
    // 1024-byte buffer, the 2048 case arrives as 1024 bytes with that status and then 1024 with
    // VI_SUCCESS, so the second full buffer must not trigger a third read.
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {std::string(1500, 'a') + "\n", std::string(1500, 'a')},
        {std::string(2048, 'a'), std::string(2048, 'a')},
        {std::string(1024, 'a'), std::string(1024, 'a')},  // no line feed, and nothing more to come
        {std::string(1023, 'a') + "\n", std::string(1023, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        FakeVisa::QueueRead(VI_SUCCESS, c.bytes);
        // A marker behind the long reply. If Read stopped early, the next Read would get leftover
        // letters and fail to parse them; if it read too far, the 5 would already be gone.
        FakeVisa::QueueReply("5");
        CString text;
        module->Read(text);
        EXPECT_EQ(text.str(), c.text);
        LONG value = 0;
        module->Read(value);
        EXPECT_EQ(value, 5);
    }
}

// A carriage return stays in the text, which is why a numeric reply ending in one is refused by
// NumberStringToLong.
TEST_F(CAcqModuleTest, OnlyOneTrailingLineFeedIsRemoved) {
    auto module = MakeModule();
    struct {
        const char* bytes;
        const char* text;
    } cases[] = {{"abc\n", "abc"}, {"abc\r\n", "abc\r"}, {"abc\n\n", "abc\n"}, {"abc", "abc"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // QueueRead rather than QueueReply, because the latter would add a line feed of its own
        // and spoil the case without one.
        FakeVisa::QueueRead(VI_SUCCESS, c.bytes);
        CString text;
        module->Read(text);
        EXPECT_EQ(text.str(), c.text);
    }
}

// The scripted failure is queued inside each death statement: the child process runs the test
// again from its start, skipping the other death statements.
TEST_F(CAcqModuleTest, TransportFailuresEndTheProgram) {
    auto module = MakeModule();
    LONG value = 0;
    BYTE block[4] = {1, 2, 3, 4};
    EXPECT_EXIT(
        {
            FakeVisa::QueueWriteResult(VI_SUCCESS, 2);
            module->Write("*RST");
        },
        ExitedWithCode(1), "CAcqModule::Write: invalid return count\\.");
    EXPECT_EXIT(module->Write(""), ExitedWithCode(1), "CAcqModule::Write: zero message length\\.");
    EXPECT_EXIT(module->Write(nullptr), ExitedWithCode(1), "CAcqModule::Write: no write buffer\\.");
    EXPECT_EXIT(
        {
            FakeVisa::QueueWriteResult(VI_ERROR_IO, 0);
            module->Write("*RST");
        },
        ExitedWithCode(1),
        "Vi error\\. Last command: \\*RST.*CAcqModule::Write: viWrite\\(\\) failure status code "
        "\\[bfff003e\\]");
    EXPECT_EXIT(
        {
            FakeVisa::QueueRead(VI_SUCCESS, "");
            module->Read(value);
        },
        ExitedWithCode(1), "CAcqModule::Read: invalid return count\\(0\\)\\.");
    EXPECT_EXIT(module->VxiWriteBlock(block, 0), ExitedWithCode(1),
                "CAcqModule::VxiWriteBlock: zero message length\\.");
    EXPECT_EXIT(
        {
            FakeVisa::QueueWriteResult(VI_SUCCESS, 3);
            module->VxiWriteBlock(block, 4);
        },
        ExitedWithCode(1), "CAcqModule::VxiWriteBlock: invalid return count\\.");
    // The constructor has already connected the module, so a second target is refused whatever its
    // address.
    EXPECT_EXIT(module->TargetModule("VXI0::5::INSTR"), ExitedWithCode(1),
                "CAcqModule::TargetModule: already connected\\.");
    EXPECT_EXIT(
        {
            FakeVisa::SetOpenStatus(VI_ERROR_RSRC_NFOUND);
            CAcqModule other("VXI0::5::INSTR", InstOstraM2xx);
        },
        ExitedWithCode(1),
        "Vi error\\. Last command: \n.*CAcqModule::TargetModule: device CciBrinVISASupport::viOpen failure "
        "status code \\[bfff0011\\]");
}

TEST_F(CAcqModuleTest, ConstructionSetsTheTimeoutAndLogsTheFirstExchanges) {
    // Both values go into the transcript's file name, PVALog2Slot7.txt, and the file is opened
    // during construction, so they must be set before the module exists.
    FakeVisa::SetSlot(7);
    FakeVisa::SetInterfaceNumber(2);
    auto module = MakeModule();
    EXPECT_EQ(FakeVisa::AttributeSet(VI_ATTR_TMO_VALUE), 100000);
    // Commands and replies are logged one per line in the order they crossed the transport. A
    // change to the constructor's start-up exchange has to be mirrored here.
    const std::string start = "*CLS\n*IDN?\nVantrel,OstraM230,B030117,FVER:5.6.14\nSYST:CONF:WIDT?\n136\n";
    EXPECT_EQ(testsupport::ReadFile("PVALog2Slot7.txt"), start);
    CString slots;
    module->GetSlots(slots);
    EXPECT_EQ(slots.str(), "Slot 7-8 Expansion 2");
    // Binary blocks never reach the transcript.
    BYTE block[3] = {'#', '1', '\n'};
    // The block goes out byte for byte, its line feed included, since the length is given by the
    // caller and not taken from the text.
    module->VxiWriteBlock(block, 3);
    EXPECT_EQ(FakeVisa::Written().back(), std::string("#1\n"));
    EXPECT_EQ(testsupport::ReadFile("PVALog2Slot7.txt"), start);
}

TEST_F(CAcqModuleTest, AFailedPlaceQueryGivesADefinedLogNameAndSlotText) {
    // Just the slot query fails. The interface number still reads 0, so the log name keeps its
    // first number and shows -1 for the slot.
    FakeVisa::SetSlot(7, VI_ERROR_NSUP_ATTR);
    auto module = MakeModule();
    EXPECT_EQ(module->GetSlotNumber(), CAcqModule::kUnknownPlace);
    EXPECT_TRUE(std::filesystem::exists("PVALog0Slot-1.txt"));
    CString slots;
    module->GetSlots(slots);
    EXPECT_EQ(slots.str(), "Slot ?");
}

TEST_F(CAcqModuleTest, TheTranscriptDoesNotFollowASymbolicLink) {
    {
        // The inner scope closes the stream, so the text is on disk before the link is made and
        // the module is built.
        std::ofstream victim("victim.txt");
        victim << "keep me";
    }
    // This is the very name a module in slot 3 of interface 0 gives its transcript, so the link
    // has to be in place before construction. The module must still come up, leaving both the link
    // and its target as they were.
    std::filesystem::create_symlink("victim.txt", "PVALog0Slot3.txt");
    auto module = MakeModule();
    EXPECT_EQ(testsupport::ReadFile("victim.txt"), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink("PVALog0Slot3.txt"));
}

// The getters query *IDN? again on each call instead of keeping the answer from construction. That
// is why changing the canned answer below affects a module that is already built.
TEST_F(CAcqModuleTest, IdentityFields) {
    auto module = MakeModule();
    CString text;
    module->GetSerialNumber(text);
    EXPECT_EQ(text.str(), "B030117");
    module->GetModuleType(text);
    EXPECT_EQ(text.str(), "OstraM230");
    module->GetSwVersion(text);
    EXPECT_EQ(text.str(), "5.6.14");
    EXPECT_FALSE(module->IsVisaStub());

    // The fourth field lacks the FVER: prefix. The version then reads as "S", and the identity
    // counts as a stub's response.
    FakeVisa::SetAnswer("*IDN?", "Vantrel,OstraM230,B030117,1.0");
    module->GetSwVersion(text);
    EXPECT_EQ(text.str(), "S");
    EXPECT_TRUE(module->IsVisaStubResponse());

    // The number in the message tells which separator was not found. A comma at the very start
    // counts as missing comma #1, because the field before it would be empty.
    struct {
        const char* identity;
        const char* message;
    } serialCases[] = {
        {"Vantrel OstraM230", "GetSerialNumber: IDN response missing comma #1\\."},
        {",OstraM230,B1,FVER:1.0.0", "GetSerialNumber: IDN response missing comma #1\\."},
        {"Vantrel,OstraM230", "GetSerialNumber: IDN response missing comma #2\\."},
        {"Vantrel,OstraM230,B1", "GetSerialNumber: IDN response missing comma #3\\."},
    };
    for (const auto& c : serialCases) {
        SCOPED_TRACE(c.identity);
        FakeVisa::SetAnswer("*IDN?", c.identity);
        EXPECT_EXIT(module->GetSerialNumber(text), ExitedWithCode(1), c.message);
    }
    FakeVisa::SetAnswer("*IDN?", "Vantrel");
    EXPECT_EXIT(module->GetModuleType(text), ExitedWithCode(1),
                "GetModuleType: IDN response missing comma #1\\.");
    FakeVisa::SetAnswer("*IDN?", "Vantrel,OstraM230");
    EXPECT_EXIT(module->GetModuleType(text), ExitedWithCode(1),
                "GetModuleType: IDN response missing comma #2\\.");
    // All three commas and the prefix are present, but no version follows, which is fatal rather
    // than an empty result.
    FakeVisa::SetAnswer("*IDN?", "Vantrel,OstraM230,B1,FVER:");
    EXPECT_EXIT(module->GetSwVersion(text), ExitedWithCode(1), "GetSwVersion: version number truncated\\.");
}

TEST_F(CAcqModuleTest, GetResponseKeepsAtMostFourteenCharacters) {
    auto module = MakeModule();
    char buffer[CAcqModule::kResponseBufSize];
    FakeVisa::QueueReply("short");
    module->GetResponse(buffer);
    EXPECT_STREQ(buffer, "short");
    // Eighteen characters arrive and the first fourteen are kept, with a terminator after them.
    // The excess is cut without an error.
    FakeVisa::QueueReply("0123456789abcdefgh");
    module->GetResponse(buffer);
    EXPECT_STREQ(buffer, "0123456789abcd");
}

TEST_F(CAcqModuleTest, ResetDrivesTheAnalogOutputsOfTheM2xxOnly) {
    // Commands ending in *OPC? wait for a reply. Without these answers the reads would time out
    // until the retries ran out and end the program.
    for (int k = 1; k <= 4; ++k)
        FakeVisa::SetAnswer("PROBE:MAP 255," + std::to_string(k) + ";*OPC?", "1");
    auto m2xx = MakeModule(InstOstraM2xx);
    // Marks where construction's commands end, so that the comparison below covers ResetModule's
    // alone.
    size_t before = FakeVisa::Written().size();
    m2xx->ResetModule();
    std::vector<std::string> sent(FakeVisa::Written().begin() + static_cast<long>(before),
                                  FakeVisa::Written().end());
    EXPECT_EQ(sent, (std::vector<std::string>{"*RST", "PROBE:MAP 255,1;*OPC?", "PROBE:MAP 255,2;*OPC?",
                                              "PROBE:MAP 255,3;*OPC?", "PROBE:MAP 255,4;*OPC?"}));
    m2xx.reset();
    auto tarn = MakeModule(InstTarn);
    tarn->ResetModule();
    // *RST being the last command written shows that no PROBE:MAP followed it for this type.
    EXPECT_EQ(FakeVisa::Written().back(), "*RST");
    FakeVisa::SetAnswer("SYST:CONF:AOUT \"OFF\",2,0;*OPC?", "1");
    tarn->SetFeed(2, "OFF", FALSE);
    EXPECT_EQ(FakeVisa::Written().back(), "SYST:CONF:AOUT \"OFF\",2,0;*OPC?");
}

TEST_F(CAcqModuleTest, DestructionClosesEverySession) {
    // Sessions are compared with a starting count, not with zero, so the test holds even if some
    // were open before.
    int before = FakeVisa::OpenSessions();
    auto module = MakeModule();
    module->CreateFDC(1, 2, 500);
    module->CreateFDC(1, 2, 500);  // a second call does nothing
    module->CreateSFDC(3, 1, 600);
    // One session for the device, one for the FDC channel and one for the SFDC channel; the
    // repeated CreateFDC opened none.
    EXPECT_EQ(FakeVisa::OpenSessions(), before + 3);
    // The fake keeps one value per attribute across all sessions, so the checks from here on see
    // the last call, CreateSFDC, with channel 3 and time-out 600.
    EXPECT_EQ(FakeVisa::AttributeSet(VI_ATTR_IO_PROT), VI_PROT_FDC);
    EXPECT_EQ(FakeVisa::AttributeSet(VI_ATTR_FDC_CHNL), 3);
    EXPECT_EQ(FakeVisa::AttributeSet(VI_ATTR_TMO_VALUE), 600);
    module.reset();
    EXPECT_EQ(FakeVisa::OpenSessions(), before);
}

TEST_F(CAcqModuleTest, ChannelMapByWidth) {
    // Scripted before MakeModule because the constructor already asks for the width.
    FakeVisa::SetAnswer("SYST:CONF:WIDT?", "68");
    auto narrow = MakeModule();
    // Both widths tested work out at 34 channels to a probe: 68 / 34 = 2 here and 136 / 34 = 4
    // below. Channel 33 is thus the last one on its probe.
    EXPECT_EQ(narrow->NumProbes(), 2);
    EXPECT_EQ(narrow->ProbeName(0).str(), "A2/A3/C2/C3");
    EXPECT_EQ(narrow->ProbeCQName(0, 0).str(), "CK3");
    EXPECT_EQ(narrow->ProbeCQName(0, 1).str(), "CK0");
    EXPECT_EQ(narrow->GetUIChannelName(1, 10).str(), "D1(2)");
    EXPECT_EQ(narrow->GetHWChannelName(1, 10).str(), "D1[2]");
    EXPECT_EQ(narrow->GetUIChannelName(1, 33).str(), "CK2");
    narrow.reset();

    FakeVisa::SetAnswer("SYST:CONF:WIDT?", "136");
    auto wide = MakeModule(InstOstraB5x);
    EXPECT_EQ(wide->NumProbes(), 4);
    EXPECT_EQ(wide->ProbeName(0).str(), "C0/C1 and C2/C3");
    EXPECT_EQ(wide->ProbeCQName(0, 1).str(), "QL1");
    EXPECT_EQ(wide->ModuleMask(), 0xFFFFFFu);
    // 0x0C sets bits 2 and 3, which together stand for one name. The next check uses bit 24, the
    // first one beyond the 24-bit module mask, and gets an empty name.
    EXPECT_EQ(wide->SectionCQMaskToName(0x0C).str(), "CK2");
    EXPECT_EQ(wide->SectionCQMaskToName(0x1000000).str(), "");
    wide.reset();

    // A width of 0 is asked again on every call.
    FakeVisa::SetAnswer("SYST:CONF:WIDT?", "0");
    auto none = MakeModule();
    size_t before = FakeVisa::Written().size();
    EXPECT_EQ(none->NumProbes(), 0);
    EXPECT_EQ(none->NumProbes(), 0);
    EXPECT_EQ(FakeVisa::Written().size() - before, 2u);
}

// The match is on one upper-case letter, so the rest of the reply doesn't matter and a lower-case
// b counts as no connector.
TEST_F(CAcqModuleTest, WeldConnectorsByFirstCharacter) {
    auto module = MakeModule();
    struct {
        const char* reply;
        int left;
        int right;
    } cases[] = {{"BOTH", 1, 1}, {"M", 0, 1}, {"LEFT?", 0, 1}, {"S", 1, 0},
                 {"R", 1, 0},    {"", 0, 0},  {"NONE", 0, 0},  {"b", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        FakeVisa::SetAnswer("SYST:CONF:WELD:RES?", c.reply);
        // Starting from -1 proves that both outputs are written, even when the reply is empty.
        int left = -1;
        int right = -1;
        module->GetLeftRightWeldConnectors(left, right);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

// The reply must be in quotes with nothing after the closing one, so a trailing carriage return
// fails it. Several spaces between the two words count as one separator.
TEST_F(CAcqModuleTest, TarnWeldTestNeedsTwoWordsEndingInPassQuote) {
    auto module = MakeModule(InstTarn);
    struct {
        const char* reply;
        BOOL pass;
    } cases[] = {{"\"1201 PASS\"", TRUE},   {"\"1201  PASS\"", TRUE},   {"\"1201 FAIL\"", FALSE},
                 {"1201 PASS", FALSE},      {"\"1201 PASS\" x", FALSE}, {"PASS\"", FALSE},
                 {"\"1201 PASS\"\r", FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        FakeVisa::SetAnswer("TEST:RES:NUMB? 1201", c.reply);
        EXPECT_EQ(module->TestTarnWeldSuccess(1), c.pass);
    }
}

// Builds a block status reply in which field i holds i * 10 unless overridden, so a value seen in
// a later command tells which field it came from: 190 is field 19.
std::string BlockStatus(const std::vector<std::pair<int, std::string>>& fields, int count = 29) {
    std::string reply;
    for (int i = 0; i < count; ++i) {
        std::string field = std::to_string(i * 10);
        for (const auto& [index, text] : fields) {
            if (index == i)
                field = text;
        }
        reply += (i ? "," : "") + field;
    }
    return reply;
}

TEST_F(CAcqModuleTest, StopAcqForwardsTheMastersBlockFieldsAsNumbers) {
    auto master = MakeModule();
    auto slave = MakeModule();
    CMergeModuleList group({master.get(), slave.get()});
    // The CLE command carries fields 6 to 9, 18 and 19. Overrides check that they are parsed and
    // printed again: #H1F becomes 31 and " -5" loses its space, while field 18 is printed unsigned
    // and stays 4294967295 instead of turning into -1.
    FakeVisa::SetAnswer("STAT:FIN:BLOC?", BlockStatus({{6, "#H1F"}, {7, " -5"}, {18, "4294967295"}}));
    master->MergeDeskewStopAcq(group);
    EXPECT_EQ(FakeVisa::Written().back(), "CLE 31,-5,80,90,4294967295,190");

    // Since fields are parsed as numbers, text holding a second command ends the program instead
    // of being copied into CLE.
    FakeVisa::SetAnswer("STAT:FIN:BLOC?", BlockStatus({{9, "1;*RST"}}));
    EXPECT_EXIT(master->MergeDeskewStopAcq(group), ExitedWithCode(1),
                "CAcqModule::NumberStringToLong: invalid string: \"1;\\*RST\"");
    // One field short of the 29 expected. The count is checked even though the fields CLE needs
    // are all there.
    FakeVisa::SetAnswer("STAT:FIN:BLOC?", BlockStatus({}, 28));
    EXPECT_EXIT(master->MergeDeskewStopAcq(group), ExitedWithCode(1),
                "CAcqModule::GetAcqPacket: wrong number of response sub-strings\\.");
}

TEST_F(CAcqModuleTest, MergedDeskewCommands) {
    auto module = MakeModule(InstTarn);
    // The fake matches the whole command text, spaces and quotes included. Any change in
    // formatting leaves the query unanswered, and the read then fails.
    FakeVisa::SetAnswer("CAL:WELD:EXT:ALIG? 0, -12, \"C3,CK3\"", "0");
    EXPECT_EQ(module->MergeDeskewDelay(0, -12, "C3,CK3"), 0);
    // A null name drops the third argument together with its comma.
    FakeVisa::SetAnswer("CAL:WELD:EXT:ALIG? 1, 0", "-3");
    EXPECT_EQ(module->MergeDeskewDelay(1, 0, nullptr), -3);
    // MergeDeskewSave has three forms: an array with its length writes the FACT list, three
    // numbers write the CUST record, and no arguments reads CUST back as a quoted flag.
    DWORD delays[] = {0, 12, 7, 0, 0};
    module->MergeDeskewSave(TRUE, delays, 5);
    EXPECT_EQ(FakeVisa::Written().back(), "CAL:WELD:EXT:ALIG:FACT 0,12,7,0,0");
    module->MergeDeskewSave(2, 14, 1700000000);
    EXPECT_EQ(FakeVisa::Written().back(), "CAL:WELD:EXT:ALIG:CUST 2, 14, 1700000000");
    FakeVisa::SetAnswer("CAL:WELD:EXT:ALIG:CUST?", "\"1\"");
    EXPECT_TRUE(module->MergeDeskewSave());
    FakeVisa::SetAnswer("CAL:WELD:EXT:ALIG:CUST?", "\"0\"");
    EXPECT_FALSE(module->MergeDeskewSave());
    module->EnableWeldMode(2, 3);
    EXPECT_EQ(FakeVisa::Written().back(), "SYST:CONF:WELD:MOD 2,3");
    module->DisableWeldMode();
    EXPECT_EQ(FakeVisa::Written().back(), "SYST:CONF:WELD:MOD 0,0");
    FakeVisa::SetAnswer("CAL:WELD:STEP? 8,RIGHT,PCG", "11");
    EXPECT_EQ(module->DoWeldCalStep(8, WeldCalRight, "PCG"), 11);
    module->SendWeldSCPVValue(-4, WeldCalLeft, "BIN");
    EXPECT_EQ(FakeVisa::Written().back(), "CAL:WELD:SCPV -4,LEFT,BIN");
    const WeldCalGroupRoles* groups = nullptr;
    EXPECT_EQ(module->WeldCalGroups(nullptr), 0);
    // ASSERT rather than EXPECT, because the lines below index the table and must not run if the
    // pointer was not filled in.
    ASSERT_EQ(module->WeldCalGroups(&groups), 6);
    EXPECT_STREQ(groups[2].groupName, "PCG");
    EXPECT_EQ(groups[2].roleA, 1);
}

}  // namespace
