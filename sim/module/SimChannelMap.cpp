/*
 * Translates between a channel's probe and number, its group name and its bit in a SimWord. Two
 * assignment tables hold the layout: GroupBit reads them and FindGroup searches them through it,
 * so Get, Set, HardwareName and the parser agree. Parts 0 to 3 of a probe are sections of eight
 * data channels, and parts 4 and 5 are its channels 32 and 33. ParseList hands each name to
 * ParseName, which appends channels, and then sorts the result and drops duplicates.
 */
#include "sim/module/SimChannelMap.h"

#include <algorithm>

#include "platform/os/Locale.h"
#include "sim/core/SimText.h"
#include "sim/module/SimScpi.h"

namespace sim {
namespace {

// The position in this table is the group bit. Positions 0 to 7 are also the bit positions in
// SimWord::cq, so reordering them would change the meaning of the words.
constexpr const char* kGroupNames[24] = {
    "CK0", "CK1", "CK2", "CK3", "QL0", "QL1", "QL2", "QL3", "A0", "A1", "A2", "A3",
    "D0",  "D1",  "D2",  "D3",  "C0",  "C1",  "C2",  "C3",  "E0", "E1", "E2", "E3",
};

// Group bits of sections 0-3 and clock/qualifier 0-1 by probe; probe 0 of a module with fewer
// than three probes carries other groups.
constexpr int kNarrowProbe0[6] = {10, 11, 18, 19, 3, 0};
// The row is the probe and the column the part. Entry [1][2] is 8, so channels 16 to 23 of probe 1
// are group A0.
constexpr int kAssignment[4][6] = {
    {16, 17, 18, 19, 3, 5},
    {12, 13, 8, 9, 1, 2},
    {14, 15, 10, 11, 0, 4},
    {20, 21, 22, 23, 7, 6},
};

std::optional<int> GroupBitByName(std::string_view name) {
    for (int bit = 0; bit < 24; ++bit) {
        if (ToUpper(name) == kGroupNames[bit])
            return bit;
    }
    return std::nullopt;
}

}  // namespace

std::string SimWord::Hex() const {
    return plat::FormatC("%08X%08X%08X%08X%02X", data[3], data[2], data[1], data[0], cq);
}

SimChannelMap::SimChannelMap(int probes) : m_probes(std::clamp(probes, 0, kMaxProbes)) {}

std::vector<SimChannel> SimChannelMap::AllChannels() const {
    std::vector<SimChannel> all;
    for (int p = 0; p < m_probes; ++p) {
        for (int c = 0; c < kChannelsPerProbe; ++c)
            all.push_back({p, c});
    }
    return all;
}

// The probe is checked against kMaxProbes and not the module's own count, so callers such as
// FindGroup limit the probes themselves. Part 0 of probe 0 is A2 on a module with one or two
// probes and C0 on a wider one.
int SimChannelMap::GroupBit(int probe, int part) const {
    if (probe < 0 || probe >= kMaxProbes || part < 0 || part >= 6)
        return -1;
    return (probe == 0 && m_probes < 3) ? kNarrowProbe0[part] : kAssignment[probe][part];
}

const char* SimChannelMap::GroupName(int bit) {
    return bit >= 0 && bit < 24 ? kGroupNames[bit] : "";
}

// A valid name can still find nothing: C0 is in neither probe of a two-probe module.
std::optional<std::pair<int, int>> SimChannelMap::FindGroup(std::string_view name) const {
    std::optional<int> bit = GroupBitByName(name);
    if (!bit)
        return std::nullopt;
    for (int p = 0; p < m_probes; ++p) {
        for (int part = 0; part < 6; ++part) {
            if (GroupBit(p, part) == *bit)
                return std::make_pair(p, part);
        }
    }
    return std::nullopt;
}

// The data branch uses the probe as an index without a check, so it must be 0 to 3. Channel 33 of
// probe 1 is part 5, whose table entry 2 selects bit 2 of the clock/qualifier byte.
bool SimChannelMap::Get(const SimWord& word, SimChannel channel) const {
    if (channel.channel < 32)
        return (word.data[size_t(channel.probe)] >> channel.channel) & 1u;
    int bit = GroupBit(channel.probe, 4 + channel.channel - 32);
    return bit >= 0 && ((word.cq >> bit) & 1u);
}

void SimChannelMap::Set(SimWord& word, SimChannel channel, bool value) const {
    if (channel.channel < 32) {
        uint32_t mask = 1u << channel.channel;
        word.data[size_t(channel.probe)] =
            value ? word.data[size_t(channel.probe)] | mask : word.data[size_t(channel.probe)] & ~mask;
        return;
    }
    int bit = GroupBit(channel.probe, 4 + channel.channel - 32);
    if (bit < 0)
        return;
    // In both tables the entries of parts 4 and 5 are at most 7, so the mask fits in the byte.
    uint8_t mask = uint8_t(1u << bit);
    word.cq = value ? uint8_t(word.cq | mask) : uint8_t(word.cq & ~mask);
}

// Channel 13 of probe 1 lies in part 1, group D1, at bit 13 % 8 = 5, which gives "D1[5]".
std::string SimChannelMap::HardwareName(SimChannel channel) const {
    if (channel.channel >= 32)
        return GroupName(GroupBit(channel.probe, 4 + channel.channel - 32));
    return std::string(GroupName(GroupBit(channel.probe, channel.channel / 8))) + "[" +
           std::to_string(channel.channel % 8) + "]";
}

bool SimChannelMap::ParseList(std::string_view list, std::vector<SimChannel>& channels) const {
    // On failure the vector keeps the channels of the names before the bad one, so callers should
    // use it only after true.
    channels.clear();
    for (const std::string& name : SimArguments(list)) {
        if (name.empty() || !ParseName(name, channels))
            return false;
    }
    // std::unique drops only neighbouring duplicates, so the sort must come first. "A3,A3[5]" then
    // yields eight channels, not nine.
    std::sort(channels.begin(), channels.end(), [](SimChannel a, SimChannel b) {
        return a.probe != b.probe ? a.probe < b.probe : a.channel < b.channel;
    });
    channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
    return true;
}

bool SimChannelMap::ParseName(std::string_view name, std::vector<SimChannel>& channels) const {
    std::string upper = ToUpper(TrimSpace(name));
    if (upper == "ALL") {
        std::vector<SimChannel> all = AllChannels();
        channels.insert(channels.end(), all.begin(), all.end());
        return true;
    }
    size_t open = upper.find('[');
    // Without a bracket, open is npos and the whole text becomes the base.
    std::string base = upper.substr(0, open);
    int first = 0;
    int last = 7;
    bool bits = open != std::string::npos;
    if (bits) {
        if (upper.back() != ']')
            return false;
        // The 2 removes both brackets: "A3[7:0]" has length 7 and its bracket at 2, which leaves
        // the three characters "7:0".
        std::string inside = upper.substr(open + 1, upper.size() - open - 2);
        size_t colon = inside.find(':');
        std::optional<long long> a = SimParseInteger(inside.substr(0, colon));
        std::optional<long long> b =
            colon == std::string::npos ? a : SimParseInteger(inside.substr(colon + 1));
        if (!a || !b || *a < 0 || *a > 7 || *b < 0 || *b > 7)
            return false;
        first = int(std::min(*a, *b));
        last = int(std::max(*a, *b));
    }
    // "CK[n]" and "QL[n]" name clock/qualifier groups by their number.
    if (bits && (base == "CK" || base == "QL")) {
        // Bits run to 7 but these groups only to 3, so "CK[4]" is rejected instead of being
        // skipped like a group the module lacks.
        if (last > 3)
            return false;
        for (int n = first; n <= last; ++n) {
            if (auto group = FindGroup(base + std::to_string(n)))
                channels.push_back({group->first, 32 + group->second - 4});
        }
        return true;
    }
    std::optional<int> bit = GroupBitByName(base);
    if (!bit)
        return false;
    std::optional<std::pair<int, int>> group = FindGroup(base);
    // The name is known but this module has no such group, so nothing is added and parsing goes
    // on.
    if (!group)
        return true;
    auto [probe, part] = *group;
    if (part >= 4) {
        if (bits)
            return false;  // a clock/qualifier channel has no bits
        channels.push_back({probe, 32 + part - 4});
        return true;
    }
    // Without brackets the range is still 0 to 7, the whole section. On a four-probe module
    // "A3[5]" is part 3 of probe 2, so channel 3 * 8 + 5 = 29.
    for (int n = first; n <= last; ++n)
        channels.push_back({probe, part * 8 + n});
    return true;
}

}  // namespace sim
