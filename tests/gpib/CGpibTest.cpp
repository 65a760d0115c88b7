// CGpib against the bench's bus: discovery, replies of any length, failures that take a device
// off line, and the board after a search.
#include "gpib/CGpib.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "gpib/CDmm.h"
#include "platform/gpib/Gpib488.h"
#include "tests/gpib/GpibBench.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

// Searches the bench's bus for instruments by identity, then talks to devices through CGpib,
// checking error texts, the bytes each address received and the state of the board. Find keeps the
// address pair the search hands back, which can be passed straight to a CDmm. A search leaves the
// board off line when nothing else is open, and on line when a device is. After a failure a device
// stays off line, and its further calls return 0 without reaching the bus.
struct Found {
    int result;
    int primary;
    int secondary;
    CString error;
};

Found Find(const char* identity, int primary) {
    // The primary address goes in as the one to ask, or -1 for the whole bus, and comes out as the
    // one found; a failed search for a given address leaves it as it was.
    Found f{0, primary, -1, {}};
    f.result = CGpib::FindInstrument(identity, f.primary, f.secondary, f.error);
    return f;
}

// The wizard's order: the preferred address alone, then the whole bus.
Found FindLikeTheWizard(const char* identity, int preferred) {
    Found f = Find(identity, preferred);
    // The second search's result replaces the first entirely, so an instrument found elsewhere
    // comes back with an empty error.
    return f.result ? f : Find(identity, -1);
}

TEST(GpibDiscovery, FindsTheMultimeterAtItsAddressOrElsewhere) {
    // Secondary address 5 comes back in its GPIB coded form, 0x60 + 5 = 0x65, while 0 stands for
    // no secondary address. 30 is the highest primary address a device can have.
    struct Case {
        const char* scenario;
        int primary;
        int secondary;
    } cases[] = {
        {"[dmm]\naddress = 22\n", 22, 0},
        {"[dmm]\naddress = 7\n", 7, 0},
        {"[dmm]\naddress = 22\nsecondary = 5\n", 22, 0x65},
        {"[dmm]\naddress = 30\nmodel = 34410A\n", 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        GpibBench bench;
        ASSERT_TRUE(bench.Start(c.scenario));
        const char* identity = c.primary == 30 ? "34410A" : "34401A";
        const Found found = FindLikeTheWizard(identity, 22);
        EXPECT_EQ(found.result, 1) << found.error;
        EXPECT_EQ(found.primary, c.primary);
        EXPECT_EQ(found.secondary, c.secondary);
        EXPECT_TRUE(found.error.IsEmpty());
        CDmm dmm(found.primary, found.secondary);
        EXPECT_EQ(dmm.Connected(), 1) << dmm.GetErrorMessage();
    }
}

TEST(GpibDiscovery, GivenAddressIsTheOnlyOneAsked) {
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[dmm]\naddress = 7\n"));
    // The meter at 7 has the right identity, but without the second, bus-wide step it is not even
    // asked.
    const Found found = Find("34401A", 22);
    EXPECT_EQ(found.result, 0);
    EXPECT_EQ(found.primary, 22);
    EXPECT_EQ(found.error, "GPIB instrument \"34401A\" not found");
    EXPECT_TRUE(bench.Received(7).empty());
}

TEST(GpibDiscovery, ListenersOfAnotherIdentityAreAskedAndLeftAlone) {
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[dmm]\naddress = 22\n[scope]\naddress = 3\n"));
    const Found found = Find("34410A", -1);
    EXPECT_EQ(found.result, 0);
    EXPECT_EQ(found.error, "GPIB instrument \"34410A\" not found");
    // A full search asks each of the two listeners once, and a wrong identity does not stop it.
    EXPECT_EQ(CountOf(bench.Received(22), "*IDN?"), 1);
    EXPECT_EQ(CountOf(bench.Received(3), "*IDN?"), 1);
    EXPECT_FALSE(bench.Bus().BoardOnline());
}

struct ScopeCase {
    const char* identity;
    int address;
};

class GpibScopeDiscovery : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(GpibScopeDiscovery, FindsEachOscilloscopeCandidate) {
    const ScopeCase& c = GetParam();
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[dmm]\naddress = 22\n[scope]\naddress = " + std::to_string(c.address) +
                            "\nmodel = " + c.identity + "\n"));
    const Found found = FindLikeTheWizard(c.identity, 1);
    EXPECT_EQ(found.result, 1) << found.error;
    EXPECT_EQ(found.primary, c.address);
    EXPECT_EQ(found.secondary, 0);
}

std::vector<ScopeCase> ScopeCases() {
    const char* identities[] = {"ZEN 310", "ZEN 420", "ZEN 430", "ZEN 350C", "KAV50",
                                "MOR50",   "ZEN8",    "ZEN9",    "WUL9",     "ZEN8K/9K/KAV50K"};
    std::vector<ScopeCase> cases;
    for (const char* identity : identities) {
        // Address 1 is the preferred one and is met in the first step; 9 needs the search of the
        // whole bus. Ten identities at two addresses make 20 cases.
        cases.push_back({identity, 1});
        cases.push_back({identity, 9});
    }
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Candidates, GpibScopeDiscovery, ::testing::ValuesIn(ScopeCases()));

TEST(GpibDiscovery, BusWithoutBoardOrLibraryFailsAtTheFirstStep) {
    struct Case {
        const char* scenario;
        const char* error;
    } cases[] = {
        {"[dmm]\n[fault.1]\ntarget = gpib\nkind = no_library\n",
         "GPIB error - unable to open board. ibsta = 0x8000, iberr = 0 (EDVR), ibcntl = 126"},
        {"[dmm]\n[fault.1]\ntarget = gpib\nkind = no_board\n",
         "GPIB error - unable to open board. ibsta = 0x8100, iberr = 7 (ENEB), ibcntl = 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        GpibBench bench;
        ASSERT_TRUE(bench.Start(c.scenario));
        // The bus-wide step fails at the board too, so the error names the board and not a missing
        // instrument.
        const Found found = FindLikeTheWizard("34401A", 22);
        EXPECT_EQ(found.result, 0);
        EXPECT_EQ(found.error, c.error);
    }
}

TEST(GpibDiscovery, ListenerThatNeverAnswersIsPassedOver) {
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[gpib]\ntimeout_ms = 200\n[dmm]\naddress = 22\n"
                            "[fault.1]\ntarget = dmm\nkind = silent\n"));
    // The read time-out stays inside the search: the caller gets the plain "not found" text, not a
    // GPIB status.
    const Found found = FindLikeTheWizard("34401A", 22);
    EXPECT_EQ(found.result, 0);
    EXPECT_EQ(found.error, "GPIB instrument \"34401A\" not found");
}

TEST(GpibDevice, FailuresTakeTheDeviceOffLineWithTheirReason) {
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[gpib]\ntimeout_ms = 200\n[dmm]\naddress = 22\n"));
    {
        // Nothing listens at 5. Opening the device does not notice; the clear that follows in the
        // constructor does.
        CGpib nobody(5, 0, plat::T10s, 1, 0);
        EXPECT_EQ(nobody.Connected(), 0);
        EXPECT_EQ(nobody.GetErrorMessage(),
                  "Unable to clear device: ibsta = 0x8100, iberr = 2 (ENOL), ibcntl = 0");
    }
    {
        // 31 is beyond the highest primary address, so this fails at the open, before any clear.
        CGpib bad(31, 0, plat::T10s, 1, 0);
        EXPECT_EQ(bad.Connected(), 0);
        EXPECT_EQ(bad.GetErrorMessage(),
                  "Unable to open device: ibsta = 0x8100, iberr = 4 (EARG), ibcntl = 0");
    }
    {
        CGpib device(22, 0, plat::T10s, 1, 0);
        ASSERT_EQ(device.Connected(), 1);
        CString reply = "stale";
        // Nothing was asked: the read times out.
        EXPECT_EQ(device.Read(reply), 0);
        EXPECT_TRUE(reply.IsEmpty());
        // 0xc100 combines the status bits ERR (0x8000), TIMO (0x4000) and CMPL (0x0100).
        EXPECT_EQ(device.GetErrorMessage(),
                  "GPIB read failure: ibsta = 0xc100, iberr = 6 (EABO), ibcntl = 0");
        EXPECT_EQ(device.Connected(), 0);
        // Off line: nothing more reaches the bus.
        EXPECT_EQ(device.Write("*IDN?"), 0);
        EXPECT_EQ(device.Read(reply), 0);
        EXPECT_TRUE(bench.Received(22).empty());
    }
    {
        CGpib device(22, 0, plat::T10s, 1, 0);
        // A null command counts as a failure like a bus error and takes the device off line.
        EXPECT_EQ(device.Write(static_cast<const char*>(nullptr)), 0);
        EXPECT_EQ(device.GetErrorMessage().Left(22), "Corrupt GPIB command: ");
        EXPECT_EQ(device.Connected(), 0);
    }
}

TEST(GpibDevice, LongRepliesArriveWholeAndEndAtTheLastByte) {
    // Replies are fetched in pieces of at most 511 bytes. 511 and 1022 fill their last piece
    // exactly, so the reader must stop at the end of the message; waiting for a shorter piece
    // would cost another read and a time-out.
    for (int length : {20, 510, 511, 531, 1022, 1100}) {
        SCOPED_TRACE(length);
        GpibBench bench;
        // The identity reply ends in a line feed: the whole reply is `length` bytes.
        const std::string identity(static_cast<size_t>(length - 1), 'x');
        ASSERT_TRUE(
            bench.Start("[gpib]\ntimeout_ms = 2000\n[dmm]\naddress = 22\nidentity = " + identity + "\n"));
        CGpib device(22, 0, plat::T10s, 1, 0);
        ASSERT_EQ(device.Write("*IDN?"), 1);
        CString reply;
        ASSERT_EQ(device.Read(reply), 1) << device.GetErrorMessage();
        EXPECT_EQ(reply.GetLength(), length);
        EXPECT_EQ(reply, CString((identity + "\n").c_str()));
        // Rounds up the number of pieces: 511 bytes take 1, 531 and 1022 take 2, and 1100 take 3.
        EXPECT_EQ(bench.CountLines("GPIB0::22 >"), (length + 510) / 511);
        EXPECT_EQ(bench.CountLines("read time-out"), 0);
    }
}

TEST(GpibDevice, StatusTextNamesTheErrorCode) {
    // The text is built from the global status variables, so no bus is needed. Code 9 lies inside
    // the table of names but has none and shows as "?"; 25 and -1 lie outside it, so both ends
    // must be checked before the lookup.
    struct Case {
        int sta, err;
        long cntl;
        const char* text;
    } cases[] = {
        {0xc100, 6, 0, "ibsta = 0xc100, iberr = 6 (EABO), ibcntl = 0"},
        {0x8000, 20, 3, "ibsta = 0x8000, iberr = 20 (ETAB), ibcntl = 3"},
        {0x8000, 9, 0, "ibsta = 0x8000, iberr = 9 (?), ibcntl = 0"},
        {0x8000, 25, 0, "ibsta = 0x8000, iberr = 25 (out of range), ibcntl = 0"},
        {0x8000, -1, 0, "ibsta = 0x8000, iberr = -1 (out of range), ibcntl = 0"},
    };
    for (const Case& c : cases) {
        plat::ibsta = c.sta;
        plat::iberr = c.err;
        plat::ibcntl = c.cntl;
        CString text;
        CGpib::FormatStatusValues(text);
        EXPECT_EQ(text, c.text);
    }
}

TEST(GpibBoard, StaysOnLineAfterASearchWhileTheMultimeterIsOpen) {
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[dmm]\naddress = 22\nvolts = 1.25\n[scope]\naddress = 4\n"));
    Found dmmAt = FindLikeTheWizard("34401A", 22);
    ASSERT_EQ(dmmAt.result, 1);
    // Nothing else was open: the search took the board off line.
    EXPECT_FALSE(bench.Bus().BoardOnline());
    CDmm dmm(dmmAt.primary, dmmAt.secondary);
    ASSERT_EQ(dmm.Connected(), 1);

    const Found scopeAt = FindLikeTheWizard("ZEN 420", 1);
    ASSERT_EQ(scopeAt.result, 1) << scopeAt.error;
    EXPECT_EQ(scopeAt.primary, 4);
    // The open meter keeps the board on line, both after this successful search and after the
    // failed one below.
    EXPECT_TRUE(bench.Bus().BoardOnline());
    const Found none = Find("ZEN 310", -1);
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(bench.Bus().BoardOnline());

    int mv = 0;
    // The handle opened before the two searches must still work: 1.25 V reads as 1250 mV.
    EXPECT_EQ(dmm.GetDCmV(10000, 1, mv, 1), 1) << dmm.GetErrorMessage();
    EXPECT_EQ(mv, 1250);
}

TEST(GpibDevice, TranscriptLogHoldsCommandsRepliesAndTheCleanup) {
    GpibBench bench;
    ASSERT_TRUE(bench.Start("[dmm]\naddress = 22\nidentity = METER,34401A,1,2\n"));
    testsupport::TempDir dir;
    const std::string path = dir.File("gpib-log.txt");
    {
        CGpib device(22, 0, plat::T10s, 1, 0);
        device.LogOpen(path.c_str());
        // LogOpen alone records nothing; commands are logged from LogEnable(1) on.
        device.Write("not logged");
        device.LogEnable(1);
        EXPECT_EQ(device.LogEnable(), 1);
        CString reply;
        ASSERT_EQ(device.Write("*IDN?"), 1);
        ASSERT_EQ(device.Read(reply), 1);
    }
    // The reply keeps its own line feed and the log adds another, hence the empty line. The
    // cleanup line is written when the device is destroyed, so the file is read after the block.
    EXPECT_EQ(testsupport::ReadFile(path), "*IDN?\nMETER,34401A,1,2\n\nCleanup: \n");

    // A link planted at the transcript's name is not followed: its target keeps what it holds.
    const std::string victim = dir.File("victim.txt");
    testsupport::WriteFile(victim, "keep me");
    std::filesystem::create_symlink(victim, dir.File("planted-log.txt"));
    {
        CGpib device(22, 0, plat::T10s, 1, 0);
        device.LogOpen(dir.File("planted-log.txt").c_str());
        device.LogEnable(1);
        // Gives the enabled log a command to record, so an unchanged target means more than that
        // nothing was logged.
        ASSERT_EQ(device.Write("*IDN?"), 1);
    }
    EXPECT_EQ(testsupport::ReadFile(victim), "keep me");
}

}  // namespace
