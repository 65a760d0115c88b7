#pragma once
// A bench module's part in merged deskew: the delay of its acquisitions against the merged set's
// master, the merged alignment runs of the Tarn generation and the merged delays it stores.
//
//   CAL:WELD:EXT:ALIG               clears the module's working merged delay (nothing stored)
//   CAL:WELD:EXT:ALIG?              the delay of the module's reference edge: merge_delay plus a
//                                   jitter drawn for each reply within +-merge_jitter (a negative
//                                   merge_delay is answered as it is); -1 (no reference edge) while
//                                   the module's reference is not named (CAL:EXT:ALIG:REF) or
//                                   does not see the deskew signal (SimModuleAlignment)
//   CAL:WELD:EXT:ALIG? p, offset[, "groups"]
//                                   a merged alignment of probe p (Tarn): answers merge_align (0 =
//                                   started) and records which of the channels (the groups named,
//                                   else all of p) saw the deskew signal's edges
//   CAL:WELD:EXT:ALIG:CHAN? "<channel>"
//                                   "<flag>,<min>,<max>,<mean>" in quotes: the mean is merge_delay
//                                   plus the channel's own jitter (within +-merge_jitter, fixed by
//                                   `seed`), min and max lie kWindow either side; flag 0 for a
//                                   channel that saw the edges in the last merged alignment, 1 for
//                                   any other (a stuck channel, one not driven, none run yet)
//   CAL:WELD:EXT:ALIG:FACT d0,...   the factory array of merged delays, one per merge position
//   CAL:WELD:EXT:ALIG:CUST d0,...   the customer array; with exactly three values the form
//                                   "position, delay, stamp" instead, one position's customer delay
//   CAL:WELD:EXT:ALIG:CUST?         "1" in quotes once customer merged-deskew data is stored
//                                   (customer_merge = yes stores some at the start), else "0"
//
// What is stored survives *RST. Scenario keys of the module's section (all optional):
// merge_delay = 100 + slot, merge_jitter = 0, merge_align = 0, customer_merge = no, seed = 1.
#include <array>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sim/module/SimChannelMap.h"
#include "sim/module/SimModulePart.h"

namespace sim {

class BenchContext;
class SimModuleAlignment;

class SimModuleMerge : public SimModulePart {
public:
    // How far min and max of a channel's merged data lie from its mean.
    static constexpr long kWindow = 25;

    SimModuleMerge(BenchContext& context, const std::string& moduleSection, const std::string& source,
                   const SimChannelMap& channels, const SimModuleAlignment& alignment);

    std::optional<bool> Handle(const SimCommand& command, std::string& answer) override;
    // The module's slot in its frame: without a merge_delay of its own the delay is 100 + slot.
    void PlaceAt(int slot);

    // What is stored: the arrays as sent, and the delay and stamp of each position sent alone.
    struct PositionDelay {
        long delay = 0;
        long stamp = 0;
    };
    const std::vector<long>& FactoryDelays() const { return m_factory; }
    const std::vector<long>& CustomerDelays() const { return m_customer; }
    const std::map<long, PositionDelay>& PositionDelays() const { return m_positions; }
    bool CustomerMergePresent() const { return m_customerPresent; }
    // The mean a channel's merged data reports.
    long ChannelMean(SimChannel channel) const;

private:
    bool ClearDelay(const SimCall& call, std::string& answer);
    bool Delay(const SimCall& call, std::string& answer);
    bool ChannelData(const SimCall& call, std::string& answer);
    bool SaveFactory(const SimCall& call, std::string& answer);
    bool SaveCustomer(const SimCall& call, std::string& answer);
    bool CustomerQuery(const SimCall& call, std::string& answer);
    // The numbers of a list of arguments; false when one is none.
    static bool Numbers(const SimCall& call, std::vector<long>& numbers);

    static const SimHandler<SimModuleMerge> kHandlers[];

    BenchContext& m_context;
    std::string m_source;
    const SimChannelMap& m_map;
    const SimModuleAlignment& m_alignment;
    long m_mergeDelay = 0;
    bool m_delayGiven = false;
    long m_mergeJitter = 0;
    long m_mergeAlign = 0;
    std::mt19937 m_random;
    std::array<long, size_t(SimChannelMap::kMaxProbes* SimChannelMap::kChannelsPerProbe)> m_channelJitter{};
    std::vector<SimChannel> m_sawEdges;  // in the last merged alignment
    std::vector<long> m_factory;
    std::vector<long> m_customer;
    std::map<long, PositionDelay> m_positions;
    bool m_customerPresent = false;
};

}  // namespace sim
