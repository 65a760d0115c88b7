// Our VISA layer against the bench's frame server over loopback TCP.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Clock.h"
#include "platform/visa/Visa.h"
#include "platform/visa/VisaConfig.h"
#include "platform/visa/VisaLibrary.h"
#include "tests/support/ScopedBench.h"

namespace {

// Runs the VISA entry points against a simulated frame server configured by text, and checks
// statuses, data and timing as a calling program would see them. Each test starts its own bench
// from this common inventory, often with fault sections appended, then opens sessions through the
// fixture's resource manager. Messages pass through the write and read helpers, and the bench's
// transcript shows what the server saw. At the end of each fixture test the library must hold no
// open object, so a leaked handle fails the test that caused it.
constexpr const char* kFrames = R"(
[frame.0]
[frame.1]
[module.0]
slot = 3
model_code = 0x5A1
identity = Vantrel,OstraM230,B030117,FVER:5.6.14
[module.1]
slot = 5
model_code = 0x5AA
[module.2]
slot = 9
manf_id = 0x0FFF
model_code = 0x0100
[module.3]
frame = 1
slot = 2
model_code = 0x582
[module.4]
slot = 7
openable = no
[resource.0]
slot = 11
)";

// The identity set for slot 3, plus the line feed that ends a reply.
const std::string kIdentity = "Vantrel,OstraM230,B030117,FVER:5.6.14\n";

// There is no SetUp: each test calls Start() itself, because the configuration has to be known
// before the bench comes up.
class VisaBench : public ::testing::Test {
protected:
    // The extra text goes after kFrames, so it can add whole sections such as [visa] or [fault.0]
    // but the inventory stays the same for all tests.
    void Start(const std::string& extra = {}) {
        plat::SelectVisaFrameServer("");
        m_bench = std::make_unique<testsupport::ScopedBench>(std::string(kFrames) + extra);
        ASSERT_TRUE(m_bench->Started());
        ASSERT_EQ(viOpenDefaultRM(&m_rm), VI_SUCCESS);
    }

    // Closing the resource manager also closes its sessions and find lists, which is why tests may
    // leave theirs open. It is done while the bench still runs, and the count is taken last.
    void TearDown() override {
        // Null when a test has closed the manager itself, or when Start() failed before opening
        // it.
        if (m_rm != VI_NULL) {
            EXPECT_EQ(viClose(m_rm), VI_SUCCESS);
        }
        m_bench.reset();
        EXPECT_EQ(plat::VisaLibrary::Instance().OpenObjectCount(), 0u);
    }

    // Records a failure but goes on, since an ASSERT cannot be used in a function that returns a
    // value.
    ViSession OpenOrFail(const char* name) {
        ViSession session = VI_NULL;
        EXPECT_EQ(viOpen(m_rm, name, VI_NULL, VI_NULL, &session), VI_SUCCESS) << name;
        return session;
    }

    // Demands that the whole text is taken in one call. A test that expects a short or failed
    // write has to call viWrite directly.
    static void WriteText(ViSession session, const std::string& text) {
        ViUInt32 written = 0;
        ASSERT_EQ(viWrite(session, reinterpret_cast<ViConstBuf>(text.data()),
                          static_cast<ViUInt32>(text.size()), &written),
                  VI_SUCCESS);
        ASSERT_EQ(written, text.size());
    }

    // Keeps exactly the bytes counted, so line feeds and nulls inside a reply survive. With a
    // count of zero the text becomes empty, whatever it held before. A small size forces a reply
    // to be split over several reads.
    static ViStatus ReadText(ViSession session, std::string& text, ViUInt32 size = 1024) {
        std::vector<char> buffer(size);
        ViUInt32 count = 0;
        ViStatus status = viRead(session, reinterpret_cast<ViPBuf>(buffer.data()), size, &count);
        text.assign(buffer.data(), count);
        return status;
    }

    // Collects the names in the order they are given. The first arrives with viFindRsrc itself, so
    // a count of 5 means four calls of viFindNext. On a failed search it returns no names and
    // leaves the status to the caller.
    std::vector<std::string> FindAll(const char* expression, ViStatus& status) {
        std::vector<std::string> names;
        ViFindList list = VI_NULL;
        ViUInt32 count = 0;
        char desc[VI_FIND_BUFLEN];
        status = viFindRsrc(m_rm, expression, &list, &count, desc);
        if (status < VI_SUCCESS)
            return names;
        names.push_back(desc);
        for (ViUInt32 i = 1; i < count; ++i) {
            EXPECT_EQ(viFindNext(list, desc), VI_SUCCESS);
            names.push_back(desc);
        }
        // One call past the last name must fail, which shows that count was not too small.
        EXPECT_EQ(viFindNext(list, desc), VI_ERROR_RSRC_NFOUND);
        EXPECT_EQ(viClose(list), VI_SUCCESS);
        return names;
    }

    // Held by pointer so that Start() can build it late and TearDown() can destroy it before the
    // last check.
    std::unique_ptr<testsupport::ScopedBench> m_bench;
    ViSession m_rm = VI_NULL;
};

TEST_F(VisaBench, FindsResourcesByPattern) {
    Start();
    struct Case {
        const char* expression;
        ViStatus status;
        std::vector<std::string> names;
    };
    // An expression must match the whole name, in either letter case: "VXI0::3" alone finds
    // nothing. "[^3579]?*" drops slots 3, 5, 7 and 9 by their first digit and leaves 11; "[3-5]"
    // gives 3 and 5, as slot 4 is empty. Slot 7 is listed although it cannot be opened, and it
    // comes after 9 because the order is that of the configuration. A pattern that is malformed or
    // has an attribute condition is VI_ERROR_INV_EXPR, not an empty result.
    const Case cases[] = {
        {"VXI0::?*::INSTR",
         VI_SUCCESS,
         {"VXI0::3::INSTR", "VXI0::5::INSTR", "VXI0::9::INSTR", "VXI0::7::INSTR", "VXI0::11::INSTR"}},
        {"VXI1::?*::INSTR", VI_SUCCESS, {"VXI1::2::INSTR"}},
        {"vxi0::[35]::instr", VI_SUCCESS, {"VXI0::3::INSTR", "VXI0::5::INSTR"}},
        {"VXI0::[^3579]?*::INSTR", VI_SUCCESS, {"VXI0::11::INSTR"}},
        {"VXI0::1+::INSTR", VI_SUCCESS, {"VXI0::11::INSTR"}},
        {"VXI(0::3|1::2)::INSTR", VI_SUCCESS, {"VXI0::3::INSTR", "VXI1::2::INSTR"}},
        {"VXI0::[3-5]::INSTR", VI_SUCCESS, {"VXI0::3::INSTR", "VXI0::5::INSTR"}},
        {"VXI0::3::INSTR", VI_SUCCESS, {"VXI0::3::INSTR"}},
        {"VXI0::3", VI_ERROR_RSRC_NFOUND, {}},
        {"VXI2::?*::INSTR", VI_ERROR_RSRC_NFOUND, {}},
        {"GPIB?*INSTR", VI_ERROR_RSRC_NFOUND, {}},
        {"VXI?*INSTR{VI_ATTR_MANF_ID==0xE5C}", VI_ERROR_INV_EXPR, {}},
        {"VXI0::[3", VI_ERROR_INV_EXPR, {}},
        {"*VXI", VI_ERROR_INV_EXPR, {}},
        {"", VI_ERROR_INV_EXPR, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        ViStatus status = VI_SUCCESS;
        EXPECT_EQ(FindAll(c.expression, status), c.names);
        EXPECT_EQ(status, c.status);
    }
    // Without a list handle the count and first name still come back.
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN];
    EXPECT_EQ(viFindRsrc(m_rm, "VXI?*", VI_NULL, &count, desc), VI_SUCCESS);
    // Five resources in frame 0 and one in frame 1.
    EXPECT_EQ(count, 6u);
    EXPECT_STREQ(desc, "VXI0::3::INSTR");
}

TEST_F(VisaBench, ReportsInventoryAndStoredAttributes) {
    Start();
    ViSession session = OpenOrFail("VXI1::2::INSTR");
    ViInt16 slot = 0;
    // Each variable starts at a value other than the expected one, so a getter that writes nothing
    // is caught.
    ViUInt16 frame = 99, manf = 0, model = 0;
    EXPECT_EQ(viGetAttribute(session, VI_ATTR_SLOT, &slot), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(session, VI_ATTR_INTF_NUM, &frame), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(session, VI_ATTR_MANF_ID, &manf), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(session, VI_ATTR_MODEL_CODE, &model), VI_SUCCESS);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(frame, 1);
    // This module sets no manf_id, so the value is the bench's default.
    EXPECT_EQ(manf, 0xE5C);
    EXPECT_EQ(model, 0x582);

    struct Setting {
        ViAttr attribute;
        ViAttrState value;
        ViStatus status;
    };
    // The rows run in order on one session. The refused mode 7 and protocol 9 come after accepted
    // values, and the reads below show that a refusal leaves the stored value alone. A bad value,
    // a read-only attribute and an unknown attribute each have their own status.
    const Setting settings[] = {
        {VI_ATTR_TMO_VALUE, 100000, VI_SUCCESS},
        {VI_ATTR_FDC_CHNL, 3, VI_SUCCESS},
        {VI_ATTR_FDC_MODE, VI_FDC_STREAM, VI_SUCCESS},
        {VI_ATTR_IO_PROT, VI_PROT_FDC, VI_SUCCESS},
        {VI_ATTR_FDC_MODE, 7, VI_ERROR_NSUP_ATTR_STATE},
        {VI_ATTR_IO_PROT, 9, VI_ERROR_NSUP_ATTR_STATE},
        {VI_ATTR_SLOT, 4, VI_ERROR_ATTR_READONLY},
        {VI_ATTR_MODEL_CODE, 4, VI_ERROR_ATTR_READONLY},
        {0x3FFF0FFF, 1, VI_ERROR_NSUP_ATTR},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.attribute);
        EXPECT_EQ(viSetAttribute(session, s.attribute, s.value), s.status);
    }
    // viGetAttribute writes through an untyped pointer, so each variable must have the width of
    // its attribute: 32 bits for the time-out, 16 for the other three.
    ViUInt32 timeout = 0;
    ViUInt16 channel = 0, mode = 0, protocol = 0;
    EXPECT_EQ(viGetAttribute(session, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(session, VI_ATTR_FDC_CHNL, &channel), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(session, VI_ATTR_FDC_MODE, &mode), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(session, VI_ATTR_IO_PROT, &protocol), VI_SUCCESS);
    EXPECT_EQ(timeout, 100000u);
    EXPECT_EQ(channel, 3);
    EXPECT_EQ(mode, VI_FDC_STREAM);
    EXPECT_EQ(protocol, VI_PROT_FDC);

    ViUInt32 version = 0;
    EXPECT_EQ(viGetAttribute(m_rm, VI_ATTR_RSRC_IMPL_VERSION, &version), VI_SUCCESS);
    EXPECT_EQ(version, plat::kVisaDefaultImplVersion);
    // A slot belongs to an instrument session; the resource manager has none.
    EXPECT_EQ(viGetAttribute(m_rm, VI_ATTR_SLOT, &slot), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(viClose(session), VI_SUCCESS);
    // A closed handle is refused as an object, before the attribute matters.
    EXPECT_EQ(viGetAttribute(session, VI_ATTR_SLOT, &slot), VI_ERROR_INV_OBJECT);
}

// Opens a second manager beside the fixture's and closes it here, because TearDown() closes only
// m_rm.
TEST_F(VisaBench, ImplementationVersionComesFromConfiguration) {
    Start("[visa]\nimpl_version = 0x00300001\n");
    ViSession rm = VI_NULL;
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ViUInt32 version = 0;
    EXPECT_EQ(viGetAttribute(rm, VI_ATTR_RSRC_IMPL_VERSION, &version), VI_SUCCESS);
    EXPECT_EQ(version, 0x00300001u);
    EXPECT_EQ(viClose(rm), VI_SUCCESS);
}

TEST_F(VisaBench, OpenFailuresGiveTheirStatus) {
    Start();
    struct Case {
        const char* name;
        ViStatus status;
    };
    // Slot 4 is empty and so not found, while slot 7 exists but is set to openable = no and
    // reports busy. A bad slot or another interface type is an invalid name, even where the name
    // is well formed for that interface.
    const Case cases[] = {
        {"VXI0::4::INSTR", VI_ERROR_RSRC_NFOUND},
        {"VXI0::7::INSTR", VI_ERROR_RSRC_BUSY},
        {"VXI0::x::INSTR", VI_ERROR_INV_RSRC_NAME},
        {"GPIB0::1::INSTR", VI_ERROR_INV_RSRC_NAME},
        {"TCPIP0::127.0.0.1::0::SOCKET", VI_ERROR_INV_RSRC_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value that is not null, to show that a failed open clears the handle.
        ViSession session = 77;
        EXPECT_EQ(viOpen(m_rm, c.name, VI_NULL, VI_NULL, &session), c.status);
        EXPECT_EQ(session, static_cast<ViSession>(VI_NULL));
    }
    ViSession session = VI_NULL;
    // The test was never given this handle, so the open fails on the manager although the name is
    // good.
    EXPECT_EQ(viOpen(12345, "VXI0::3::INSTR", VI_NULL, VI_NULL, &session), VI_ERROR_INV_OBJECT);
    // Short and long spellings of one resource reach the same module.
    ViSession shortName = OpenOrFail("vxi0::3");
    ViInt16 slot = 0;
    EXPECT_EQ(viGetAttribute(shortName, VI_ATTR_SLOT, &slot), VI_SUCCESS);
    EXPECT_EQ(slot, 3);
}

TEST_F(VisaBench, WritesAndReadsOneMessagePerCall) {
    Start();
    ViSession session = OpenOrFail("VXI0::3::INSTR");
    // A command without a question mark leaves no reply; otherwise the read below would get that
    // one first.
    WriteText(session, "*CLS");
    WriteText(session, "*IDN?");
    std::string reply;
    EXPECT_EQ(ReadText(session, reply), VI_SUCCESS);
    EXPECT_EQ(reply, kIdentity);
    // Two replies waiting are read one per call.
    WriteText(session, "*IDN?");
    WriteText(session, "SYST:CONF:WIDT?");
    // Both replies are already due, yet the read stops at the end of the first and leaves the
    // second whole.
    EXPECT_EQ(ReadText(session, reply), VI_SUCCESS);
    EXPECT_EQ(reply, kIdentity);
    EXPECT_EQ(ReadText(session, reply), VI_SUCCESS);
    EXPECT_EQ(reply, "136\n");
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(VisaBench, MessagesAreFramedByLengthWhateverTheirContent) {
    Start();
    ViSession echo = OpenOrFail("VXI0::11::INSTR");
    // A block with line feeds inside, a text that starts like a block header (no 123 bytes
    // follow it) and an unbalanced quote each come back whole, at once.
    const std::string block = std::string("DATA #212ab\ncd\n\nefgh", 21);
    // All four are sent before any is read, so one wrong boundary would shift every later reply.
    // The length 21 given for the block takes in the literal's closing null: it is the last of the
    // 12 bytes that "#212" announces, so a null inside a message is covered too.
    for (const std::string& message :
         {block, std::string("#3123"), std::string("\"open"), std::string("NEXT")})
        WriteText(echo, message);
    for (const std::string& message :
         {block, std::string("#3123"), std::string("\"open"), std::string("NEXT")}) {
        std::string reply;
        EXPECT_EQ(ReadText(echo, reply), VI_SUCCESS);
        // The echo resource returns the message with one line feed added.
        EXPECT_EQ(reply, message + "\n");
    }
    // Without the end flag a write leaves its message open for the next one.
    ASSERT_EQ(viSetAttribute(echo, VI_ATTR_SEND_END_EN, VI_FALSE), VI_SUCCESS);
    WriteText(echo, "*ID");
    ASSERT_EQ(viSetAttribute(echo, VI_ATTR_SEND_END_EN, VI_TRUE), VI_SUCCESS);
    WriteText(echo, "N?");
    std::string reply;
    EXPECT_EQ(ReadText(echo, reply), VI_SUCCESS);
    // The two writes came back as one echo: "*ID" and "N?" were joined into a single message.
    EXPECT_EQ(reply, "*IDN?\n");
    std::vector<std::string> lines = m_bench->context().transcript().Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "VXI0::11::INSTR < #3123"), lines.end());
}

TEST_F(VisaBench, FaultsGiveTheStatusesOfAFailingModule) {
    // Fault 0 has no count and so meets every "*CLS" to slot 3. Faults 1 and 2 have count = 1 and
    // are used up by their first match, which lets a later "*IDN?" get its normal answer. Fault 2
    // names no status, fault 3 does.
    Start(R"(
[fault.0]
target = frame
kind = short_write
resource = VXI0::3::INSTR
match = *CLS
written = 2
[fault.1]
target = frame
kind = empty
match = *IDN?
count = 1
[fault.2]
target = frame
kind = status
match = SYST:CONF:WIDT?
count = 1
[fault.3]
target = frame
kind = status
match = *OPC?
status = 0x3FFF0005
)");
    ViSession session = OpenOrFail("VXI0::3::INSTR");
    ViUInt32 written = 0;
    // Called directly because WriteText() would fail on 2 of 4 bytes. A short write is still a
    // success, so a caller learns of it only from the count.
    EXPECT_EQ(viWrite(session, reinterpret_cast<ViConstBuf>("*CLS"), 4, &written), VI_SUCCESS);
    EXPECT_EQ(written, 2u);
    std::string reply = "junk";
    WriteText(session, "*IDN?");
    EXPECT_EQ(ReadText(session, reply), VI_SUCCESS);
    EXPECT_EQ(reply, "");
    WriteText(session, "SYST:CONF:WIDT?");
    // The status a fault gives when its section sets none.
    EXPECT_EQ(ReadText(session, reply), VI_ERROR_IO);
    WriteText(session, "*OPC?");
    // The status set in fault 3. It is a success code, although no data came with it.
    EXPECT_EQ(ReadText(session, reply), VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(reply, "");
    // The session goes on as before; every write of it is confirmed whole again.
    WriteText(session, "*IDN?");
    EXPECT_EQ(ReadText(session, reply), VI_SUCCESS);
    EXPECT_EQ(reply, kIdentity);
    // Another resource is untouched by the write fault.
    ViSession other = OpenOrFail("VXI0::5::INSTR");
    // WriteText() checks the full count, so this fails if the fault reaches beyond slot 3.
    WriteText(other, "*CLS");
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
    std::vector<std::string> lines = m_bench->context().transcript().Lines();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "VXI0::3::INSTR - fault fault.0: the module took 2 of 4 bytes"),
        lines.end());
}

TEST_F(VisaBench, FullBufferGivesMaxCountAndKeepsTheRest) {
    Start();
    ViSession session = OpenOrFail("VXI0::3::INSTR");
    WriteText(session, "*IDN?");
    std::string first, second;
    // The buffer of 10 fills before the message ends, so the status says that more is waiting. The
    // next read carries on at the eleventh byte.
    EXPECT_EQ(ReadText(session, first, 10), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(first, kIdentity.substr(0, 10));
    EXPECT_EQ(ReadText(session, second), VI_SUCCESS);
    EXPECT_EQ(first + second, kIdentity);

    // A block split over several full buffers, the last cut exactly at its end.
    ViSession echo = OpenOrFail("VXI0::11::INSTR");
    // The header and its 10 line feeds make 14 bytes, and the echo adds one more. Two reads of 7
    // take the block and a read of 1 takes the last line feed.
    std::string block = "#210\n\n\n\n\n\n\n\n\n\n";
    WriteText(echo, block);
    std::string whole, part;
    EXPECT_EQ(ReadText(echo, part, 7), VI_SUCCESS_MAX_CNT);
    whole += part;
    EXPECT_EQ(ReadText(echo, part, 7), VI_SUCCESS_MAX_CNT);
    whole += part;
    // The buffer is full here too, but the message ends with it, so the status is plain success
    // and not VI_SUCCESS_MAX_CNT.
    EXPECT_EQ(ReadText(echo, part, 1), VI_SUCCESS);
    whole += part;
    EXPECT_EQ(whole, block + "\n");
}

TEST_F(VisaBench, TimeOutLosesNothingThatArrivesLater) {
    // The reply comes after 1500 ms: far beyond the first time-out of 50 ms and well within the
    // second of 10000 ms.
    Start(R"(
[fault.0]
target = frame
kind = delay
resource = VXI0::3::INSTR
match = *IDN?
count = 1
delay_ms = 1500
)");
    ViSession session = OpenOrFail("VXI0::3::INSTR");
    ASSERT_EQ(viSetAttribute(session, VI_ATTR_TMO_VALUE, 50), VI_SUCCESS);
    WriteText(session, "*IDN?");
    std::string reply;
    EXPECT_EQ(ReadText(session, reply), VI_ERROR_TMO);
    EXPECT_EQ(reply, "");
    ASSERT_EQ(viSetAttribute(session, VI_ATTR_TMO_VALUE, 10000), VI_SUCCESS);
    // No new query is sent: this is the late reply to the first one. A session that dropped it
    // after the time-out would wait here in vain.
    EXPECT_EQ(ReadText(session, reply), VI_SUCCESS);
    EXPECT_EQ(reply, kIdentity);
    // The fault was for one reply only.
    WriteText(session, "*IDN?");
    EXPECT_EQ(ReadText(session, reply), VI_SUCCESS);
    EXPECT_EQ(reply, kIdentity);
}

TEST_F(VisaBench, SilentModuleTimesOut) {
    // With no match and no count, the fault silences slot 5 for the whole test.
    Start("[fault.0]\ntarget = frame\nkind = silent\nresource = VXI0::5::INSTR\n");
    ViSession session = OpenOrFail("VXI0::5::INSTR");
    ASSERT_EQ(viSetAttribute(session, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
    WriteText(session, "*IDN?");
    std::string reply;
    EXPECT_EQ(ReadText(session, reply), VI_ERROR_TMO);
    // A time-out does not break the session: a second read waits again and ends in the same
    // status.
    EXPECT_EQ(ReadText(session, reply), VI_ERROR_TMO);
}

// A time-out bounds a peer that does not answer: the bench's time scale, which shortens the
// program's waits, never shortens it.
TEST_F(VisaBench, TimeOutKeepsItsRealLengthOnAScaledBench) {
    Start(
        "[bench]\ntime_scale = 0.001\n[fault.0]\ntarget = frame\nkind = silent\nresource = VXI0::5::INSTR\n");
    // Without the scale in force the test would prove nothing. Applied to the read, it would
    // shrink 300 ms to 0.3 ms.
    ASSERT_EQ(plat::TimeScale(), 0.001);
    ViSession session = OpenOrFail("VXI0::5::INSTR");
    ASSERT_EQ(viSetAttribute(session, VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
    WriteText(session, "*IDN?");
    std::string reply;
    // Taken after the write, so that only the read is measured.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadText(session, reply), VI_ERROR_TMO);
    // Only a lower limit is checked, so a slow machine cannot fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(VisaBench, DroppedConnectionGivesErrorStatuses) {
    // after = 1 lets one reply through, and the connection drops at the second.
    Start("[fault.0]\ntarget = frame\nkind = drop\nresource = VXI0::3::INSTR\nafter = 1\n");
    ViSession session = OpenOrFail("VXI0::3::INSTR");
    ASSERT_EQ(viSetAttribute(session, VI_ATTR_TMO_VALUE, 5000), VI_SUCCESS);
    WriteText(session, "*IDN?");
    std::string reply;
    EXPECT_EQ(ReadText(session, reply), VI_SUCCESS);
    // This write still succeeds; the loss first shows in the read after it.
    WriteText(session, "*IDN?");
    EXPECT_EQ(ReadText(session, reply), VI_ERROR_CONN_LOST);
    EXPECT_EQ(reply, "");
    // The loss is lasting: later reads and writes on the session get the same status, with no
    // silent reconnect.
    EXPECT_EQ(ReadText(session, reply), VI_ERROR_CONN_LOST);
    ViUInt32 written = 0;
    EXPECT_EQ(viWrite(session, reinterpret_cast<ViConstBuf>("*CLS"), 4, &written), VI_ERROR_CONN_LOST);
    // The handle itself stays valid and still has to be closed.
    EXPECT_EQ(viClose(session), VI_SUCCESS);
}

TEST_F(VisaBench, RefusingFrameServerFailsOpenAndFind) {
    // Start() still succeeds, since opening the resource manager does not depend on the frame
    // server. The refusal shows only when a resource is opened or searched for.
    Start("[fault.0]\ntarget = frame\nkind = refuse\n");
    ViSession session = VI_NULL;
    EXPECT_EQ(viOpen(m_rm, "VXI0::3::INSTR", VI_NULL, VI_NULL, &session), VI_ERROR_RSRC_NFOUND);
    ViFindList list = VI_NULL;
    // Starts at 9 to show that a failed search sets the count to zero.
    ViUInt32 count = 9;
    char desc[VI_FIND_BUFLEN];
    EXPECT_EQ(viFindRsrc(m_rm, "VXI?*", &list, &count, desc), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(count, 0u);
}

TEST_F(VisaBench, CloseFromAnotherThreadEndsABlockedRead) {
    Start("[fault.0]\ntarget = frame\nkind = silent\nresource = VXI0::3::INSTR\n");
    ViSession session = OpenOrFail("VXI0::3::INSTR");
    // With no time limit and a silent module, the close is the one thing that can end the read.
    ASSERT_EQ(viSetAttribute(session, VI_ATTR_TMO_VALUE, VI_TMO_INFINITE), VI_SUCCESS);
    WriteText(session, "*IDN?");
    auto reading = std::async(std::launch::async, [session] {
        std::string reply;
        return ReadText(session, reply);
    });
    // Gives the other thread time to be inside viRead. A read begun after the close would meet a
    // dead handle and not the case meant here.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(viClose(session), VI_SUCCESS);
    // Bounds the wait, so a read that is not woken is reported as a failure here.
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The read was under way when the session went, so it reports a lost connection and not an
    // invalid object.
    EXPECT_EQ(reading.get(), VI_ERROR_CONN_LOST);
}

TEST_F(VisaBench, ClosingTheResourceManagerClosesItsSessions) {
    Start();
    ViSession session = OpenOrFail("VXI0::3::INSTR");
    ViFindList list = VI_NULL;
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN];
    ASSERT_EQ(viFindRsrc(m_rm, "VXI?*", &list, &count, desc), VI_SUCCESS);
    EXPECT_EQ(viClose(m_rm), VI_SUCCESS);
    // Keeps TearDown() from closing the same manager twice, which would not give VI_SUCCESS.
    m_rm = VI_NULL;
    // The session and the find list went with their manager, so both handles are now invalid.
    EXPECT_EQ(viClose(session), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viFindNext(list, desc), VI_ERROR_INV_OBJECT);
    // Closing a null handle is a warning, not an error, unlike closing one that is already closed.
    EXPECT_EQ(viClose(VI_NULL), VI_WARN_NULL_OBJECT);
}

// Needs no bench and no session: descriptions are given for a null handle too.
TEST(VisaStatusDesc, DescribesEveryStatusItReturns) {
    const ViStatus statuses[] = {
        VI_SUCCESS,
        VI_SUCCESS_MAX_CNT,
        VI_WARN_NULL_OBJECT,
        VI_ERROR_INV_OBJECT,
        VI_ERROR_INV_EXPR,
        VI_ERROR_RSRC_NFOUND,
        VI_ERROR_INV_RSRC_NAME,
        VI_ERROR_INV_ACC_MODE,
        VI_ERROR_TMO,
        VI_ERROR_NSUP_ATTR,
        VI_ERROR_NSUP_ATTR_STATE,
        VI_ERROR_ATTR_READONLY,
        VI_ERROR_INV_SETUP,
        VI_ERROR_IO,
        VI_ERROR_USER_BUF,
        VI_ERROR_RSRC_BUSY,
        VI_ERROR_INV_PARAMETER,
        VI_ERROR_CONN_LOST,
    };
    // viStatusDesc is not told the buffer's size, so the buffer must be large enough for any text.
    char desc[256];
    for (ViStatus status : statuses) {
        SCOPED_TRACE(status);
        EXPECT_EQ(viStatusDesc(VI_NULL, status, desc), VI_SUCCESS);
        // A known status is described by a text that begins with its symbolic name, which the
        // fallback text for unknown ones does not.
        EXPECT_TRUE(std::string(desc).starts_with("VI_")) << desc;
    }
    // An unknown status gives a warning but still fills the buffer, with the value in hex.
    EXPECT_EQ(viStatusDesc(VI_NULL, static_cast<ViStatus>(0xBFFF7777u), desc), VI_WARN_UNKNOWN_STATUS);
    EXPECT_STREQ(desc, "Unknown status 0xBFFF7777.");
}

}  // namespace
