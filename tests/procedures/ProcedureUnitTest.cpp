// The procedure framework's tables and conversions: DAC codes from voltages, the receiver and
// module channel numberings, and the activity words mapped to a section's channels (modules of
// two and four probe sections against the scripted VISA library).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "module/CAcqModule.h"
#include "procedures/CProcDigitalGO.h"
#include "procedures/CProcMergeDeskew.h"
#include "procedures/CProcedure.h"
#include "resources/OstracalStrings.h"
#include "tests/fakes/FakeVisa.h"
#include "tests/support/TempDir.h"

namespace {

TEST(ProcedureConversions, DacCodesFromMicrovolts) {
    struct Case {
        int microvolts;
        WORD code;
    };
    const Case cases[] = {
        {-5000000, 0},        {-6000000, 0},    {5000000, 0xFFF},
        {7000000, 0xFFF},     {0, 2048},        {-5000000 + 1221, 1},  // half a step rounds up
        {-5000000 + 1220, 0}, {4999999, 0xFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CProcedure::MicroVoltsToKalderDAC(c.microvolts), c.code) << c.microvolts;
}

// The merged deskew's roundings: ten accepted measurements to their mean (half up, then less the
// smallest of the set's positions, compared unsigned); a Tarn mean over the channels half away
// from zero.
TEST(ProcedureConversions, MergedDeskewRoundings) {
    struct Case {
        int64_t sums[5];
        int setSize;
        DWORD delays[5];
    };
    const Case cases[] = {
        {{0, 1234, 1235, 0, 0}, 3, {0, 123, 124, 0, 0}},
        {{0, 4, 5, 14, 15}, 5, {0, 0, 1, 1, 2}},
        // The smallest of the set is taken off every position.
        {{200, 1234, 5000, 205, 300}, 5, {0, 103, 480, 1, 10}},
    };
    for (const Case& c : cases) {
        DWORD delays[5] = {};
        CProcMergeDeskew::MeansLessSmallest(c.sums, 5, c.setSize, delays);
        EXPECT_EQ(std::vector<DWORD>(delays, delays + 5), std::vector<DWORD>(c.delays, c.delays + 5));
    }
    EXPECT_EQ(CProcMergeDeskew::RoundedMean(-17, 34), -1);
    EXPECT_EQ(CProcMergeDeskew::RoundedMean(17, 34), 1);
    EXPECT_EQ(CProcMergeDeskew::RoundedMean(-16, 34), 0);
    EXPECT_EQ(CProcMergeDeskew::RoundedMean(3400 + 16, 34), 100);
    EXPECT_EQ(CProcMergeDeskew::RoundedMean(-3400 - 17, 34), -101);
    EXPECT_EQ(CProcMergeDeskew::RoundedMean(12, 0), 0);
}

TEST(ProcedureConversions, ReceiverAndModuleChannelNumbers) {
    EXPECT_EQ(CProcedure::GetProbeRcvrChan(32), 16);
    EXPECT_EQ(CProcedure::GetProbeRcvrChan(2), 0);
    EXPECT_EQ(CProcedure::GetProbeRcvrChan(0), 15);
    EXPECT_EQ(CProcedure::GetProbeRcvrChan(34), -1);
    EXPECT_EQ(CProcedure::GetProbeRcvrNum(1, 33), 3);
    EXPECT_EQ(CProcedure::GetProbeRcvrNum(0, 2), 0);
    EXPECT_EQ(CProcedure::GetProbeRcvrNum(3, 18), 7);
    EXPECT_EQ(CProcedure::GetProbeRcvrNum(4, 0), -1);
    EXPECT_EQ(CProcedure::GetProbeRcvrNum(0, 40), -1);
    EXPECT_EQ(CProcedure::GetModuleChannelNum(2, 5), 69);
    EXPECT_EQ(CProcedure::GetModuleChannelNum(3, 32), 135);
    EXPECT_EQ(CProcedure::GetModuleChannelNum(0, 32), 131);
    EXPECT_EQ(CProcedure::GetModuleChannelNum(1, 33), 130);
    EXPECT_EQ(CProcedure::GetModuleChannelNum(4, 0), -1);
}

// A verification level's band: 1 % of the level plus 35 mV, searched 29292 uV further on either
// side in steps of 4882 uV; the fixture's search 1 V either side of its target, within -2 V and
// 4.5 V.
TEST(DigitalGainAndOffsetSearches, TheBandWindowAndTheQuickSearchBounds) {
    const CProcDigitalGO::BandWindow zero = CProcDigitalGO::FuzzBandWindow(0, 0);
    EXPECT_EQ(zero.tolerance, 35000);
    EXPECT_EQ(zero.first, -64292);
    EXPECT_EQ(zero.last, 64292);
    const CProcDigitalGO::BandWindow high = CProcDigitalGO::FuzzBandWindow(4050, 4000);
    EXPECT_EQ(high.tolerance, 75500);
    EXPECT_EQ(high.first, 4000000 - 75500 - 29292);
    EXPECT_EQ(high.last, 4000000 + 75500 + 29292);
    EXPECT_EQ(CProcDigitalGO::FuzzBandWindow(-1500, -1500).tolerance, 50000);

    struct Case {
        int target;
        int low;
        int high;
    };
    const Case cases[] = {
        {4000000, 3000000, 4500000},
        {-1500000, -2000000, -500000},
        {-1000000, -2000000, 0},
        {2000000, 1000000, 3000000},
    };
    for (const Case& c : cases) {
        WORD low = 0;
        WORD high = 0;
        CProcDigitalGO::QuickFuzzBandCodes(c.target, low, high);
        EXPECT_EQ(low, CProcedure::MicroVoltsToKalderDAC(c.low)) << c.target;
        EXPECT_EQ(high, CProcedure::MicroVoltsToKalderDAC(c.high)) << c.target;
    }
}

class ActivityMapTest : public testsupport::TestDirectoryTest {
protected:
    void SetUp() override {
        ostra::OstracalStrings::Register();
        TestDirectoryTest::SetUp();
        FakeVisa::Reset();
    }
    std::unique_ptr<CAcqModule> Module(int sections) {
        FakeVisa::SetAnswer("SYST:CONF:WIDT?", std::to_string(sections * 34));
        return std::make_unique<CAcqModule>("VXI0::3::INSTR", InstOstraM2xx);
    }
    // A reply with only bit `position` set.
    static std::string OneBit(int position) {
        std::string hex(34, '0');
        hex[size_t(position / 4)] = "8421"[position % 4];
        return hex;
    }
};

TEST_F(ActivityMapTest, EachChannelComesFromItsBitPosition) {
    auto wide = Module(4);
    auto narrow = Module(2);
    struct Case {
        int section;
        int channel;
        int position;
        bool narrowModule;
    };
    const Case cases[] = {
        {0, 0, 127, false},  {0, 31, 96, false},  {3, 0, 31, false},   {3, 31, 0, false},
        {2, 5, 58, false},   {0, 32, 132, false}, {0, 33, 130, false}, {1, 32, 134, false},
        {1, 33, 133, false}, {2, 32, 135, false}, {2, 33, 131, false}, {3, 32, 128, false},
        {3, 33, 129, false}, {0, 33, 135, true},  {0, 32, 132, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "section " << c.section << " channel " << c.channel);
        int channels[CProcedure::kSectionChannels];
        CProcedure::MapHexActivyToChannels(c.narrowModule ? narrow.get() : wide.get(),
                                           OneBit(c.position).c_str(), c.section, channels);
        for (int ch = 0; ch < CProcedure::kSectionChannels; ++ch)
            EXPECT_EQ(channels[ch], ch == c.channel ? 1 : 0) << ch;
    }
}

TEST_F(ActivityMapTest, ShortRepliesAndStrayCharactersReadAsZeroBits) {
    auto module = Module(4);
    int channels[CProcedure::kSectionChannels];
    // Section 3's data is the first eight digits; lower-case digits count, others do not.
    CProcedure::MapHexActivyToChannels(module.get(), "f0x0000a", 3, channels);
    for (int ch = 0; ch < CProcedure::kSectionChannels; ++ch) {
        const bool set = (ch >= 28 && ch <= 31) || ch == 3 || ch == 1;
        EXPECT_EQ(channels[ch], set ? 1 : 0) << ch;
    }
    CProcedure::MapHexActivyToChannels(module.get(), "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 4, channels);
    for (int ch = 0; ch < CProcedure::kSectionChannels; ++ch)
        EXPECT_EQ(channels[ch], 0);
}

}  // namespace
