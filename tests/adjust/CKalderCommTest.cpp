// The adjustment tool's fixture link against the bench's boards on pseudo-terminals: the search,
// the identification, the byte access through the boot monitor, the sequences of the dialogs,
// and answers that come late or not at all.
#include "adjust/CKalderComm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/os/MessageBoxHook.h"
#include "tests/adjust/AdjustTestBench.h"
#include "tests/support/Wait.h"

namespace {

using adjusttest::AdjustTestBench;

size_t Count(const std::string& text, char c) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

// Distinct values in every field, so a byte read from the wrong address shows.
KalderTest Sample(int index) {
    KalderTest t;
    t.dac0A = 0x100 + index;
    t.dac0B = 0x200 + 2 * index;
    t.dac1A = 0x300 + 3 * index;
    t.dac1B = 0xA00 + 4 * index;
    t.pulse = static_cast<uint8_t>(0x80 + index);
    t.shClock = static_cast<uint8_t>(0x10 + index);
    t.shData0 = static_cast<uint8_t>(0x40 + index);
    t.shData1 = static_cast<uint8_t>(0x60 + index);
    return t;
}

std::array<uint8_t, 12> EntryOf(const KalderTest& t) {
    auto lo = [](int32_t v) { return static_cast<uint8_t>(v & 0xFF); };
    auto hi = [](int32_t v) { return static_cast<uint8_t>((v >> 8) & 0x0F); };
    return {lo(t.dac0A), hi(t.dac0A), lo(t.dac0B), hi(t.dac0B), lo(t.dac1A), hi(t.dac1A),
            lo(t.dac1B), hi(t.dac1B), t.pulse,     t.shClock,   t.shData0,   t.shData1};
}

void ExpectRead(const KalderNvramTest& read, const KalderTest& expected) {
    EXPECT_EQ(read.dac0A, expected.dac0A);
    EXPECT_EQ(read.dac0B, expected.dac0B);
    EXPECT_EQ(read.dac1A, expected.dac1A);
    EXPECT_EQ(read.dac1B, expected.dac1B);
    EXPECT_EQ(read.pulse, expected.pulse);
    EXPECT_EQ(read.shClock, expected.shClock);
    EXPECT_EQ(read.shData0, expected.shData0);
    EXPECT_EQ(read.shData1, expected.shData1);
}

const CKalderComm::Progress kNoProgress = [] {};

// Each port gets up to ten CRs, as any prompt does; a board whose prompt comes late is found.
TEST(CKalderComm, SearchTriesThePortsInOrderWithTenCrsEachAndKeepsTheFirstBoard) {
    AdjustTestBench bench(40, 20);  // a pause the late prompt's line fits in
    bench.AddSilentPort(1);
    bench.AddSilentPort(2);
    sim::SimFixtureConfig late;
    late.faults.crsPerPrompt = 3;
    bench.AddBoard(3, late);
    bench.AddBoard(4);
    CKalderComm link;
    EXPECT_EQ(link.BoardType(), BoardOstraCal2);
    EXPECT_EQ(link.Name(), "OstraCal2");
    EXPECT_EQ(bench.ContactOrder(), (std::vector<int>{1, 2, 3}));
    for (int com : {1, 2}) {
        EXPECT_EQ(Count(bench.Received(com), '\r'), 10u) << "COM" << com;
        EXPECT_EQ(Count(bench.Received(com), '\x1B'), 1u) << "COM" << com;
    }
    EXPECT_TRUE(bench.TakeBoxes().empty());
}

// The search's prompt looks after each CR's pause alone, and takes a prompt up to the tenth CR.
TEST(CKalderComm, TheSearchsPromptTakesAPromptThatComesUpToTheTenthCr) {
    AdjustTestBench bench(40, 20);
    sim::SimFixtureBoard& board = bench.AddBoard(1);
    CKalderComm link;
    for (int crs : {3, 10, 11}) {
        SCOPED_TRACE(crs);
        sim::SimFixtureFaults late;
        late.crsPerPrompt = crs;
        board.SetFaults(late);
        bench.ClearLogs();
        EXPECT_EQ(link.GetPrompt(TRUE), crs <= 10 ? TRUE : FALSE);
        EXPECT_EQ(Count(bench.Received(1), '\r'), static_cast<size_t>(std::min(crs, 10)));
    }
    EXPECT_TRUE(bench.TakeBoxes().empty()) << "the search says nothing";
}

TEST(CKalderComm, IdentifiesTheModelFromTheLatchesAndTheVersionAndKeepsItsOwnThresholdOffset) {
    struct Case {
        int model;
        int version;
        int type;
        const char* name;
        int offset;
        bool supported;
    } cases[] = {
        {1, 0x00, BoardOstraCal1, "OstraCal1", 500, true},
        {2, 0x20, BoardOstraCal2, "OstraCal2", 500, true},
        {3, 0x40, Board188204000, "188-2040-00", 390, true},
        {2, 0x10, BoardOstraCal2, "OstraCal2", 500, false},
        // The first model's latches do not read back, whatever its version says.
        {1, 0x40, BoardOstraCal1, "OstraCal1", 500, false},
        // After the third model, the next board has its own offset again.
        {2, 0x30, BoardOstraCal2, "OstraCal2", 500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" version ") + std::to_string(c.version));
        AdjustTestBench bench;
        sim::SimFixtureConfig config;
        config.model = c.model;
        config.version = c.version;
        sim::SimFixtureBoard& board = bench.AddBoard(1, config);
        CKalderComm link;
        EXPECT_EQ(link.BoardType(), c.type);
        EXPECT_EQ(link.Name(), c.name);
        EXPECT_EQ(link.ThresholdOffset(), c.offset);
        EXPECT_EQ(board.Peek(CKalderComm::kControlRegister) & 0x10, 0x10) << "register read-back is on";
        BYTE version = 0;
        ASSERT_TRUE(link.ReadRegister(CKalderComm::kVersionRegister, version));
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(CKalderComm::IsSupportedVersion(link.BoardType(), version), c.supported);
        EXPECT_TRUE(bench.TakeBoxes().empty());
    }
}

TEST(CKalderComm, ReadsTheByteAfterTheParenthesisAndSendsItBack) {
    AdjustTestBench bench;
    sim::SimFixtureBoard& board = bench.AddBoard(1);
    CKalderComm link;
    board.Poke(0x6000, 0x3F);
    bench.ClearLogs();
    BYTE value = 0;
    ASSERT_TRUE(link.ReadRegister(0x6000, value));
    EXPECT_EQ(value, 0x3F);
    EXPECT_NE(bench.Received(1).find("N6000E3f"), std::string::npos) << bench.Received(1);
    EXPECT_EQ(board.Peek(0x6000), 0x3F);

    ASSERT_TRUE(link.WriteRegister(0x6001, 0x0A));
    EXPECT_EQ(board.Peek(0x6001), 0x0A);
    EXPECT_TRUE(bench.TakeBoxes().empty());
}

TEST(CKalderComm, APromptThatComesOnlyOnTheTenthCrIsAcceptedAndOneLaterIsNot) {
    AdjustTestBench bench(5, 150);
    sim::SimFixtureBoard& board = bench.AddBoard(1);
    CKalderComm link;
    sim::SimFixtureFaults late;
    late.crsPerPrompt = 10;
    board.SetFaults(late);
    EXPECT_TRUE(link.GetPrompt(FALSE));
    EXPECT_TRUE(bench.TakeBoxes().empty());

    // One prompt right after another: the second must come from the board, not be the first again.
    late.crsPerPrompt = 11;
    board.SetFaults(late);
    EXPECT_FALSE(link.GetPrompt(FALSE));
    EXPECT_EQ(bench.TakeBoxes(), (std::vector<std::string>{"Could not get prompt"}));
}

// Answers that come after the link's pause: each byte read is still the one at its own address.
TEST(CKalderComm, LateAnswersDoNotPassForTheNextOne) {
    AdjustTestBench bench;
    sim::SimFixtureBoard& board = bench.AddBoard(1);
    for (int t = 19; t <= 21; ++t)
        board.SetNvramEntry(t, EntryOf(Sample(t)));
    CKalderComm link;
    sim::SimFixtureFaults slow;
    slow.monitorDelayMs = 40;  // eight times the pause
    board.SetFaults(slow);

    KalderNvramTests read{};
    int steps = 0;
    ASSERT_TRUE(link.ReadTests(19, 21, read, [&] { ++steps; }));
    EXPECT_EQ(steps, 36);
    for (int t = 19; t <= 21; ++t) {
        SCOPED_TRACE(t);
        ExpectRead(read[static_cast<size_t>(t)], Sample(t));
    }
    KalderThresholds thresholds{};
    ASSERT_TRUE(link.ReadThresholds(thresholds));
    EXPECT_EQ(thresholds, (KalderThresholds{800, 850, 850, 850, 750}));
    EXPECT_TRUE(bench.TakeBoxes().empty());
}

// Going on after a failed byte would shift every later byte by one address.
TEST(CKalderComm, AByteThatCannotBeReadStopsTheReadAndKeepsWhatWasThere) {
    AdjustTestBench bench;
    sim::SimFixtureBoard& board = bench.AddBoard(1);
    CKalderComm link;
    sim::SimFixtureFaults bad;
    bad.badExamineAfter = 5;  // the Examine's answer and four bytes come, then one without its byte
    board.SetFaults(bad);
    KalderNvramTests read{};
    read[1].dac0A = 0x123;
    const KalderNvramTests before = read;
    bench.ClearLogs();
    EXPECT_FALSE(link.ReadTests(0, 2, read, kNoProgress));
    EXPECT_EQ(bench.TakeBoxes(), (std::vector<std::string>{"Could not find '('"}));
    EXPECT_EQ(read[1].dac0A, before[1].dac0A);
    EXPECT_EQ(read[1].dac0B, before[1].dac0B);
    // Five bytes were sent back (the last shown without its byte is not), nothing after them.
    const std::string received = bench.Received(1);
    const std::string afterExamine = received.substr(received.find('E') + 1);
    EXPECT_EQ(afterExamine.size(), 10u) << afterExamine;

    // No answer at all reads as such.
    board.SetFaults({});
    ASSERT_TRUE(link.GetPrompt(FALSE));
    link.SetAddress(0x2000);
    sim::SimFixtureFaults silent;
    silent.silent = true;
    board.SetFaults(silent);
    link.Examine();
    BYTE value = 0;
    EXPECT_FALSE(link.GetValue(value));
    EXPECT_EQ(bench.TakeBoxes(), (std::vector<std::string>{"No answer from OstraCal"}));
}

TEST(CKalderComm, BurnsTestsIntoTheirEntriesAndReadsThemBack) {
    AdjustTestBench bench(5, 100);  // a silent board costs ten answer times
    sim::SimFixtureBoard& board = bench.AddBoard(1);
    CKalderComm link;
    std::array<KalderTest, kKalderTestCount> tests{};
    for (int t = 0; t < kKalderTestCount; ++t)
        tests[static_cast<size_t>(t)] = Sample(t);
    const std::array<uint8_t, 12> untouched17 = board.NvramEntry(17);
    const std::array<uint8_t, 12> untouched21 = board.NvramEntry(21);
    int steps = 0;
    ASSERT_TRUE(link.BurnTests(tests.data(), 18, 20, [&] { ++steps; }));
    EXPECT_EQ(steps, 36);
    for (int t = 18; t <= 20; ++t)
        EXPECT_EQ(board.NvramEntry(t), EntryOf(tests[static_cast<size_t>(t)])) << t;
    EXPECT_EQ(board.NvramEntry(17), untouched17);
    EXPECT_EQ(board.NvramEntry(21), untouched21);

    KalderNvramTests read{};
    ASSERT_TRUE(link.ReadTests(18, 20, read, kNoProgress));
    for (int t = 18; t <= 20; ++t)
        ExpectRead(read[static_cast<size_t>(t)], tests[static_cast<size_t>(t)]);

    // A board that stops answering mid-burn ends the burn at once, and its message says how far
    // the burn got: the last byte the board took.
    std::snprintf(tests[22].name, sizeof tests[22].name, "PW 3");
    tests[22].dac0A = 0xFED;
    tests[23].dac0A = 0xCBA;
    sim::SimFixtureFaults badByte;
    badByte.badExamineAfter = 3;  // the Examine's answer and two bytes come, then one without its byte
    sim::SimFixtureFaults silent;
    silent.silent = true;
    struct Case {
        const sim::SimFixtureFaults& faults;
        std::string box;
    } cases[] = {
        {badByte,
         "Could not find '('\nThe burn stopped after DAC 0 A (high bits) of test \"PW 3\" (entry 22, NVRAM "
         "0x2059): the bytes it would write after that one were not written."},
        {silent, "Could not get prompt\nThe burn stopped before its first byte: nothing was written."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        board.SetFaults(c.faults);
        EXPECT_FALSE(link.BurnTests(tests.data(), 22, 23, kNoProgress));
        EXPECT_EQ(bench.TakeBoxes(), (std::vector<std::string>{c.box}));
        EXPECT_NE(board.NvramEntry(23)[0], 0xBA) << "the burn went on after the unanswered byte";
    }
    // Once the burn is over, a message is its own again.
    BYTE value = 0;
    EXPECT_FALSE(link.ReadRegister(0x2000, value));
    EXPECT_EQ(bench.TakeBoxes(), (std::vector<std::string>{"Could not get prompt"}));
}

TEST(CKalderComm, WritesATestsImageToTheLiveRegisters) {
    struct Case {
        int model;
        int version;
        bool readBackFirst;
    } cases[] = {{2, 0x20, false}, {2, 0x00, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        AdjustTestBench bench;
        sim::SimFixtureConfig config;
        config.model = c.model;
        config.version = c.version;
        sim::SimFixtureBoard& board = bench.AddBoard(1, config);
        CKalderComm link;
        KalderTest test = Sample(3);
        test.control = 0x58;  // latch DAC, output enable, DMM ground
        test.pbConfig = 0x123456;
        test.dmmMux = 0xC8;
        bench.ClearLogs();
        int steps = 0;
        ASSERT_TRUE(link.WriteTestRegisters(test, static_cast<BYTE>(c.version), [&] { ++steps; }));
        EXPECT_EQ(steps, 17);
        const sim::SimFixtureOutputs out = board.Outputs();
        EXPECT_EQ(out.dac, (std::array<uint16_t, 4>{0x103, 0x206, 0x309, 0xA0C}));
        EXPECT_EQ(out.control, 0x58);
        EXPECT_EQ(out.pbConfig, 0x123456u);
        EXPECT_EQ(out.dmmMux, 0xC8);
        EXPECT_EQ(out.pulse, test.pulse);
        EXPECT_EQ(out.shData1, test.shData1);
        EXPECT_EQ(bench.Received(1).find("N8000E10") < bench.Received(1).find("N6000"), c.readBackFirst);
    }
}

TEST(CKalderComm, AWriteThatResetsTheBoardNeedsNoAnswer) {
    AdjustTestBench bench;
    sim::SimFixtureBoard& board = bench.AddBoard(1);
    CKalderComm link;
    EXPECT_TRUE(link.WriteRegister(CKalderComm::kControlRegister, 0x11));
    // Nothing comes back to wait for: the board takes the byte a little later.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return board.Resets() == 1; }));
    EXPECT_TRUE(link.GetPrompt(FALSE));
    EXPECT_TRUE(bench.TakeBoxes().empty());
}

TEST(CKalderComm, ThresholdsAreCodesAboveTheBoardsOffset) {
    for (int model : {2, 3}) {
        SCOPED_TRACE(model);
        AdjustTestBench bench;
        sim::SimFixtureConfig config;
        config.model = model;
        sim::SimFixtureBoard& board = bench.AddBoard(1, config);
        CKalderComm link;
        const int offset = link.ThresholdOffset();
        bench.ClearLogs();
        ASSERT_TRUE(link.WriteThresholds({700, 710, 720, 730, 900}));
        EXPECT_EQ(board.Peek(0x2068), (700 - offset) / 10);
        EXPECT_EQ(board.Peek(0x2069), (710 - offset) / 10);
        EXPECT_EQ(board.Peek(0x206A), (720 - offset) / 10);
        EXPECT_EQ(board.Peek(0x206B), (730 - offset) / 10);
        EXPECT_EQ(board.Peek(0x2268), (900 - offset) / 10);
        if (model == 2) {
            EXPECT_NE(bench.Received(1).find("N2068E14"), std::string::npos) << bench.Received(1);
        }
        KalderThresholds read{};
        ASSERT_TRUE(link.ReadThresholds(read));
        EXPECT_EQ(read, (KalderThresholds{700, 710, 720, 730, 900}));
    }
}

TEST(CKalderComm, SetsTheBoardUpToMeasureEachThreshold) {
    AdjustTestBench bench;
    sim::SimFixtureBoard& board = bench.AddBoard(1);
    CKalderComm link;
    ASSERT_TRUE(link.SetUpThresholdMeasurement(ThresholdGp));
    EXPECT_EQ(board.Outputs().control, 0x98);
    EXPECT_EQ(board.Outputs().pulse, 0x80);
    EXPECT_EQ(board.Outputs().shData0, 0x80);
    ASSERT_TRUE(link.SetUpThresholdMeasurement(ThresholdDp));
    EXPECT_EQ(board.Outputs().control, 0x18);
    EXPECT_EQ(board.Outputs().dmmMux, 0x88);
    EXPECT_EQ(board.Outputs().shClock, 0x40);
    EXPECT_EQ(board.Outputs().shData0, 0x00);
}

TEST(CKalderCommDeathTest, WithoutABoardTheProgramEndsWithExitCodeMinusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            AdjustTestBench bench;
            bench.AddSilentPort(2);
            plat::SetMessageBoxHandler(nullptr);  // boxes to standard error, where the test reads
            CKalderComm link;
        },
        testing::ExitedWithCode(255), "Unable to connect to OSTRACAL, exiting...");
}

// A board that answers the search but not the first write of its identification.
TEST(CKalderCommDeathTest, ABoardThatCannotBeIdentifiedEndsTheProgramAfterTheStepsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            AdjustTestBench bench;
            sim::SimFixtureConfig config;
            config.faults.badExamineAfter = 2;  // the byte written to CONTROL is not acknowledged
            bench.AddBoard(1, config);
            plat::SetMessageBoxHandler(nullptr);
            CKalderComm link;
        },
        testing::ExitedWithCode(255),
        "Could not find '\\('.*Unable to enable register readback.*Unable to connect to OSTRACAL, "
        "exiting...");
}

}  // namespace
