#pragma once
// One test set-up of the fixture board: the register image the register dialog edits, writes to
// the live registers and burns into the board's NVRAM. The same record serves the built-in
// defaults and the document file, where it takes 44 bytes:
//   0 name (10, zero-terminated), 10 padding (2), 12 dac0A, 16 dac0B, 20 dac1A, 24 dac1B (4 each,
//   12 bits used), 28 control (1), 29 padding (3), 32 pbConfig (4, 24 bits used), 36 dmmMux,
//   37 pulse, 38 shClock, 39 shData0, 40 shData1 (1 each), 41 padding (3).
// Multi-byte fields are little-endian; padding is written as zeros and ignored when read.
#include <array>
#include <cstdint>

#include "platform/os/WinTypes.h"

// Tests 0 to 19 are setup/hold tests ("S/H 1" to "S/H 20"), 20 to 25 pulse-width tests ("PW 1"
// to "PW 6"). The index is also the test's NVRAM entry.
constexpr int kKalderTestCount = 26;
constexpr int kKalderSetupHoldTests = 20;
constexpr int kKalderTestRecordSize = 44;
constexpr int kKalderTestNameSize = 10;

struct KalderTest {
    char name[kKalderTestNameSize] = {};
    int32_t dac0A = 0;      // registers 0x6000/0x6001
    int32_t dac0B = 0;      // 0x6002/0x6003
    int32_t dac1A = 0;      // 0x6800/0x6801
    int32_t dac1B = 0;      // 0x6802/0x6803
    uint8_t control = 0;    // CONTROL, 0x8000
    uint32_t pbConfig = 0;  // 0xA000 (bits 0 to 7), 0xA001, 0xA002
    uint8_t dmmMux = 0;     // 0xA003
    uint8_t pulse = 0;      // 0xA004
    uint8_t shClock = 0;    // 0xA005
    uint8_t shData0 = 0;    // 0xA006
    uint8_t shData1 = 0;    // 0xA007
};

using KalderTestRecord = std::array<uint8_t, kKalderTestRecordSize>;

KalderTestRecord StoreKalderTest(const KalderTest& test);
// The name always ends within its 10 bytes, whatever the record holds there.
KalderTest LoadKalderTest(const KalderTestRecord& record);

// The built-in default of test `index` (0 to 25).
const KalderTest& KalderDefaultTest(int index);

// A default copied into a working test: every field, the DAC codes masked to 12 bits.
KalderTest DefaultedKalderTest(const KalderTest& source);

// The register dialog's test list: positions 0 to 15 show tests 0 to 15, positions 16 to 21
// tests 20 to 25 ("S/H 17" to "S/H 20" are never listed).
constexpr int kKalderListPositions = 22;
int KalderTestOfPosition(int position);

constexpr int32_t kKalderDacMask = 0xFFF;
