// The test record of the adjustment tool: its 44 bytes in the document file, the built-in
// defaults and the register dialog's test list.
#include "adjust/KalderTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(KalderTest, ARecordIsLittleEndianWithZeroPaddingAndReadsBack) {
    KalderTest t;
    std::strcpy(t.name, "PW 6");
    t.dac0A = 0x0123;
    t.dac0B = 0x0ABC;
    t.dac1A = 0x0FFF;
    t.dac1B = 0x1234567;  // stored as it is, not masked
    t.control = 0xD8;
    t.pbConfig = 0xA1B2C3;
    t.dmmMux = 0x20;
    t.pulse = 0x85;
    t.shClock = 0x40;
    t.shData0 = 0x80;
    t.shData1 = 0x81;
    // The expected array fixes the layout: name at offset 0 with ten bytes and two of padding, the
    // four DAC values from 12 in steps of four, control at 28, pbConfig at 32 and the five single
    // bytes from 36, which with three zeros make 44. Each wider value has its lowest byte first,
    // so 0x0ABC becomes BC 0A 00 00.
    const KalderTestRecord record = StoreKalderTest(t);
    const KalderTestRecord expected = {
        'P',  'W',  ' ',  '6',  0,    0, 0, 0, 0, 0, 0, 0,  // name and padding
        0x23, 0x01, 0,    0,                                // dac0A
        0xBC, 0x0A, 0,    0,                                // dac0B
        0xFF, 0x0F, 0,    0,                                // dac1A
        0x67, 0x45, 0x23, 0x01,                             // dac1B
        0xD8, 0,    0,    0,                                // control and padding
        0xC3, 0xB2, 0xA1, 0,                                // pbConfig
        0x20, 0x85, 0x40, 0x80, 0x81, 0, 0, 0,              // the five bytes and padding
    };
    EXPECT_EQ(record, expected);

    // Storing the loaded test again compares all its fields at once, so a field that loading
    // dropped would show as a differing byte.
    const KalderTest back = LoadKalderTest(record);
    EXPECT_EQ(StoreKalderTest(back), record);
    EXPECT_STREQ(back.name, "PW 6");
}

TEST(KalderTest, ALoadedNameEndsWithinItsTenBytes) {
    KalderTestRecord record{};
    // Twelve bytes cover the name's ten and the two of padding behind it.
    std::memset(record.data(), 'X', 12);  // no terminator in the name, padding filled too
    const KalderTest t = LoadKalderTest(record);
    // The tenth byte of the name has to hold the terminator, so nine of the X remain.
    EXPECT_EQ(std::string(t.name), std::string(9, 'X'));
}

TEST(KalderTest, BuiltInDefaults) {
    // The rows sit on both sides of the changes: dmmMux goes from 0xC8 to 0x88 between tests 15
    // and 16, and the PW tests start at 20. In the S/H rows shClock is 0x40 for even indexes and
    // 0xC0 for odd ones.
    struct Row {
        int index;
        const char* name;
        uint8_t control, dmmMux, pulse, shClock, shData0, shData1;
    } rows[] = {
        {0, "S/H 1", 0x58, 0xC8, 0x80, 0x40, 0x00, 0x00},
        {1, "S/H 2", 0x58, 0xC8, 0x80, 0xC0, 0x00, 0x00},
        {14, "S/H 15", 0x58, 0xC8, 0x80, 0x40, 0x00, 0x00},
        {15, "S/H 16", 0x58, 0xC8, 0x80, 0xC0, 0x00, 0x00},
        {16, "S/H 17", 0x58, 0x88, 0x80, 0x40, 0x00, 0x00},
        {17, "S/H 18", 0x58, 0x88, 0x80, 0xC0, 0x00, 0x00},
        {18, "S/H 19", 0x58, 0x88, 0x80, 0x40, 0x00, 0x00},
        {19, "S/H 20", 0x58, 0x88, 0x80, 0xC0, 0x00, 0x00},
        {20, "PW 1", 0xD8, 0x00, 0x00, 0x00, 0x80, 0x80},
        {21, "PW 2", 0xD8, 0x20, 0x00, 0x00, 0x80, 0x80},
        {22, "PW 3", 0xD8, 0x60, 0x00, 0x00, 0x80, 0x80},
        {23, "PW 4", 0xD8, 0x40, 0x00, 0x00, 0x80, 0x80},
        {24, "PW 5", 0xD8, 0x00, 0x00, 0x00, 0x80, 0x80},
        {25, "PW 6", 0xD8, 0x20, 0x00, 0x00, 0x80, 0x80},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const KalderTest& t = KalderDefaultTest(r.index);
        EXPECT_STREQ(t.name, r.name);
        EXPECT_EQ(t.control, r.control);
        EXPECT_EQ(t.dmmMux, r.dmmMux);
        EXPECT_EQ(t.pulse, r.pulse);
        EXPECT_EQ(t.shClock, r.shClock);
        EXPECT_EQ(t.shData0, r.shData0);
        EXPECT_EQ(t.shData1, r.shData1);
        // The OR is zero only if all four values are, so one check covers them.
        EXPECT_EQ(t.dac0A | t.dac0B | t.dac1A | t.dac1B, 0);
        EXPECT_EQ(t.pbConfig, 0u);
    }
}

// Positions 0 to 15 are the test indexes themselves. From 16 on four is added, so position 16 is
// test 20 (PW 1) and tests 16 to 19 cannot be reached from the list.
TEST(KalderTest, TheTestListSkipsTheLastFourSetupHoldTests) {
    const std::pair<int, int> positions[] = {{0, 0}, {15, 15}, {16, 20}, {21, 25}};
    for (auto [position, test] : positions)
        EXPECT_EQ(KalderTestOfPosition(position), test) << position;
}

}  // namespace
