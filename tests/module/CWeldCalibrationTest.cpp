// The weld calibration's arithmetic: which pairs are calibrated and the value sent back.
#include "module/CWeldCalibration.h"

#include <gtest/gtest.h>

namespace {

TEST(CWeldCalibrationTest, PairsForGroupsOfOneToFive) {
    using Pairs = std::vector<std::pair<int, int>>;
    EXPECT_EQ(CWeldCalibration::WeldCalPairIndices(1), Pairs{});
    EXPECT_EQ(CWeldCalibration::WeldCalPairIndices(2), (Pairs{{0, 1}}));
    EXPECT_EQ(CWeldCalibration::WeldCalPairIndices(3), (Pairs{{0, 1}, {0, 2}}));
    EXPECT_EQ(CWeldCalibration::WeldCalPairIndices(4), (Pairs{{0, 1}, {0, 2}, {1, 3}}));
    EXPECT_EQ(CWeldCalibration::WeldCalPairIndices(5), (Pairs{{0, 1}, {0, 2}, {1, 3}, {2, 4}}));
}

TEST(CWeldCalibrationTest, ScpvTable) {
    struct Case {
        LONG c, d, e, f;
        bool ok;
        LONG scpv;
    } cases[] = {
        // f e: 0 0, bit 1 of c either way
        {60, 10, 0, 0, true, 8},  // 10 - (4 / 2)
        {62, 10, 0, 0, true, 7},  // bit 1 set: same rule, 10 - 3
        // 0 1 with bit 1 clear, then set
        {60, 10, 1, 0, true, 8},   // 60 = 0b111100: bit 1 clear
        {59, 10, 1, 0, true, 8},   // 59 = 0b111011: 10 - ((1 / 2) + 2)
        {50, 10, 1, 0, true, 12},  // bit 1 set: 10 - ((-8 / 2) + 2)
        // 1 0 with bit 1 set, then clear
        {59, 10, 0, 1, true, 8},   // 10 - (4 / 2)
        {60, 10, 0, 1, true, 9},   // 10 - ((7 / 2) - 2)
        {48, 10, 0, 1, true, 14},  // 10 - ((-5 / 2) - 2): -5 / 2 is -2
        // 1 1 either way
        {58, 10, 1, 1, true, 9},
        {57, 20, 1, 1, true, 19},
        // anything else fails the pair
        {60, 10, 2, 0, false, 0},
        {60, 10, 0, 2, false, 0},
        {60, 10, -1, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "c=" << c.c << " d=" << c.d << " e=" << c.e << " f=" << c.f);
        LONG scpv = -999;
        EXPECT_EQ(CWeldCalibration::ComputeSCPV(c.c, c.d, c.e, c.f, scpv), c.ok);
        if (c.ok) {
            EXPECT_EQ(scpv, c.scpv);
        }
    }
}

}  // namespace
