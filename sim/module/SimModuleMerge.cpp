/*
 * Answers the merged-deskew commands of a simulated bench module. The constructor takes delay,
 * jitter and seed from the scenario, and PlaceAt may later adjust the delay to the slot. An
 * alignment run asks SimModuleAlignment which channels see edges and keeps them in m_sawEdges,
 * from which the channel query then takes its flag. Factory and customer delays are only stored
 * and reported; the replies are not computed from them.
 */
#include "sim/module/SimModuleMerge.h"

#include <algorithm>

#include "sim/core/BenchContext.h"
#include "sim/core/SimText.h"
#include "sim/module/SimModuleAlignment.h"

namespace sim {
namespace {

// The jitter comes from streams of its own, so that it leaves the other parts' draws of a seed
// as they were.
constexpr unsigned kReplyStream = 0x3E46E001u;
// Apart from the reply stream, so that the number of delay queries has no effect on the jitter of
// the channels.
constexpr unsigned kChannelStream = 0x3E46E002u;

}  // namespace

const SimHandler<SimModuleMerge> SimModuleMerge::kHandlers[] = {
    {"CAL:WELD:EXT:ALIG", &SimModuleMerge::ClearDelay},
    {"CAL:WELD:EXT:ALIG?", &SimModuleMerge::Delay},
    {"CAL:WELD:EXT:ALIG:CHAN?", &SimModuleMerge::ChannelData},
    {"CAL:WELD:EXT:ALIG:FACT", &SimModuleMerge::SaveFactory},
    {"CAL:WELD:EXT:ALIG:CUST", &SimModuleMerge::SaveCustomer},
    {"CAL:WELD:EXT:ALIG:CUST?", &SimModuleMerge::CustomerQuery},
};

SimModuleMerge::SimModuleMerge(BenchContext& context, const std::string& moduleSection,
                               const std::string& source, const SimChannelMap& channels,
                               const SimModuleAlignment& alignment)
    : m_context(context), m_source(source), m_map(channels), m_alignment(alignment) {
    const Scenario& scenario = context.scenario();
    // The slot's range is the frame server's to check.
    const long slot = long(scenario.Integer(moduleSection, "slot", 1, 0, 255));
    m_mergeDelay = long(scenario.Integer(moduleSection, "merge_delay", 100 + slot, INT32_MIN, INT32_MAX));
    // Remembered because the value alone cannot show whether it was given; PlaceAt must not
    // replace one that was, even if it equals the default.
    m_delayGiven = scenario.Has(moduleSection, "merge_delay");
    // The lower limit of 0 keeps the range from -jitter to +jitter valid for the distributions,
    // which need their minimum not to exceed their maximum.
    m_mergeJitter = long(scenario.Integer(moduleSection, "merge_jitter", 0, 0, 1000000));
    m_mergeAlign = long(scenario.Integer(moduleSection, "merge_align", 0, INT32_MIN, INT32_MAX));
    m_customerPresent = scenario.Flag(moduleSection, "customer_merge", false);
    const unsigned seed = unsigned(scenario.Integer(moduleSection, "seed", 1, 0, 0xFFFFFFFF));
    m_random.seed(seed ^ kReplyStream);
    std::mt19937 channelRandom(seed ^ kChannelStream);
    std::uniform_int_distribution<long> jitter(-m_mergeJitter, m_mergeJitter);
    // Drawn once for the whole array, whatever the number of probes in use, so a channel reports
    // the same mean on each query.
    for (long& value : m_channelJitter)
        value = jitter(channelRandom);
}

std::optional<bool> SimModuleMerge::Handle(const SimCommand& command, std::string& answer) {
    return SimDispatch(*this, kHandlers, command, answer);
}

void SimModuleMerge::PlaceAt(int slot) {
    if (!m_delayGiven)
        m_mergeDelay = 100 + slot;
}

// Adds the delay at the time of the call, so a later PlaceAt moves all channels together: a delay
// of 103 and a jitter of -4 give 99.
long SimModuleMerge::ChannelMean(SimChannel channel) const {
    return m_mergeDelay +
           m_channelJitter[size_t(channel.probe * SimChannelMap::kChannelsPerProbe + channel.channel)];
}

// On failure the list may hold the numbers read so far. The callers pass a local vector and store
// it only on success, so a bad list leaves the stored arrays intact.
bool SimModuleMerge::Numbers(const SimCall& call, std::vector<long>& numbers) {
    numbers.clear();
    for (const std::string& text : call.Arguments()) {
        std::optional<long long> value = SimParseInteger(text);
        if (!value || *value < INT32_MIN || *value > INT32_MAX)
            return false;
        numbers.push_back(long(*value));
    }
    return true;
}

bool SimModuleMerge::ClearDelay(const SimCall& call, std::string&) {
    // There is no working delay to clear in this simulation, so the command only has to come
    // without arguments.
    return call.command.args.empty();
}

bool SimModuleMerge::Delay(const SimCall& call, std::string& answer) {
    std::vector<std::string> args = call.Arguments();
    if (args.empty() || (args.size() == 1 && TrimSpace(args[0]).empty())) {
        long delay = m_mergeDelay;
        // A result below zero is raised to 0, so that jitter cannot look like the -1 of a missing
        // edge: 10 with a draw of -18 answers 0.
        if (delay >= 0 && m_mergeJitter > 0)
            delay = std::max(
                0L, delay + std::uniform_int_distribution<long>(-m_mergeJitter, m_mergeJitter)(m_random));
        // Comes after the draw, so the random sequence moves on equally whether or not the
        // reference sees edges.
        if (!m_alignment.ReferenceSeesEdges())
            delay = -1;
        answer += std::to_string(delay);
        return true;
    }
    if (args.size() < 2 || args.size() > 3)
        return false;
    std::optional<long long> probe = SimParseInteger(args[0]);
    // The offset must be an integer, but its value does not affect the run.
    if (!probe || *probe < 0 || *probe >= m_map.Probes() || !SimParseInteger(args[1]))
        return false;
    std::vector<SimChannel> named;
    if (args.size() == 3) {
        std::optional<std::string> groups = SimUnquote(args[2]);
        if (!groups || !m_map.ParseList(*groups, named))
            return false;
    }
    std::vector<SimChannel> run;
    for (SimChannel channel : named) {
        if (channel.probe == int(*probe))
            run.push_back(channel);
    }
    // Also the case when all the channels named belong to other probes: the whole probe is then
    // run.
    if (run.empty()) {
        for (int c = 0; c < SimChannelMap::kChannelsPerProbe; ++c)
            run.push_back({int(*probe), c});
    }
    // Reached only once the arguments are accepted, so a refused command keeps the result of the
    // previous run.
    m_sawEdges.clear();
    for (SimChannel channel : run) {
        if (m_alignment.SeesEdges(channel))
            m_sawEdges.push_back(channel);
    }
    m_context.transcript().Event(m_source, "merged deskew of probe " + std::to_string(*probe) + ": " +
                                               std::to_string(m_sawEdges.size()) + " of " +
                                               std::to_string(run.size()) + " channels saw the edges");
    // The answer is the configured code, even if no channel saw an edge; that shows only in the
    // transcript and the channel flags.
    answer += std::to_string(m_mergeAlign);
    return true;
}

bool SimModuleMerge::ChannelData(const SimCall& call, std::string& answer) {
    std::optional<std::string> list = SimUnquote(call.command.args);
    std::vector<SimChannel> channels;
    if (!list || !m_map.ParseList(*list, channels) || channels.size() != 1)
        return false;
    const SimChannel channel = channels[0];
    const bool sawEdges = std::find(m_sawEdges.begin(), m_sawEdges.end(), channel) != m_sawEdges.end();
    const long mean = ChannelMean(channel);
    // A mean of 99 for a channel that saw the edges reads "0,74,124,99".
    answer += "\"" + std::to_string(sawEdges ? 0 : 1) + "," + std::to_string(mean - kWindow) + "," +
              std::to_string(mean + kWindow) + "," + std::to_string(mean) + "\"";
    return true;
}

bool SimModuleMerge::SaveFactory(const SimCall& call, std::string&) {
    std::vector<long> delays;
    if (!Numbers(call, delays) || delays.empty())
        return false;
    m_factory = delays;
    return true;
}

// Three values are one position's delay and stamp; any other count is the whole array.
bool SimModuleMerge::SaveCustomer(const SimCall& call, std::string&) {
    std::vector<long> values;
    if (!Numbers(call, values) || values.empty())
        return false;
    // The values 2, 140, 7 set position 2 to delay 140 and stamp 7 and leave the customer array
    // alone. An array of exactly three delays therefore cannot be sent as such.
    if (values.size() == 3)
        m_positions[values[0]] = {values[1], values[2]};
    else
        m_customer = values;
    m_customerPresent = true;
    return true;
}

bool SimModuleMerge::CustomerQuery(const SimCall& call, std::string& answer) {
    // Uses the flag and not the containers, which are both still empty when customer_merge = yes
    // sets it at the start.
    answer += m_customerPresent ? "\"1\"" : "\"0\"";
    return call.command.args.empty();
}

}  // namespace sim
