/*
 * Reads a module's activity and level replies as hexadecimal text and spreads one section's bits
 * over an array of 34 ints. GetActivities fetches the replies and hands them to
 * MapHexActivyToChannels, which locates each channel's bit with BitPosition and extracts it with
 * BitAt.
 */
#include "wizard/CChannelActivity.h"

#include <cstring>

#include "module/CAcqModule.h"
#include "platform/os/Clock.h"
#include "platform/os/CString.h"

namespace {

constexpr int kSections = 4;
constexpr DWORD kBetweenReadsMs = 10;

// The clock or qualifier channels 32 and 33 of each section.
constexpr int kClockPositions[kSections][2] = {{132, 130}, {134, 133}, {135, 131}, {128, 129}};
// Channel 33 of section 0 on a module with at most two probe sections.
constexpr int kNarrowSection0Channel33 = 135;

int DigitValue(char digit) {
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return 0;
}

bool BitAt(const char* hex, size_t length, int position) {
    const size_t digit = static_cast<size_t>(position / 4);
    if (digit >= length)
        return false;
    // The first position in a digit is its highest bit: position 130 is digit 32, shifted right by
    // 1.
    return (DigitValue(hex[digit]) >> (3 - position % 4)) & 1;
}

}  // namespace

int CChannelActivity::BitPosition(int section, int channel, int numProbes) {
    // Sections and channels both run backwards: section 3 channel 31 is position 0, section 0
    // channel 0 is position 127.
    if (channel < 32)
        return (3 - section) * 32 + (31 - channel);
    if (section == 0 && channel == 33 && numProbes <= 2)
        return kNarrowSection0Channel33;
    return kClockPositions[section][channel - 32];
}

void CChannelActivity::MapHexActivyToChannels(CAcqModule* module, const char* hexArray, int section,
                                              int chanArray[kChannels]) {
    // Cleared first, so the early return below leaves zeros and not the caller's old values.
    for (int c = 0; c < kChannels; ++c)
        chanArray[c] = 0;
    if (!hexArray || section < 0 || section >= kSections)
        return;
    const size_t length = std::strlen(hexArray);
    // Without a module the count is taken as 4, which selects the positions in kClockPositions.
    const int numProbes = module ? module->NumProbes() : kSections;
    for (int c = 0; c < kChannels; ++c)
        chanArray[c] = BitAt(hexArray, length, BitPosition(section, c, numProbes)) ? 1 : 0;
}

void CChannelActivity::GetActivities(CAcqModule* module, int activityArray[kChannels], int section,
                                     int levelArray[kChannels]) {
    CString reply;
    module->GetChannelActivities(reply);
    plat::Sleep(kBetweenReadsMs);
    module->GetChannelActivities(reply);
    MapHexActivyToChannels(module, reply, section, activityArray);
    if (!levelArray)
        return;
    module->GetChannelLevels(reply);
    MapHexActivyToChannels(module, reply, section, levelArray);
}
