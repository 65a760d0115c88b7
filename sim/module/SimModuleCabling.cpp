/*
 * Keeps what is plugged into a module's probe connectors and answers header queries from it. Read
 * turns the scenario into a full set of four connectors, each with its reply text already built,
 * and adds the header faults. The constructor installs the first set directly, while Take swaps in
 * a later one and logs the differences. HeaderReply applies a connector's fault only when the
 * reply is asked for, so the stored text stays whole. The fixture outputs are the one part that a
 * command changes, through TestFixture.
 */
#include "sim/module/SimModuleCabling.h"

#include <sstream>

#include "sim/core/BenchContext.h"
#include "sim/core/SimText.h"

namespace sim {
namespace {

// Splits at whitespace of any length, so a blank text gives no words at all.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Keeps empty fields, as their positions matter: "1,,x" gives three. An empty reply still gives
// one empty field, so the result has a first element, which WithFault writes to.
std::vector<std::string> Fields(const std::string& reply) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t comma = reply.find(',', start);
        // Without a further comma the count becomes huge, and substr cuts it to the rest of the
        // text.
        fields.push_back(reply.substr(start, comma - start));
        if (comma == std::string::npos)
            return fields;
        start = comma + 1;
    }
}

std::string Join(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i)
        out += (i ? "," : "") + fields[i];
    return out;
}

std::string WithFault(const std::string& reply, const std::string& fault) {
    std::vector<std::string> fields = Fields(reply);
    // Field 2 is the model or fixture name, so a probe's 14 fields become 13. The reply "0" of an
    // empty connector has a single field and stays as it is.
    if (fault == "missing-field" && fields.size() > 2)
        fields.erase(fields.begin() + 2);
    else if (fault == "bad-status")
        fields[0] = "7";
    else if (fault == "wrong-length")
        fields.push_back("0");
    return Join(fields);
}

}  // namespace

const SimHandler<SimModuleCabling> SimModuleCabling::kHandlers[] = {
    {"SYST:CONF:PROB:HEAD?", &SimModuleCabling::HeaderQuery},
    {"SYST:CONF:PROB:DESK", &SimModuleCabling::TestFixture},
};

SimModuleCabling::SimModuleCabling(BenchContext& context, const std::string& moduleSection,
                                   const std::string& source, int probes)
    : m_context(context), m_moduleSection(moduleSection), m_source(source), m_probes(probes) {
    m_connectors = Read(context.scenario());
}

// Builds a new set and leaves the connectors in use alone. The faults have to come second, because
// ReadCabling resets each connector and would wipe them.
SimModuleCabling::Connectors SimModuleCabling::Read(const Scenario& scenario) const {
    Connectors connectors;
    for (const std::string& section : scenario.SectionsWithPrefix("cabling.")) {
        if (scenario.Text(section, "module") == m_moduleSection)
            ReadCabling(scenario, section, connectors);
    }
    ReadFaults(scenario, connectors);
    return connectors;
}

void SimModuleCabling::Take(const Connectors& connectors) {
    for (int s = 0; s < int(m_connectors.size()); ++s) {
        Connector& now = m_connectors[size_t(s)];
        const Connector& next = connectors[size_t(s)];
        // A differing header fault does not count as a change of cabling: it is taken over below,
        // but without an event and with the outputs kept.
        const bool changed = now.plug != next.plug || now.mic != next.mic || now.reply != next.reply;
        // The outputs are set by command and not by the scenario, so they are saved before the
        // assignment below overwrites them. The event also has to come first, as it quotes the old
        // text.
        const FixtureOutputs outputs = now.outputs;
        if (changed && s < m_probes)
            m_context.transcript().Event(m_source, "cabling: section " + std::to_string(s) + " = " +
                                                       next.written + " (was " + now.written + ")");
        now = next;
        if (!changed)
            now.outputs = outputs;
    }
}

void SimModuleCabling::ReadCabling(const Scenario& scenario, const std::string& section,
                                   Connectors& connectors) const {
    for (int s = 0; s < int(connectors.size()); ++s) {
        const std::string n = std::to_string(s);
        Connector& connector = connectors[size_t(s)];
        // Each cabling section starts all four connectors afresh, so a second section for the same
        // module replaces the first entirely, including connectors it does not mention.
        connector = Connector{};
        connector.written = std::string(TrimSpace(scenario.Text(section, "section." + n, "none")));
        std::vector<std::string> words = Words(connector.written);
        const std::string kind = words.empty() ? "none" : ToLower(words[0]);
        const std::string id = std::to_string(scenario.Integer(section, "id." + n, 1));
        if (kind == "none") {
            connector.plug = Plug::None;
        } else if (kind == "mic") {
            connector.plug = Plug::Mic;
            // The cable's number is checked before it is narrowed.
            std::optional<long long> cable = words.size() > 1 ? SimParseInteger(words[1]) : s;
            // A number that is unreadable or outside 0 to 3 becomes -1, the value MicAt also gives
            // for no cable. A plain "mic" in section 2 means cable 2.
            connector.mic = cable && *cable >= 0 && *cable <= 3 ? int(*cable) : -1;
            if (connector.mic < 0 || connector.mic > 3)
                scenario.AddProblem("[" + section + "] section." + n + ": the MIC cable is 0 to 3");
            // Four leading fields, three empty ones and seven zeros make the 14 fields of a probe
            // header.
            connector.reply = "1," + id + ",MIC,MIC" + std::to_string(connector.mic) + ",,,,0,0,0,0,0,0,0";
        } else if (kind == "probe" && words.size() >= 2) {
            connector.plug = Plug::Probe;
            connector.model = words[1];
            // Without a serial number the section's digit completes one: section 1 reports
            // "B000001".
            std::string serial = words.size() > 2 ? words[2] : "B00000" + n;
            connector.reply = "1," + id + "," + words[1] + "," + serial + ",,,,0,0,0,0,0,0,0";
        } else if (kind == "fixture") {
            connector.plug = Plug::Fixture;
            std::string companion = words.size() > 1 ? words[1] : "";
            connector.companion = companion;
            // A threshold that does not parse counts as 0.75 V here, while the reply below repeats
            // the scenario's text as written.
            connector.thresholdVolts =
                SimParseFraction(scenario.Text(section, "threshold." + n, "0.75")).value_or(0.75);
            connector.reply = "10," + id + ",DK" + companion + ",,,," +
                              scenario.Text(section, "cal_date." + n, "2024-01-15") + "," +
                              std::to_string(scenario.Integer(section, "cal_status." + n, 0)) + "," +
                              std::to_string(scenario.Integer(section, "cal_value." + n, 120)) + "," +
                              scenario.Text(section, "threshold." + n, "0.75");
        } else {
            // A "probe" without a model name ends up here too. The connector then stays empty and
            // replies "0", though `written` keeps the text for the transcript.
            scenario.AddProblem("[" + section + "] section." + n + ": '" +
                                scenario.Text(section, "section." + n) +
                                "' is none of none, mic <n>, probe <model> [serial], fixture [companion]");
        }
        // Comes last so that it overrides the reply built for any kind. Only the text changes; the
        // plug and its other data stay as cabled.
        if (scenario.Has(section, "header." + n))
            connector.reply = scenario.Text(section, "header." + n);
    }
}

void SimModuleCabling::ReadFaults(const Scenario& scenario, Connectors& connectors) const {
    for (const std::string& section : scenario.SectionsWithPrefix("fault.")) {
        if (scenario.Text(section, "target") != "module" ||
            scenario.Text(section, "module") != m_moduleSection || scenario.Text(section, "kind") != "header")
            continue;
        // The bounds are those of the array and not of the module's width, so a fault may name a
        // connector the module does not have; HeaderReply then answers "0" without it.
        int64_t at = scenario.Integer(section, "section", 0, 0, int64_t(connectors.size()) - 1);
        std::string fault = scenario.Text(section, "header");
        if (fault != "missing-field" && fault != "bad-status" && fault != "wrong-length") {
            scenario.AddProblem("[" + section + "] header: '" + fault +
                                "' is none of missing-field, bad-status, wrong-length");
            continue;
        }
        // A connector has room for one fault, so a later section that names it replaces the
        // earlier fault.
        connectors[size_t(at)].fault = fault;
    }
}

std::optional<bool> SimModuleCabling::Handle(const SimCommand& command, std::string& answer) {
    return SimDispatch(*this, kHandlers, command, answer);
}

// Only the fixture outputs go back to off; the plugs and the header faults belong to the scenario
// and stay.
void SimModuleCabling::Reset() {
    for (Connector& connector : m_connectors)
        connector.outputs = {};
}

SimModuleCabling::Plug SimModuleCabling::PlugAt(int section) const {
    return section >= 0 && section < m_probes ? m_connectors[size_t(section)].plug : Plug::None;
}

const SimModuleCabling::Connector& SimModuleCabling::ConnectorAt(int section) const {
    // Static, so that the returned reference stays valid after the call.
    static const Connector kEmpty;
    return section >= 0 && section < m_probes ? m_connectors[size_t(section)] : kEmpty;
}

int SimModuleCabling::MicAt(int section) const {
    // PlugAt has checked the range by the time the array is indexed: outside it, the plug is None.
    return PlugAt(section) == Plug::Mic ? m_connectors[size_t(section)].mic : -1;
}

std::string SimModuleCabling::HeaderReply(int section) const {
    if (section < 0 || section >= m_probes)
        return "0";
    const Connector& connector = m_connectors[size_t(section)];
    if (connector.fault.empty())
        return connector.reply;
    return WithFault(connector.reply, connector.fault);
}

bool SimModuleCabling::HeaderQuery(const SimCall& call, std::string& answer) {
    std::optional<long long> section = SimParseInteger(call.command.args);
    if (!section)
        return false;
    const int s = int(*section);
    // The event is written here and not in HeaderReply, so calling that method directly leaves no
    // trace in the transcript.
    if (s >= 0 && s < m_probes && !m_connectors[size_t(s)].fault.empty())
        m_context.transcript().Event(m_source, "fault: header of section " + std::to_string(s) + " " +
                                                   m_connectors[size_t(s)].fault);
    // A number beyond the module's width, such as 9, is still a valid query and answers "0"; only
    // an argument that is no integer is refused.
    answer += HeaderReply(s);
    return true;
}

// SYST:CONF:PROB:DESK probe, deskew, polarity, delay: the test fixture's pulse outputs.
bool SimModuleCabling::TestFixture(const SimCall& call, std::string& answer) {
    (void)answer;
    std::vector<std::string> args = call.Arguments();
    if (args.size() != 4)
        return false;
    // All four values are parsed and the probe is checked before anything is stored, so a refused
    // command leaves the outputs as they were.
    std::optional<long long> values[4];
    for (size_t i = 0; i < 4; ++i) {
        values[i] = SimParseInteger(args[i]);
        if (!values[i])
            return false;
    }
    if (*values[0] < 0 || *values[0] >= m_probes)
        return false;
    FixtureOutputs& outputs = m_connectors[size_t(*values[0])].outputs;
    // Values other than 0 count as on, for the polarity too; the delay is kept as sent.
    outputs.deskew = *values[1] != 0;
    outputs.polarity = *values[2] != 0;
    outputs.delay = long(*values[3]);
    return true;
}

}  // namespace sim
