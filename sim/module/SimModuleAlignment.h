#pragma once
// A bench module's channel alignment (deskew): the skew of every channel, the runs that measure
// and correct it, and the alignment the module stores with its time stamps. The set-up-and-hold
// and pulse-width checks measure what the stored alignment leaves (ResidualSkewPs).
//
// Each channel has a skew, in picoseconds, that the module can correct within
// +-kCorrectablePs. A run "CAL:EXT:ALIG? p[, "text"[, "text"[, "text"]]]" aligns probe p's
// channels: those the texts name (group names such as "C3" or "CK3", comma-separated; on the
// older generations the first text is the reference clock, on Tarn modules the groups to align),
// or all of probe p when the texts name none of its channels. A channel sees the deskew signal's
// edges when:
//   - its section is driven (SimReferenceClock::DriveOf): on the older generations by the fixture
//     board's deskew stimulus (CONTROL bit 7, nothing routed) on a section cabled with a probe; on
//     Tarn modules by a deskew test fixture with the deskew clock on and the fixture's outputs
//     switched on (SYST:CONF:PROB:DESK s, 1, ...; an auxiliary fixture needs none), on its own
//     section or, from a customer fixture, on a probe of the family it serves;
//   - its threshold (as the comparator applies it) lies inside the signal's swing around its
//     middle: the fixture board's NVRAM deskew threshold of the probe's family, or the test
//     fixture's own threshold (SimDeskewSignal);
//   - it is not stuck.
// On the older generations the reference must also be named (CAL:EXT:ALIG:REF "CK3" or "A2:0";
// *RST forgets it) and see the edges itself. The run answers 0 when every channel saw the edges;
// otherwise the code of the first channel (in code order) that saw none, as the program's
// DeskewErrToString numbers them: group index x 8 + bit for C0, C1, C2, C3, A0, A1, D0, D1, D2,
// D3, A2, A3, E0, E1, E2, E3, 128 + n for CKn, 132 + n for QLn; C0[0], whose number would read as
// success, answers 136. Without a reference every channel of the run counts as having seen none.
// A channel beyond the correctable range answers its code on the older generations; on Tarn
// modules the run answers 0 and the channel's data carries flag 1. `deskew_error` forces its code.
//
// A run that answers 0 holds its corrections (minus each channel's skew) until
// CAL:EXT:ALIG:FACT|CUST <stamp> stores them or CAL:EXT:ALIG clears them; a new run on a probe
// replaces that probe's. CAL:EXT:ALIG:CHAN? "<channel>" answers "<flag>,<start>,<end>" in quotes:
// flag 0 for a channel holding a correction, 1 otherwise ("1,0,0" before any run on its probe).
// Storing the factory alignment sets both stamps and both alignments (no customer deskew is left);
// storing the customer alignment its own. The customer deskew is present while the stamps differ;
// CAL:EXT:ALIG:REST brings the customer alignment back to the factory one. CAL:EXT:STAT? answers
// "<factory value> <factory stamp> <customer value> <customer stamp>" in quotes. What is stored
// survives *RST; the held corrections do too.
//
// Scenario keys of the module's section (all optional): skew_spread_ps = 0 (each channel's skew
// lies within +-spread, by `seed`), deskew_error = 0, factory_stamp = 1600000000,
// customer_deskew = no (a customer deskew stored at the start), deskew_save = takes | ignores
// (the module answers a save without keeping it).
// Faults, [fault.N] target = module, module = <section>:
//   kind = skew, channel = <hardware names>, skew_ps = 2500   the channels' skew (default beyond
//                                                            the correctable range)
//   kind = restore   CAL:EXT:ALIG:REST leaves the customer deskew in place
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/module/SimChannelMap.h"
#include "sim/module/SimModulePart.h"

namespace sim {

class BenchContext;
class Scenario;
class SimComparator;
class SimReferenceClock;

class SimModuleAlignment : public SimModulePart {
public:
    static constexpr double kCorrectablePs = 1000.0;
    static constexpr double kFaultSkewPs = 2500.0;
    // The code a failing C0[0] answers, as 0 means success.
    static constexpr long kFirstChannelCode = 136;

    SimModuleAlignment(BenchContext& context, const std::string& moduleSection, const std::string& source,
                       const SimChannelMap& channels, const SimComparator& comparator,
                       const SimReferenceClock& clock, bool tarn);

    std::optional<bool> Handle(const SimCommand& command, std::string& answer) override;
    // The named reference goes; what is held and stored stays.
    void Reset() override;

    struct Deskew {
        long long value = 0;
        long long stamp = 0;
    };
    const Deskew& Factory() const { return m_factory; }
    const Deskew& Customer() const { return m_customer; }
    bool CustomerDeskewPresent() const { return m_customer.stamp != m_factory.stamp; }

    // A channel's skew, and what is left of it with the alignment the module applies (the
    // customer alignment, which is the factory one while no customer deskew is stored).
    double SkewPs(SimChannel channel) const;
    double ResidualSkewPs(SimChannel channel) const;
    // The correction a run holds for the channel, not yet stored.
    std::optional<double> HeldCorrectionPs(SimChannel channel) const { return m_held[Index(channel)]; }

    // The named reference, as sent ("CK3"); empty after *RST.
    const std::string& Reference() const { return m_reference; }
    // Whether a channel, and the named reference, see the deskew signal's edges now.
    bool SeesEdges(SimChannel channel) const;
    bool ReferenceSeesEdges() const;
    // The channel's code in the program's numbering.
    long CodeOf(SimChannel channel) const;

    // The faults that may change while the bench runs; Read records the scenario's problems in
    // it, Take puts them in place (under the module's lock).
    struct Faults {
        bool restoreKeepsCustomer = false;
        std::vector<std::pair<SimChannel, double>> skews;
    };
    Faults ReadFaults(const Scenario& scenario) const;
    void TakeFaults(const Faults& faults) { m_faults = faults; }

private:
    static constexpr size_t kChannels = size_t(SimChannelMap::kMaxProbes * SimChannelMap::kChannelsPerProbe);
    static size_t Index(SimChannel channel) {
        return size_t(channel.probe * SimChannelMap::kChannelsPerProbe + channel.channel);
    }

    bool Clear(const SimCall& call, std::string& answer);
    bool Restore(const SimCall& call, std::string& answer);
    bool Run(const SimCall& call, std::string& answer);
    bool Save(const SimCall& call, std::string& answer);
    bool Status(const SimCall& call, std::string& answer);
    bool NameReference(const SimCall& call, std::string& answer);
    bool ChannelData(const SimCall& call, std::string& answer);

    // The channels a run of `probe` aligns; false when a text is no list of the module's.
    bool RunChannels(int probe, const std::vector<std::string>& texts, std::vector<SimChannel>& run) const;
    // The run's answer; fills the corrections it holds.
    long Align(const std::vector<SimChannel>& run, std::vector<std::pair<SimChannel, double>>& held) const;
    void DropHeld(int probe);
    // The channel the named reference is; none when no reference is named or it names none.
    std::optional<SimChannel> ReferenceChannel() const;

    static const SimHandler<SimModuleAlignment> kHandlers[];

    BenchContext& m_context;
    std::string m_moduleSection;
    std::string m_source;
    const SimChannelMap& m_map;
    const SimComparator& m_comparator;
    const SimReferenceClock& m_clock;
    bool m_tarn;
    long m_deskewError = 0;
    bool m_saveIgnored = false;
    Faults m_faults;

    std::array<double, kChannels> m_skew{};
    std::array<std::optional<double>, kChannels> m_held{};
    std::array<bool, SimChannelMap::kMaxProbes> m_ran{};  // a run since the last clear or store
    std::array<double, kChannels> m_factoryCorrection{};
    std::array<double, kChannels> m_customerCorrection{};
    Deskew m_factory;
    Deskew m_customer;
    std::string m_reference;
};

}  // namespace sim
