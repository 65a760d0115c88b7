#pragma once
// A bench module's channels: probes of 34 channels (32 data, 2 clock/qualifier), the channel
// groups each probe carries (A0 ... E3, CK0 ... QL3) and the 136-bit words the module reports
// channels in. A channel is named by its probe connector and its channel there (0 to 33).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct SimChannel {
    int probe = 0;
    int channel = 0;  // 0 to 31 data, 32 and 33 clock/qualifier
    bool operator==(const SimChannel&) const = default;
};

// A 136-bit channel word: one 32-bit data word per probe (channel c at bit c) and one byte of
// clock/qualifier groups (bit 0 CK0 ... bit 3 CK3, bit 4 QL0 ... bit 7 QL3). As text it is 34
// hexadecimal digits: the data of probes 3, 2, 1, 0, then the clock/qualifier byte.
struct SimWord {
    std::array<uint32_t, 4> data{};
    uint8_t cq = 0;

    std::string Hex() const;
    bool operator==(const SimWord&) const = default;
};

class SimChannelMap {
public:
    static constexpr int kChannelsPerProbe = 34;
    static constexpr int kMaxProbes = 4;

    // `probes` is the module's width / 34, held to 0..4.
    explicit SimChannelMap(int probes);

    int Probes() const { return m_probes; }
    std::vector<SimChannel> AllChannels() const;

    // The channel-group bit (0..23) of section 0-3 or clock/qualifier 0-1 (as 4, 5) of a probe.
    int GroupBit(int probe, int part) const;
    static const char* GroupName(int bit);
    // The group's probe and part (0-3 sections, 4-5 clock/qualifier); nullopt when the module
    // has no probe carrying it.
    std::optional<std::pair<int, int>> FindGroup(std::string_view name) const;

    bool Get(const SimWord& word, SimChannel channel) const;
    void Set(SimWord& word, SimChannel channel, bool value) const;
    // The channel's hardware name: "A3[5]", "CK0".
    std::string HardwareName(SimChannel channel) const;

    // The channels a list names, as the module's commands write them: "ALL" (any case), group
    // names ("A3", "CK0"), channels ("A3[5]"), ranges ("A3[7:0]", "D3[0:7]"), clock/qualifier
    // bits ("QL[2]"), separated by commas. Groups the module does not carry are left out; false
    // when a name is not one of the module's names at all.
    bool ParseList(std::string_view list, std::vector<SimChannel>& channels) const;

private:
    bool ParseName(std::string_view name, std::vector<SimChannel>& channels) const;

    int m_probes;
};

}  // namespace sim
