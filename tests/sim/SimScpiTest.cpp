// The command syntax of the bench's modules: splitting messages, header patterns, channel lists.
#include "sim/module/SimScpi.h"

#include <gtest/gtest.h>

#include "sim/core/SimWorld.h"
#include "sim/module/SimChannelMap.h"

namespace {

using sim::SimCommand;

// Each command is flattened to its header, a bar and its arguments, so one comparison of vectors
// checks the number of commands, their order and both parts. A command without arguments ends in
// the bar.
std::vector<std::string> Headers(const std::vector<SimCommand>& commands) {
    std::vector<std::string> out;
    for (const SimCommand& c : commands)
        out.push_back(c.header + "|" + std::string(c.args));
    return out;
}

// A header after a semicolon takes the path of the one before it: CLOC after SYST:CONF:CHAN:CLOC
// becomes the full header again, even with *OPC? in between. A leading colon starts from the root,
// a semicolon inside quotes does not split, and only the header is put in upper case.
TEST(SimScpiTest, MessagesSplitIntoCommandsWithTheirPaths) {
    struct {
        std::string message;
        std::vector<std::string> commands;
    } cases[] = {
        {"STAR:MAST;*OPC?", {"STAR:MAST|", "*OPC?|"}},
        {"CSM:RES:CGCD;:CSM:CGCD0 FLCV0", {"CSM:RES:CGCD|", "CSM:CGCD0|FLCV0"}},
        {"SYST:CONF:CHAN:CLOC WB0,A,\"ALL\";CLOC FLCV1,B,\"D3[0:7]\";*OPC?;CLOC FLCV1,B,\"QL[2]\"",
         {"SYST:CONF:CHAN:CLOC|WB0,A,\"ALL\"", "SYST:CONF:CHAN:CLOC|FLCV1,B,\"D3[0:7]\"", "*OPC?|",
          "SYST:CONF:CHAN:CLOC|FLCV1,B,\"QL[2]\""}},
        {"tsm:stat0:cla \"ELSEIF !STER0 * !STER1 THEN SSMPL; MT\";  ",
         {"TSM:STAT0:CLA|\"ELSEIF !STER0 * !STER1 THEN SSMPL; MT\""}},
        {":SYST:CONF:WIDT?", {"SYST:CONF:WIDT?|"}},
        {"  ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Headers(sim::SplitCommands(c.message)), c.commands);
    }
}

TEST(SimScpiTest, BlockBytesNeverSplitOrTrim) {
    // A block whose bytes hold ';', '"' and blanks, ending in a line feed and a blank.
    std::string bytes = std::string("a;\"b \t", 6) + std::string("\n ", 2);
    // In #18 the 1 says that one digit of length follows, and the 8 counts the bytes: six and two.
    std::string message = "PROBE:ANAL #18" + bytes;
    std::vector<SimCommand> commands = sim::SplitCommands(message);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].header, "PROBE:ANAL");
    std::string error;
    std::optional<sim::SimBlock> block = sim::SimParseBlock(commands[0].args, error);
    ASSERT_TRUE(block) << error;
    EXPECT_EQ(block->bytes, bytes);

    // In turn: fewer bytes than announced, a length that is not a number, nothing after the mark,
    // no mark, and more bytes than announced (5 against 8).
    for (const char* bad : {"#18abc", "#2x5abcde", "#", "12", "#15abcdefgh"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(sim::SimParseBlock(bad, error));
    }
}

// Each # in a pattern needs at least one digit, and the numbers are collected from left to right.
// The whole header must match: neither a trailing digit nor a longer word passes.
TEST(SimScpiTest, HeaderPatternsTakeNumbers) {
    std::vector<long> numbers;
    EXPECT_TRUE(sim::MatchHeader("TSM:STAT#:STER#", "TSM:STAT14:STER0", &numbers));
    EXPECT_EQ(numbers, (std::vector<long>{14, 0}));
    EXPECT_FALSE(sim::MatchHeader("TSM:STAT#:STER#", "TSM:STAT:STER0"));
    EXPECT_FALSE(sim::MatchHeader("REC:WORD#:COMP", "REC:WORD1:COMP1"));
    EXPECT_TRUE(sim::MatchHeader("REC:WORD#:COMP#", "REC:WORD1:COMP1"));
    EXPECT_FALSE(sim::MatchHeader("CLE", "CLEAR"));
}

TEST(SimScpiTest, NumbersInTheirForms) {
    EXPECT_EQ(sim::SimParseNumber("#H000F4241"), 1000001u);
    EXPECT_EQ(sim::SimParseNumber(" #hff "), 255u);
    EXPECT_EQ(sim::SimParseNumber("#B101"), 5u);
    // A negative number wraps round to the unsigned 64-bit range instead of being refused.
    EXPECT_EQ(sim::SimParseNumber("-1"), UINT64_MAX);
    EXPECT_FALSE(sim::SimParseNumber("#HFG"));
    EXPECT_EQ(sim::SimParseFraction("-0.075"), -0.075);
    EXPECT_FALSE(sim::SimParseFraction("1,5"));
    EXPECT_EQ(sim::SimUnquote(" \"ALL\" "), "ALL");
    EXPECT_FALSE(sim::SimUnquote("ALL"));
}

std::vector<std::string> Names(const sim::SimChannelMap& map, const std::vector<sim::SimChannel>& channels) {
    std::vector<std::string> out;
    for (const sim::SimChannel& c : channels)
        out.push_back(map.HardwareName(c));
    return out;
}

TEST(SimScpiTest, ChannelListsByTheModulesNames) {
    sim::SimChannelMap wide(4);
    std::vector<sim::SimChannel> channels;
    // The result does not keep the order of the list, and a range may run either way: A3[7:6]
    // gives A3[6] before A3[7].
    ASSERT_TRUE(wide.ParseList("QL1,A3[7:6],CK0,D3[0:1],QL[2]", channels));
    EXPECT_EQ(Names(wide, channels),
              (std::vector<std::string>{"QL1", "D3[0]", "D3[1]", "A3[6]", "A3[7]", "CK0", "QL2"}));
    ASSERT_TRUE(wide.ParseList("all", channels));
    // Four probes of 34 channels each. The seven channels of the earlier parse are not added to
    // these.
    EXPECT_EQ(channels.size(), 136u);
    EXPECT_FALSE(wide.ParseList("X9", channels));
    EXPECT_FALSE(wide.ParseList("A3[8]", channels));

    // On a module of two probes C0 does not exist and A2 is probe 0's first section.
    sim::SimChannelMap narrow(2);
    // C0 is left out without failing the list, unlike the unknown X9 above.
    ASSERT_TRUE(narrow.ParseList("C0,A2[1],CK0", channels));
    EXPECT_EQ(channels, (std::vector<sim::SimChannel>{{0, 1}, {0, 33}}));
    sim::SimWord word;
    narrow.Set(word, {0, 33}, true);
    narrow.Set(word, {1, 31}, true);
    // The text keeps its leading zeros, also for a module of two probes.
    EXPECT_EQ(word.Hex(), "0000000000000000800000000000000001");
}

TEST(SimScpiTest, TheRoutingWordSelectsOneMicChannel) {
    // Channel 5 of MIC 2: enable bit 2 x 5 + 0, select code 3.
    std::vector<sim::SimMicChannel> selected = sim::SimWorld::MicChannels((1u << 10) | (3u << 20));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].mic, 2);
    EXPECT_EQ(selected[0].channel, 5);
    // Each MIC has five enable bits, so this one is bit 3 x 5 + 3 = 18.
    selected = sim::SimWorld::MicChannels((1u << 18) | (1u << 20));  // MIC 3, enable 3, select 1
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].channel, sim::SimWorld::kMicReferenceChannel);
    // Select code 0 is a valid choice, so it is the lack of an enable bit that leaves the list
    // empty.
    EXPECT_TRUE(sim::SimWorld::MicChannels(0).empty());
    // The middle code is not quite zero volts: 2048 steps of 2.442 mV make 5.001216 V, which
    // leaves about 1.2 mV.
    EXPECT_NEAR(sim::SimWorld::DacVolts(0x800), -5.0 + 2048 * 2442e-6, 1e-12);
}

}  // namespace
