// Model codes to families and the firmware gate's comparison.
#include "module/ModuleFamilies.h"

#include <gtest/gtest.h>

namespace {

// The families' codes interleave, so no single range per family would do: 0x5A7 and 0x5B1 are
// M2xx, 0x5A9 and 0x5B0 are Tarn, and 0x5A8 between them is unknown.
TEST(ModuleFamiliesTest, ModelCodesMapToFamilies) {
    struct {
        WORD code;
        bool known;
        InstrumentType type;
    } cases[] = {
        {0x5A0, true, InstOstraM2xx}, {0x5A7, true, InstOstraM2xx},  {0x5B1, true, InstOstraM2xx},
        {0x5B3, true, InstOstraM2xx}, {0x5A8, false, InstOstraM2xx}, {0x5A9, true, InstTarn},
        {0x5B0, true, InstTarn},      {0x5B4, true, InstTarn},       {0x5B5, false, InstTarn},
        {0x581, true, InstOstraM1x},  {0x584, true, InstOstraM1x},   {0x585, false, InstOstraM1x},
        {0x2C1, true, InstOstraB5x},  {0x2C4, true, InstOstraB5x},   {0x2C0, false, InstOstraB5x},
        {0x100, false, InstOstraB5x},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        InstrumentType type = InstOstraM1x;
        ASSERT_EQ(ModelCodeToInstrumentType(c.code, type), c.known);
        // In a row with an unknown code the type only fills the column and is not compared.
        if (c.known) {
            EXPECT_EQ(type, c.type);
        }
    }
}

// Fields compare as numbers from the left: 6.0.0 passes on its major alone, and "5.6" counts as
// 5.6.0, below 5.6.14. A major of 99999999999 does not fit in 32 bits and must still compare as
// high, not wrap to something small.
TEST(ModuleFamiliesTest, FirmwareGateByFamily) {
    struct {
        InstrumentType type;
        const char* version;
        bool admitted;
    } cases[] = {
        {InstTarn, "5.6.13", false},    {InstTarn, "5.6.14", true},
        {InstTarn, "5.7.0", true},      {InstTarn, "6.0.0", true},
        {InstTarn, "5.6", false},       {InstTarn, "S", false},
        {InstTarn, "4.99.99", false},   {InstTarn, "99999999999.0.0", true},
        {InstOstraM2xx, "0.0.1", true}, {InstOstraM1x, "S", true},
        {InstOstraB5x, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(FirmwareAtLeast(ParseFirmwareVersion(c.version), FamilyOf(c.type).minimumFirmware),
                  c.admitted);
    }
    // Parsing ends at the x: the 6 before it counts, the 9 after it does not.
    FirmwareVersion parsed = ParseFirmwareVersion("5.6x.9");
    EXPECT_EQ(parsed.major, 5);
    EXPECT_EQ(parsed.minor, 6);
    EXPECT_EQ(parsed.build, 0);
}

}  // namespace
