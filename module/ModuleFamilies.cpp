#include "module/ModuleFamilies.h"

#include <climits>
#include <cstdlib>

namespace {

constexpr ModelCodeRange kTarnCodes[] = {{0x5A9, 0x5B0}, {0x5B4, 0x5B4}};
constexpr ModelCodeRange kM2xxCodes[] = {{0x5A0, 0x5A7}, {0x5B1, 0x5B3}};
constexpr ModelCodeRange kM1xCodes[] = {{0x581, 0x584}};
constexpr ModelCodeRange kB5xCodes[] = {{0x2C1, 0x2C4}};

// Searched in this order. The Tarn generation needs 5.6.14 for its set-up sequences and weld
// test; the older families run with any firmware. The B5x analyzers cannot read probe headers.
// The M2xx and M1x align their channels by -250 for the acquisition set-ups, the others by -875.
constexpr ModuleFamily kFamilies[] = {
    {InstTarn, kTarnCodes, 2, {5, 6, 14}, 0, true, -875},
    {InstOstraM2xx, kM2xxCodes, 2, {0, 0, 0}, 4, true, -250},
    {InstOstraM1x, kM1xCodes, 1, {0, 0, 0}, 0, true, -250},
    {InstOstraB5x, kB5xCodes, 1, {0, 0, 0}, 0, false, -875},
};

}  // namespace

bool ModelCodeToInstrumentType(WORD modelCode, InstrumentType& type) {
    for (const ModuleFamily& family : kFamilies) {
        for (int i = 0; i < family.numCodeRanges; ++i) {
            if (modelCode >= family.codes[i].first && modelCode <= family.codes[i].last) {
                type = family.type;
                return true;
            }
        }
    }
    return false;
}

const ModuleFamily& FamilyOf(InstrumentType type) {
    for (const ModuleFamily& family : kFamilies) {
        if (family.type == type)
            return family;
    }
    return kFamilies[1];
}

// Reads like sscanf "%d.%d.%d", but a part too large for an int is held at the limit instead of
// being undefined.
FirmwareVersion ParseFirmwareVersion(const char* text) {
    FirmwareVersion version;
    int* parts[] = {&version.major, &version.minor, &version.build};
    const char* p = text ? text : "";
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*p != '.')
                break;
            ++p;
        }
        char* end = nullptr;
        long value = std::strtol(p, &end, 10);
        if (end == p)
            break;
        if (value > INT_MAX)
            value = INT_MAX;
        if (value < INT_MIN)
            value = INT_MIN;
        *parts[i] = static_cast<int>(value);
        p = end;
    }
    return version;
}

bool FirmwareAtLeast(const FirmwareVersion& version, const FirmwareVersion& minimum) {
    if (version.major != minimum.major)
        return version.major > minimum.major;
    if (version.minor != minimum.minor)
        return version.minor > minimum.minor;
    return version.build >= minimum.build;
}
