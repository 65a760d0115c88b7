/*
 * Turns a fixture test set-up into its 44-byte record and back, and supplies the built-in set-ups.
 * Storing and loading spell out the same byte offsets by hand, so moving a field means changing
 * both. The table of defaults is made once, on first use, and handed out as const references;
 * DefaultedKalderTest gives a copy that can be changed. Only that copy has its DAC codes masked,
 * while storing and loading pass them through whole.
 */
#include "adjust/KalderTest.h"

#include <cstdio>
#include <cstring>

namespace {

void PutLittleEndian(KalderTestRecord& record, size_t offset, uint32_t value) {
    // Shifting instead of copying memory fixes the byte order on any host: 0x123 at offset 12 is
    // stored as 23 01 00 00.
    for (size_t i = 0; i < 4; ++i)
        record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittleEndian(const KalderTestRecord& record, size_t offset) {
    uint32_t value = 0;
    // Each byte is widened before the shift, because a plain uint8_t would become a signed int and
    // a top byte of 0x80 or more would run into its sign bit.
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(record[offset + i]) << (8 * i);
    return value;
}

struct DefaultBytes {
    uint8_t control, dmmMux, pulse, shClock, shData0, shData1;
};

// The setup/hold tests alternate the clock edge (odd tests 0x40, even tests 0xC0); the last four
// take the other DMM mux. The pulse-width tests differ in their DMM mux only.
DefaultBytes DefaultBytesOf(int index) {
    // Index 0, named S/H 1, gets clock 0x40 and index 1 gets 0xC0; the mux changes from index 16
    // on.
    if (index < kKalderSetupHoldTests) {
        const uint8_t clock = index % 2 == 0 ? 0x40 : 0xC0;
        const uint8_t mux = index < 16 ? 0xC8 : 0x88;
        return {0x58, mux, 0x80, clock, 0x00, 0x00};
    }
    static constexpr uint8_t kPulseWidthMux[6] = {0x00, 0x20, 0x60, 0x40, 0x00, 0x20};
    return {0xD8, kPulseWidthMux[index - kKalderSetupHoldTests], 0x00, 0x00, 0x80, 0x80};
}

std::array<KalderTest, kKalderTestCount> MakeDefaults() {
    std::array<KalderTest, kKalderTestCount> tests{};
    for (int i = 0; i < kKalderTestCount; ++i) {
        KalderTest& t = tests[static_cast<size_t>(i)];
        if (i < kKalderSetupHoldTests)
            std::snprintf(t.name, sizeof t.name, "S/H %d", i + 1);
        else
            std::snprintf(t.name, sizeof t.name, "PW %d", i - kKalderSetupHoldTests + 1);
        const DefaultBytes b = DefaultBytesOf(i);
        t.control = b.control;
        t.dmmMux = b.dmmMux;
        t.pulse = b.pulse;
        t.shClock = b.shClock;
        t.shData0 = b.shData0;
        t.shData1 = b.shData1;
    }
    return tests;
}

}  // namespace

KalderTestRecord StoreKalderTest(const KalderTest& test) {
    // Starting from zeros is what clears the padding, since the stores below skip it.
    KalderTestRecord record{};
    std::memcpy(record.data(), test.name, kKalderTestNameSize);
    PutLittleEndian(record, 12, static_cast<uint32_t>(test.dac0A));
    PutLittleEndian(record, 16, static_cast<uint32_t>(test.dac0B));
    PutLittleEndian(record, 20, static_cast<uint32_t>(test.dac1A));
    PutLittleEndian(record, 24, static_cast<uint32_t>(test.dac1B));
    record[28] = test.control;
    PutLittleEndian(record, 32, test.pbConfig);
    record[36] = test.dmmMux;
    record[37] = test.pulse;
    record[38] = test.shClock;
    record[39] = test.shData0;
    record[40] = test.shData1;
    return record;
}

KalderTest LoadKalderTest(const KalderTestRecord& record) {
    KalderTest test;
    std::memcpy(test.name, record.data(), kKalderTestNameSize);
    // A record with all ten name bytes filled loses its last one here.
    test.name[kKalderTestNameSize - 1] = 0;
    test.dac0A = static_cast<int32_t>(GetLittleEndian(record, 12));
    test.dac0B = static_cast<int32_t>(GetLittleEndian(record, 16));
    test.dac1A = static_cast<int32_t>(GetLittleEndian(record, 20));
    test.dac1B = static_cast<int32_t>(GetLittleEndian(record, 24));
    test.control = record[28];
    test.pbConfig = GetLittleEndian(record, 32);
    test.dmmMux = record[36];
    test.pulse = record[37];
    test.shClock = record[38];
    test.shData0 = record[39];
    test.shData1 = record[40];
    return test;
}

const KalderTest& KalderDefaultTest(int index) {
    static const std::array<KalderTest, kKalderTestCount> defaults = MakeDefaults();
    // at() throws std::out_of_range past index 25, and for a negative index too, since the cast
    // makes it huge.
    return defaults.at(static_cast<size_t>(index));
}

KalderTest DefaultedKalderTest(const KalderTest& source) {
    KalderTest test = source;
    test.name[kKalderTestNameSize - 1] = 0;
    // The mask drops high bits and does not clamp: 0x1005 becomes 0x005.
    test.dac0A &= kKalderDacMask;
    test.dac0B &= kKalderDacMask;
    test.dac1A &= kKalderDacMask;
    test.dac1B &= kKalderDacMask;
    return test;
}

int KalderTestOfPosition(int position) {
    // Position 15 gives test 15, 16 gives 20 and 21 gives 25.
    return position <= 15 ? position : position + 4;
}
