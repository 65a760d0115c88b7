/*
 * Plays the deskew of a bench module: each channel has a skew, and commands measure it, correct it
 * and store the corrections. The skews are drawn once from the scenario's seed, and a skew fault
 * overrides the drawn value at lookup. Run picks the channels with RunChannels, lets Align work
 * out a code and the corrections, and parks these in m_held. Only Save moves them into the stored
 * factory or customer arrays, so the order is reference (not needed on Tarn modules), run, save.
 * ResidualSkewPs reads the customer array alone, so a held correction changes nothing until it is
 * saved.
 */
#include "sim/module/SimModuleAlignment.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/os/Locale.h"
#include "sim/core/BenchContext.h"
#include "sim/core/SimText.h"
#include "sim/module/SimComparator.h"
#include "sim/module/SimDeskewSignal.h"
#include "sim/module/SimReferenceClock.h"

namespace sim {
namespace {

// The channel groups of the codes, by code / 8.
constexpr const char* kCodeGroups[16] = {"C0", "C1", "C2", "C3", "A0", "A1", "D0", "D1",
                                         "D2", "D3", "A2", "A3", "E0", "E1", "E2", "E3"};
// Sixteen groups of eight take the codes 0 to 127, so the clocks start at 128 and the qualifiers
// four later.
constexpr long kClockCodes = 128;
constexpr long kQualifierCodes = 132;
// The skews come from a stream of their own, so that adding them leaves the comparators' offsets
// of a seed as they were.
constexpr unsigned kSkewStream = 0x5EED0D5Eu;

}  // namespace

// FACT and CUST share one handler; Save tells them apart by the end of the command's header.
const SimHandler<SimModuleAlignment> SimModuleAlignment::kHandlers[] = {
    {"CAL:EXT:ALIG", &SimModuleAlignment::Clear},
    {"CAL:EXT:ALIG:REST", &SimModuleAlignment::Restore},
    {"CAL:EXT:ALIG?", &SimModuleAlignment::Run},
    {"CAL:EXT:ALIG:FACT", &SimModuleAlignment::Save},
    {"CAL:EXT:ALIG:CUST", &SimModuleAlignment::Save},
    {"CAL:EXT:STAT?", &SimModuleAlignment::Status},
    {"CAL:EXT:ALIG:REF", &SimModuleAlignment::NameReference},
    {"CAL:EXT:ALIG:CHAN?", &SimModuleAlignment::ChannelData},
};

SimModuleAlignment::SimModuleAlignment(BenchContext& context, const std::string& moduleSection,
                                       const std::string& source, const SimChannelMap& channels,
                                       const SimComparator& comparator, const SimReferenceClock& clock,
                                       bool tarn)
    : m_context(context), m_moduleSection(moduleSection), m_source(source), m_map(channels),
      m_comparator(comparator), m_clock(clock), m_tarn(tarn) {
    const Scenario& scenario = context.scenario();
    // A value other than 0 replaces the result of each run, even one whose channels all aligned.
    m_deskewError = long(scenario.Integer(moduleSection, "deskew_error", 0, INT32_MIN, INT32_MAX));
    const std::string save = scenario.Text(moduleSection, "deskew_save", "takes");
    if (save != "takes" && save != "ignores")
        scenario.AddProblem("[" + moduleSection + "] deskew_save: '" + save +
                            "' is neither takes nor ignores");
    m_saveIgnored = save == "ignores";
    m_factory.stamp = scenario.Integer(moduleSection, "factory_stamp", 1600000000);
    // The extra 1000 makes the two stamps differ, which is how CustomerDeskewPresent recognises a
    // customer deskew. The correction arrays start at zero either way.
    m_customer.stamp = m_factory.stamp + (scenario.Flag(moduleSection, "customer_deskew", false) ? 1000 : 0);

    const double spread = scenario.Number(moduleSection, "skew_spread_ps", 0.0, 0.0, 1e6);
    std::mt19937 random(static_cast<unsigned>(scenario.Integer(moduleSection, "seed", 1, 0, 0xFFFFFFFF)) ^
                        kSkewStream);
    std::uniform_real_distribution<double> deviation(-1.0, 1.0);
    // One draw is made per channel, in index order, whatever the spread. Changing the spread
    // therefore scales the pattern of a seed without reshuffling it: a draw of -0.25 gives -50 ps
    // at a spread of 200.
    for (double& skew : m_skew)
        skew = spread * deviation(random);
    TakeFaults(ReadFaults(scenario));
}

// Collects the faults in a value of its own and changes no member, so reading them can be separate
// from putting them in place. TakeFaults then replaces the whole earlier set.
SimModuleAlignment::Faults SimModuleAlignment::ReadFaults(const Scenario& scenario) const {
    Faults faults;
    for (const std::string& section : scenario.SectionsWithPrefix("fault.")) {
        if (scenario.Text(section, "target") != "module" ||
            scenario.Text(section, "module") != m_moduleSection)
            continue;
        const std::string kind = scenario.Text(section, "kind");
        if (kind == "restore") {
            faults.restoreKeepsCustomer = true;
            continue;
        }
        if (kind != "skew")
            continue;
        std::vector<SimChannel> named;
        // A list that does not parse or names nothing is recorded as a problem and drops this
        // fault alone; the remaining sections are still read.
        if (!m_map.ParseList(scenario.Text(section, "channel"), named) || named.empty()) {
            scenario.AddProblem("[" + section + "] needs channel = <channels of the module>");
            continue;
        }
        const double skew = scenario.Number(section, "skew_ps", kFaultSkewPs, -1e6, 1e6);
        for (SimChannel channel : named)
            faults.skews.emplace_back(channel, skew);
    }
    return faults;
}

std::optional<bool> SimModuleAlignment::Handle(const SimCommand& command, std::string& answer) {
    return SimDispatch(*this, kHandlers, command, answer);
}

void SimModuleAlignment::Reset() {
    m_reference.clear();
}

// A fault replaces the drawn skew and is not added to it. The loop runs to the end, so the last
// fault that names the channel counts.
double SimModuleAlignment::SkewPs(SimChannel channel) const {
    double skew = m_skew[Index(channel)];
    for (const auto& [faulty, faultSkew] : m_faults.skews) {
        if (faulty == channel)
            skew = faultSkew;
    }
    return skew;
}

// Corrections are stored with the opposite sign, so the sum is what remains: a skew of 300 ps
// saved as -300 leaves 0, and a fault that later sets the skew to 2500 leaves 2200.
double SimModuleAlignment::ResidualSkewPs(SimChannel channel) const {
    return SkewPs(channel) + m_customerCorrection[Index(channel)];
}

// The drive is a matter of the whole probe, while being stuck and the threshold belong to the
// channel, so channels of one driven probe can differ.
bool SimModuleAlignment::SeesEdges(SimChannel channel) const {
    const SimReferenceClock::Drive drive = m_clock.DriveOf(channel.probe);
    return drive.edges && drive.outputsOn && !m_comparator.IsStuck(channel) &&
           SimDeskewSignal::InSwing(m_comparator.EffectiveThreshold(channel), drive.middleVolts);
}

// The module names a data channel as "A2:0"; the lists of its commands write "A2[0]".
std::optional<SimChannel> SimModuleAlignment::ReferenceChannel() const {
    std::string name = m_reference;
    const size_t colon = name.find(':');
    if (colon != std::string::npos)
        name = name.substr(0, colon) + "[" + name.substr(colon + 1) + "]";
    std::vector<SimChannel> channels;
    // The name has to come down to exactly one channel; a name that stands for several counts as
    // no reference.
    if (name.empty() || !m_map.ParseList(name, channels) || channels.size() != 1)
        return std::nullopt;
    return channels[0];
}

bool SimModuleAlignment::ReferenceSeesEdges() const {
    const std::optional<SimChannel> reference = ReferenceChannel();
    return reference && SeesEdges(*reference);
}

long SimModuleAlignment::CodeOf(SimChannel channel) const {
    const std::string name = m_map.HardwareName(channel);
    // From 32 up the name decides: "CK3" gives 128 + 3 = 131. The number is the third character,
    // and a name of another length counts as number 0.
    if (channel.channel >= 32) {
        const long number = name.size() == 3 ? long(name[2] - '0') : 0;
        return (name.rfind("CK", 0) == 0 ? kClockCodes : kQualifierCodes) + number;
    }
    const std::string group = name.substr(0, 2);
    for (long index = 0; index < 16; ++index) {
        if (group == kCodeGroups[index]) {
            // "A2" is group 10, so its bit 5 gives 10 * 8 + 5 = 85. Only bit 0 of C0 comes out as
            // 0, which Align returns for success, hence its separate code.
            const long code = index * 8 + channel.channel % 8;
            return code == 0 ? kFirstChannelCode : code;
        }
    }
    return kFirstChannelCode;
}

void SimModuleAlignment::DropHeld(int probe) {
    for (int c = 0; c < SimChannelMap::kChannelsPerProbe; ++c)
        m_held[Index({probe, c})].reset();
}

// Empties the held corrections of all probes and forgets their runs, so ChannelData goes back to
// "1,0,0". The stored corrections stay.
bool SimModuleAlignment::Clear(const SimCall& call, std::string&) {
    m_held = {};
    m_ran = {};
    return call.command.args.empty();
}

bool SimModuleAlignment::Restore(const SimCall& call, std::string&) {
    if (m_faults.restoreKeepsCustomer) {
        m_context.transcript().Event(m_source, "fault: the customer deskew stays");
    } else {
        // Stamp and corrections move together: equal stamps mean that no customer deskew is
        // present, and the two arrays must then agree.
        m_customer = m_factory;
        m_customerCorrection = m_factoryCorrection;
    }
    return call.command.args.empty();
}

// When this returns true, `run` has at least one channel; Align relies on that when it takes
// run.front().
bool SimModuleAlignment::RunChannels(int probe, const std::vector<std::string>& texts,
                                     std::vector<SimChannel>& run) const {
    run.clear();
    for (const std::string& text : texts) {
        std::vector<SimChannel> named;
        if (TrimSpace(text).empty())
            continue;
        if (!m_map.ParseList(text, named))
            return false;
        for (SimChannel channel : named) {
            // A channel named twice is taken once, which keeps the channel counts in the
            // transcript right.
            if (channel.probe == probe && std::find(run.begin(), run.end(), channel) == run.end())
                run.push_back(channel);
        }
    }
    if (run.empty()) {
        for (int c = 0; c < SimChannelMap::kChannelsPerProbe; ++c)
            run.push_back({probe, c});
    }
    return true;
}

// Works in two passes: first the edges, and only when none is missing the size of the skews.
// `held` has to come in empty, as a run without edges returns before touching it.
long SimModuleAlignment::Align(const std::vector<SimChannel>& run,
                               std::vector<std::pair<SimChannel, double>>& held) const {
    const bool referenced = m_tarn || !m_reference.empty();
    std::vector<long> noEdge;
    for (SimChannel channel : run) {
        // Without a reference on the older generations each channel lands in this list, so the run
        // answers the lowest code among them.
        if (!referenced || !SeesEdges(channel))
            noEdge.push_back(CodeOf(channel));
    }
    if (!m_tarn && referenced && !ReferenceSeesEdges()) {
        const std::optional<SimChannel> reference = ReferenceChannel();
        // The reference's code competes with those of the run, so the answer can be a channel
        // outside the run. A reference that resolves to no channel has no code, and the run's
        // first channel stands in.
        noEdge.push_back(CodeOf(reference ? *reference : run.front()));
    }
    if (!noEdge.empty())
        return *std::min_element(noEdge.begin(), noEdge.end());
    std::vector<long> beyond;
    for (SimChannel channel : run) {
        const double skew = SkewPs(channel);
        // A skew of exactly 1000 ps, in either direction, can still be corrected.
        if (std::fabs(skew) > kCorrectablePs)
            beyond.push_back(CodeOf(channel));
        else
            held.emplace_back(channel, -skew);
    }
    // With skews of 300 and 2500 ps an older module answers the second channel's code and holds
    // nothing; a Tarn module answers 0 and holds -300 for the first channel only.
    if (!m_tarn && !beyond.empty()) {
        held.clear();
        return *std::min_element(beyond.begin(), beyond.end());
    }
    return 0;
}

// CAL:EXT:ALIG? probe[, "text"[, "text"[, "text"]]]
bool SimModuleAlignment::Run(const SimCall& call, std::string& answer) {
    std::vector<std::string> args = call.Arguments();
    if (args.empty() || args.size() > 4)
        return false;
    // The range is checked on the wide value, before the casts to int and size_t below.
    std::optional<long long> probe = SimParseInteger(args[0]);
    if (!probe || *probe < 0 || *probe >= m_map.Probes())
        return false;
    std::vector<std::string> texts;
    for (size_t i = 1; i < args.size(); ++i) {
        std::optional<std::string> text = SimUnquote(args[i]);
        if (!text)
            return false;
        texts.push_back(*text);
    }
    std::vector<SimChannel> run;
    if (!RunChannels(int(*probe), texts, run))
        return false;
    std::vector<std::pair<SimChannel, double>> held;
    long code = Align(run, held);
    // Clearing `held` here keeps the rule that a code other than 0 comes with no corrections, so
    // the transcript reports 0 channels aligned.
    if (m_deskewError != 0) {
        code = m_deskewError;
        held.clear();
    }
    // This happens whatever the code: a failed run also loses the probe's earlier corrections, and
    // ChannelData then answers flag 1 with positions instead of "1,0,0".
    DropHeld(int(*probe));
    m_ran[size_t(*probe)] = true;
    if (code == 0) {
        for (const auto& [channel, correction] : held)
            m_held[Index(channel)] = correction;
    }
    m_context.transcript().Event(
        m_source, "deskew of probe " + std::to_string(*probe) + ": " + std::to_string(held.size()) + " of " +
                      std::to_string(run.size()) + " channels aligned, code " + std::to_string(code));
    answer += std::to_string(code);
    return true;
}

// CAL:EXT:ALIG:FACT|CUST <stamp>: what the runs hold becomes the stored alignment.
bool SimModuleAlignment::Save(const SimCall& call, std::string&) {
    std::optional<long long> stamp = SimParseInteger(call.command.args);
    if (!stamp)
        return false;
    // The command succeeds as usual, but stamps, stored corrections and held corrections all stay
    // as they were.
    if (m_saveIgnored) {
        m_context.transcript().Event(m_source, "fault: the deskew save is not kept");
        return true;
    }
    const bool factory = call.command.header.ends_with("FACT");
    std::array<double, kChannels>& stored = factory ? m_factoryCorrection : m_customerCorrection;
    // Channels that hold nothing keep their stored value, so saving after a run on probe 0 alone
    // leaves the other probes' alignment intact.
    for (size_t i = 0; i < kChannels; ++i) {
        if (m_held[i])
            stored[i] = *m_held[i];
    }
    if (factory) {
        m_factory = {0, *stamp};
        // A factory save carries the customer alignment along: the array is copied here and the
        // same stamp is set below, so no customer deskew remains.
        m_customerCorrection = m_factoryCorrection;
    }
    m_customer = {0, *stamp};
    m_held = {};
    m_ran = {};
    return true;
}

bool SimModuleAlignment::Status(const SimCall& call, std::string& answer) {
    answer += plat::FormatC("\"%lld %lld %lld %lld\"", m_factory.value, m_factory.stamp, m_customer.value,
                            m_customer.stamp);
    return call.command.args.empty();
}

bool SimModuleAlignment::NameReference(const SimCall& call, std::string&) {
    std::optional<std::string> name = SimUnquote(call.command.args);
    if (!name || name->empty())
        return false;
    // The name is not checked against the channel map. One that fits no channel is accepted here
    // and, on the older generations, makes the next run fail.
    m_reference = *name;
    return true;
}

bool SimModuleAlignment::ChannelData(const SimCall& call, std::string& answer) {
    std::optional<std::string> list = SimUnquote(call.command.args);
    std::vector<SimChannel> channels;
    if (!list || !m_map.ParseList(*list, channels) || channels.size() != 1)
        return false;
    const SimChannel channel = channels[0];
    if (!m_ran[size_t(channel.probe)]) {
        answer += "\"1,0,0\"";
        return true;
    }
    // The positions depend on the channel's place and not on its skew: channel 5 of probe 1 gives
    // 100 + 15 + 17 = 132, and an end of 172.
    const int start = 100 + 3 * channel.channel + 17 * channel.probe;
    answer += plat::FormatC("\"%d,%d,%d\"", m_held[Index(channel)] ? 0 : 1, start, start + 40);
    return true;
}

}  // namespace sim
