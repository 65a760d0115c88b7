/*
 * Simulates one bench module as an instrument that answers text messages, set up from its section
 * of the scenario. OnMessage passes a message to Answer, which splits it into commands, runs them
 * through Handle, joins the query answers and lets scenario faults alter the result. Handle tries
 * this class's own header table first and then offers the command to the parts. Read and Take
 * bring changed scenario state into a running module. After JoinBackplane, Publish shows the
 * module's card to its neighbours, and Answer and Take both end their state changes with it.
 */
#include "sim/module/SimModule.h"

#include <algorithm>
#include <cctype>

#include "platform/os/Locale.h"
#include "sim/core/BenchContext.h"
#include "sim/core/ScenarioKeys.h"
#include "sim/core/SimText.h"

namespace sim {
namespace {

std::vector<std::string> Arguments(std::string_view args) {
    return SimArguments(args);
}

// Accepts a scenario integer with surrounding space, limited to 32 bits so that later casts to int
// lose nothing. On failure value is left as it was.
bool ParseLong(std::string_view text, long& value) {
    std::optional<int64_t> parsed = ParseScenarioInteger(TrimSpace(text));
    if (!parsed || *parsed < INT32_MIN || *parsed > INT32_MAX)
        return false;
    value = static_cast<long>(*parsed);
    return true;
}

struct WeldReply {
    const char* connectors;
    const char* reply;
};
// What SYST:CONF:WELD:RES? answers: the module's place at the end of a merged set names the
// side without a connector ("LEFT": the left end, so only the right connector).
constexpr WeldReply kWeldReplies[] = {
    {"both", "BOTH"},
    {"left", "RIGHT"},
    {"right", "LEFT"},
    {"none", "NONE"},
};

}  // namespace

// Headers are matched whole, in upper case; the handler gets what follows the header.
const SimModule::Command SimModule::kCommands[] = {
    {"*CLS", &SimModule::Nothing},
    {"*IDN?", &SimModule::Identify},
    {"*OPC?", &SimModule::OperationComplete},
    {"*RST", &SimModule::Reset},
    {"SYST:CONF:WIDT?", &SimModule::Width},
    {"SYSTEM:CONFIGURE:WIDTH?", &SimModule::Width},
    {"SYST:CONF:WELD:RES?", &SimModule::WeldConnectors},
    {"SYST:CONF:WELD:MOD", &SimModule::WeldMode},
    {"TEST:RES:NUMB?", &SimModule::WeldTest},
    {"CAL:WELD:INIT", &SimModule::WeldCalInit},
    {"CAL:WELD:FIN", &SimModule::WeldCalFinish},
    {"CAL:WELD:STEP?", &SimModule::WeldCalStep},
    {"CAL:WELD:SCPV", &SimModule::WeldCalScpv},
    {"SOUR:CLOC", &SimModule::Nothing},
    {"STAR:MAST", &SimModule::Nothing},
    {"STAR:SLAV", &SimModule::Nothing},
    {"STAR:EXT", &SimModule::Nothing},
    {"STAT:FIN:BLOC?", &SimModule::BlockStatus},
    {"CLE", &SimModule::Clear},
    {"PROBE:MAP", &SimModule::ProbeMap},
    {"SYST:CONF:AOUT", &SimModule::AnalogOutput},
};

namespace {

// The probes a width reply gives, as the bench's parts count them.
int ProbesOfWidth(const std::string& width) {
    // Integer division drops an incomplete probe: at 34 channels a probe, 136 gives 4 and 135
    // gives 3. Text that is no number, zero or a negative width gives 0 probes.
    std::optional<long long> channels = SimParseInteger(width);
    return channels && *channels > 0 ? int(*channels / SimChannelMap::kChannelsPerProbe) : 0;
}

}  // namespace

void SimModule::DeclareKeys(ScenarioKeys& keys) {
    const std::vector<ScenarioKey> module = {
        "identity", "maker", "model", "serial", "firmware", "width",
        // merge cables and the merged set
        "weld", "weld_reply", "weld_test_fail", "weld_cal_c", "weld_cal_d", "weld_cal_e", "weld_cal_f",
        "weld_cal_odd", "weld_cal_fail_step", "block_fields",
        // SimModuleMerge
        "merge_delay", "merge_jitter", "merge_align", "customer_merge",
        // SimComparator
        "threshold", "hysteresis_mv", "gain_error", "offset_mv", "offset_spread_mv", "seed",
        // SimInputResistance
        "ir_error", "ir_spread",
        // SimModuleAcquisition
        "samples", "trigger_position", "clock_counts_per_ms", "missed_pulses", "timestamp_base",
        // SimModuleCalibration
        "setup_hold_error",
        // SimModuleAlignment
        "skew_spread_ps", "deskew_error", "deskew_save", "factory_stamp", "customer_deskew",
        // SimReferenceClock
        "timebase_delta"};
    // Both prefixes share one list, so a key added to it is accepted in either kind of section.
    keys.Section("module.", module);
    keys.Section("resource.", module);
    const int probes = SimChannelMap::kMaxProbes;
    // SimModuleCabling and SimReferenceClock
    keys.Section("cabling.",
                 {"module", ScenarioKey::Numbered("section.", probes), ScenarioKey::Numbered("id.", probes),
                  ScenarioKey::Numbered("cal_date.", probes), ScenarioKey::Numbered("cal_status.", probes),
                  ScenarioKey::Numbered("cal_value.", probes), ScenarioKey::Numbered("threshold.", probes),
                  ScenarioKey::Numbered("header.", probes), ScenarioKey::Numbered("clock_ppm.", probes)});
    // reply and long here; header (SimModuleCabling), stuck and comparator (SimComparator),
    // input_resistance (SimInputResistance), timebase (SimReferenceClock), restore and skew
    // (SimModuleAlignment)
    keys.FaultTarget("module",
                     {"module", "match", "reply", "after", "count", "length", "section", "header", "channel",
                      "level", "result", "gain_error", "offset_mv", "ir_error", "skew_ps"});
}

// The channel map is built from m_section in the initialiser list, so m_section has to be declared
// before m_channels in the class. A section without a width counts as 136 channels.
SimModule::SimModule(BenchContext& context, std::string section, std::string source)
    : m_context(context), m_section(std::move(section)), m_source(std::move(source)),
      m_channels(ProbesOfWidth(context.scenario().Text(m_section, "width", "136"))) {
    const Scenario& scenario = context.scenario();
    // The parts receive references to parts built earlier, so this order is the dependency order:
    // cabling before comparator, both before the clock, and alignment before merge. Moving a line
    // up can dereference an empty pointer.
    m_cabling = std::make_unique<SimModuleCabling>(context, m_section, m_source, m_channels.Probes());
    m_comparator = std::make_unique<SimComparator>(context, m_section, m_channels, *m_cabling);
    m_clock = std::make_unique<SimReferenceClock>(context, m_section, m_channels, *m_cabling);
    m_inputResistance = std::make_unique<SimInputResistance>(
        context, m_section, m_channels, *m_cabling,
        SimReferenceClock::IsTarnModelCode(scenario.Integer(m_section, "model_code", 0x5A1)));
    m_setup = std::make_unique<SimModuleSetup>(m_channels);
    m_acquisition = std::make_unique<SimModuleAcquisition>(context, m_section, m_source, m_channels,
                                                           *m_comparator, *m_setup, *m_clock);
    m_calibration =
        std::make_unique<SimModuleCalibration>(context, m_section, m_source, m_channels, *m_comparator);
    m_alignment = std::make_unique<SimModuleAlignment>(
        context, m_section, m_source, m_channels, *m_comparator, *m_clock,
        SimReferenceClock::IsTarnModelCode(scenario.Integer(m_section, "model_code", 0x5A1)));
    m_merge = std::make_unique<SimModuleMerge>(context, m_section, m_source, m_channels, *m_alignment);
    // These setters close the links that construction order can't: the comparator was built before
    // the clock and the input resistance, and those two before the calibration.
    m_clock->SetCalibration(m_calibration.get());
    m_comparator->SetReferenceClock(m_clock.get());
    m_inputResistance->SetCalibration(m_calibration.get());
    m_comparator->SetInputResistance(m_inputResistance.get());
    // Published after SetCalibration so that the first loads already use the stored codes, before
    // a message has arrived.
    m_inputResistance->Publish();
    m_identity = scenario.Text(m_section, "identity");
    // A configured identity is used whole; otherwise the reply is assembled as maker, model,
    // serial and FVER:firmware, separated by commas.
    if (m_identity.empty()) {
        m_identity = scenario.Text(m_section, "maker", "Vantrel") + "," +
                     scenario.Text(m_section, "model", "OstraM230") + "," +
                     scenario.Text(m_section, "serial", "B000000") +
                     ",FVER:" + scenario.Text(m_section, "firmware", "5.6.14");
    }
    m_width = scenario.Text(m_section, "width", "136");
    m_tarn = SimReferenceClock::IsTarnModelCode(scenario.Integer(m_section, "model_code", 0x5A1));

    m_weld = scenario.Text(m_section, "weld", "none");
    m_weldReply = WeldReplyOf(scenario);
    // A bad entry is recorded as a problem and left out, while the valid positions in the same
    // list still count.
    for (const std::string& position : Arguments(scenario.Text(m_section, "weld_test_fail"))) {
        long value = 0;
        if (ParseLong(position, value))
            m_weldTestFail.push_back(static_cast<int>(value));
        else
            scenario.AddProblem("[" + m_section + "] weld_test_fail: '" + position + "' is no number");
    }

    // These four values are what WeldCalStep answers: C at step 13, D at step 8, E at step 9 and F
    // at step 14.
    m_calC = static_cast<long>(scenario.Integer(m_section, "weld_cal_c", 60, INT32_MIN, INT32_MAX));
    m_calD = static_cast<long>(scenario.Integer(m_section, "weld_cal_d", 10, INT32_MIN, INT32_MAX));
    m_calE = static_cast<long>(scenario.Integer(m_section, "weld_cal_e", 0, INT32_MIN, INT32_MAX));
    m_calF = static_cast<long>(scenario.Integer(m_section, "weld_cal_f", 0, INT32_MIN, INT32_MAX));
    // An unknown word is reported and leaves m_oddMode at its initial value.
    std::string odd = scenario.Text(m_section, "weld_cal_odd", "never");
    if (odd == "once")
        m_oddMode = OddMode::Once;
    else if (odd == "always")
        m_oddMode = OddMode::Always;
    else if (odd != "never")
        scenario.AddProblem("[" + m_section + "] weld_cal_odd: '" + odd + "' is none of never, once, always");
    m_failStep = static_cast<int>(scenario.Integer(m_section, "weld_cal_fail_step", 0, 0, 1000));
    m_blockFields = static_cast<int>(scenario.Integer(m_section, "block_fields", 29, 0, 1000));
    m_faults = ReadFaults(scenario);
}

std::string SimModule::WeldReplyOf(const Scenario& scenario) const {
    const std::string weld = scenario.Text(m_section, "weld", "none");
    // A weld value that isn't in the table keeps NONE. The weld_reply key overrides the result
    // either way, so a scenario can make the reply contradict the cables: weld = left normally
    // answers RIGHT.
    std::string reply = "NONE";
    for (const WeldReply& entry : kWeldReplies) {
        if (weld == entry.connectors)
            reply = entry.reply;
    }
    return scenario.Text(m_section, "weld_reply", reply);
}

// Collects the changeable settings from a scenario into one value without installing them; Take
// does that as a second step. A setting that should follow a changed scenario has to appear in
// both methods, or it keeps the value from construction.
SimModule::Live SimModule::Read(const Scenario& scenario) const {
    Live live;
    live.weld = scenario.Text(m_section, "weld", "none");
    live.weldReply = WeldReplyOf(scenario);
    live.connectors = m_cabling->Read(scenario);
    live.stuck = m_comparator->ReadStuck(scenario);
    live.comparatorErrors = m_comparator->ReadErrors(scenario);
    live.inputResistance = m_inputResistance->ReadFaults(scenario);
    live.clock = m_clock->Read(scenario);
    live.alignment = m_alignment->ReadFaults(scenario);
    live.faults = ReadFaults(scenario);
    return live;
}

void SimModule::Take(const Live& live, const std::string& restarted) {
    // Compared and logged before the assignment below, which overwrites the old value that the
    // event reports.
    if (live.weld != m_weld)
        m_context.transcript().Event(m_source, "merge cables: weld = " + live.weld + " (was " + m_weld + ")");
    m_weld = live.weld;
    m_weldReply = live.weldReply;
    m_cabling->Take(live.connectors);
    m_comparator->TakeStuck(live.stuck);
    m_comparator->TakeErrors(live.comparatorErrors);
    m_inputResistance->TakeFaults(live.inputResistance);
    m_clock->Take(live.clock);
    m_alignment->TakeFaults(live.alignment);
    // The faults are copied because live is const and the hit counters must be carried over.
    // Matching goes by section name: a fault that has seen 5 messages continues at 5, so its after
    // and count window doesn't start again. The section named in restarted is left out and begins
    // anew.
    std::vector<Fault> faults = live.faults;
    for (Fault& fault : faults) {
        for (const Fault& old : m_faults) {
            if (old.section == fault.section && fault.section != restarted)
                fault.seen = old.seen;
        }
    }
    m_faults = std::move(faults);
    // The weld state and the connectors are part of the card, so neighbours need a new one once
    // both have been replaced.
    Publish();
}

// The order matters: Card reads the frame and slot, so they are set before Join, and the clock
// needs the id that Join returns. The callback captures this, so the module must stay at its
// address for as long as the clock may call it.
void SimModule::JoinBackplane(SimBackplane& backplane, const std::string& frame, int slot) {
    m_backplane = &backplane;
    m_frame = frame;
    m_slot = slot;
    m_merge->PlaceAt(slot);
    m_backplaneId = backplane.Join(Card());
    m_clock->SetBackplane(m_backplane, m_backplaneId, [this] { return Card(); });
}

SimCard SimModule::Card() const {
    SimCard card;
    card.frame = m_frame;
    card.slot = m_slot;
    // The card describes cables by the side they are on, whereas the SCPI reply names the side
    // without a connector; weld = left sets leftCable but answers RIGHT.
    card.leftCable = m_weld == "left" || m_weld == "both";
    card.rightCable = m_weld == "right" || m_weld == "both";
    card.deskewClockOn = m_calibration->DeskewClockOn();
    for (int s = 0; s < m_channels.Probes(); ++s) {
        const SimModuleCabling::Connector& connector = m_cabling->ConnectorAt(s);
        // Connectors holding another kind of plug, or none, are left out; s keeps the section
        // number, so gaps in the list do no harm.
        if (connector.plug == SimModuleCabling::Plug::Fixture)
            card.fixtures.push_back(
                {s, connector.companion, connector.outputs.deskew, connector.thresholdVolts});
    }
    return card;
}

void SimModule::Publish() {
    // Before JoinBackplane there is no backplane and this does nothing, which lets Answer and Take
    // call it unconditionally.
    if (m_backplane)
        m_backplane->Publish(m_backplaneId, Card());
}

// Picks out the faults that alter this module's replies. The order of the sections is kept, and it
// matters because ApplyFaults lets the first active match win.
std::vector<SimModule::Fault> SimModule::ReadFaults(const Scenario& scenario) const {
    std::vector<Fault> faults;
    for (const std::string& section : scenario.SectionsWithPrefix("fault.")) {
        if (scenario.Text(section, "target") != "module" || scenario.Text(section, "module") != m_section)
            continue;
        Fault fault;
        fault.section = section;
        // A fault without a kind counts as a reply fault.
        std::string kind = scenario.Text(section, "kind", "reply");
        if (kind == "header" || kind == "stuck" || kind == "comparator" || kind == "input_resistance" ||
            kind == "timebase" || kind == "restore" || kind == "skew")
            continue;  // the cabling's, the comparators', the inputs', the reference clock's and the
                       // alignment's

        if (kind != "reply" && kind != "long") {
            scenario.AddProblem("[" + section + "] kind: '" + kind +
                                "' is none of reply, long, header, stuck, comparator, input_resistance, "
                                "timebase, restore, skew");
            continue;
        }
        fault.pad = kind == "long";
        fault.match = scenario.Text(section, "match");
        fault.reply = scenario.Text(section, "reply");
        // A quoted reply is sent exactly as written: ApplyFaults passes this flag back and Answer
        // then leaves off the final newline.
        fault.exact = scenario.Quoted(section, "reply");
        fault.length = static_cast<size_t>(scenario.Integer(section, "length", 2000, 1, 1000000));
        fault.after = static_cast<int>(scenario.Integer(section, "after", 0, 0, 1000000));
        // A count of 0 means no limit: the fault stays active once its after messages have passed.
        fault.count = static_cast<int>(scenario.Integer(section, "count", 0, 0, 1000000));
        faults.push_back(fault);
    }
    return faults;
}

// The loads are published after the message has been handled because its commands may have changed
// the input codes. This happens even when nothing is answered, since a plain command can change
// them too.
bool SimModule::OnMessage(std::string_view message, std::string& reply) {
    const bool answered = Answer(message, reply);
    m_inputResistance->Publish();
    return answered;
}

// Answers of several queries are joined with semicolons and share one newline: an identity query
// followed by a width query gives the identity, a semicolon, then 136 and the newline. The return
// value is true when at least one query succeeded; otherwise reply is untouched.
bool SimModule::Answer(std::string_view message, std::string& reply) {
    std::string answers;
    bool anyQuery = false;
    for (const SimCommand& command : SplitCommands(message)) {
        // back() requires a non-empty header from SplitCommands.
        const bool query = command.header.back() == '?';
        std::string answer;
        std::string why;
        std::string refusal;
        // A failed command is logged and adds nothing to the reply, not even an empty place
        // between semicolons; the commands after it still run.
        if (!Handle(command, answer, why, refusal)) {
            std::string text = command.header;
            if (!command.args.empty())
                text += " " + BenchTranscript::Printable(command.args);
            if (!refusal.empty())
                text += " (" + refusal + ")";
            m_context.transcript().Error(m_source,
                                         why + " " + std::string(query ? "query" : "command") + ": " + text);
            continue;
        }
        if (!query)
            continue;
        if (anyQuery)
            answers += ';';
        answers += answer;
        anyQuery = true;
    }
    // What its neighbours see of it follows every message.
    Publish();
    // Returning here also keeps messages without a successful query from advancing the fault
    // counters.
    if (!anyQuery)
        return false;
    bool exact = ApplyFaults(message, answers);
    reply += answers;
    if (!exact)
        reply += '\n';
    return true;
}

// Applies at most one fault to the joined answer of a whole message. An empty match fits any
// message; otherwise the message must begin with it, ignoring case, so a query later in a compound
// message isn't found by its own header.
bool SimModule::ApplyFaults(std::string_view message, std::string& answers) {
    for (Fault& fault : m_faults) {
        if (!fault.match.empty() && !StartsWithNoCase(TrimSpace(message), fault.match))
            continue;
        // The match is counted before the window is tested. With after = 2 and count = 3, indexes
        // 0 and 1 pass unaltered, 2 to 4 are altered, and from 5 on the fault is over. A match
        // outside the window lets the next fault have its turn, but an active one returns before
        // later faults are counted.
        int index = fault.seen++;
        if (index < fault.after || (fault.count > 0 && index >= fault.after + fault.count))
            continue;
        m_context.transcript().Event(m_source, "fault " + fault.section + ": reply altered");
        // A reply fault replaces the answer even when its text is empty. A long fault without text
        // keeps the real answer and pads it: 3 characters with length = 2000 gain 1997 spaces.
        if (!fault.reply.empty() || !fault.pad)
            answers = fault.reply;
        if (fault.pad && answers.size() < fault.length)
            answers.append(fault.length - answers.size(), ' ');
        return fault.exact;
    }
    return false;
}

// This order decides which part is offered a command first. The comparator, the clock and the
// input resistance aren't in the list, so they get no commands through Handle.
std::vector<SimModulePart*> SimModule::Parts() const {
    return {m_cabling.get(),     m_setup.get(),     m_acquisition.get(),
            m_calibration.get(), m_alignment.get(), m_merge.get()};
}

// The first entry or part that claims a header decides the outcome; a failure there isn't passed
// on to the next. When nobody claims it, why stays "unknown". A claimed failure is "refused" if
// the handler left a reason and "malformed" if not.
bool SimModule::Handle(const SimCommand& command, std::string& answer, std::string& why,
                       std::string& refusal) {
    why = "unknown";
    for (const Command& entry : kCommands) {
        if (!MatchHeader(entry.header, command.header))
            continue;
        // Cleared first so that the reason of an earlier command can't turn a malformed one into a
        // refusal.
        m_refusal.clear();
        const bool handled = (this->*entry.handler)(command.args, answer);
        refusal = m_refusal;
        why = refusal.empty() ? "malformed" : "refused";
        return handled;
    }
    for (SimModulePart* part : Parts()) {
        // An empty optional means that the header isn't this part's, whereas false means that the
        // part knows it but rejects the command.
        std::optional<bool> handled = part->Handle(command, answer);
        if (!handled)
            continue;
        refusal = part->TakeRefusal();
        why = refusal.empty() ? "malformed" : "refused";
        return *handled;
    }
    return false;
}

bool SimModule::Nothing(std::string_view, std::string&) {
    return true;
}

bool SimModule::Identify(std::string_view, std::string& answer) {
    answer += m_identity;
    return true;
}

bool SimModule::OperationComplete(std::string_view, std::string& answer) {
    answer += "1";
    return true;
}

// Back to the stored state: out of weld mode and out of calibration.
bool SimModule::Reset(std::string_view, std::string&) {
    // Zero cards means out of weld mode, which WeldTest treats as a set of one. The block counter
    // and the values stored by WeldCalScpv are kept.
    m_weldPosition = 0;
    m_weldCards = 0;
    m_calibrating = false;
    for (SimModulePart* part : Parts())
        part->Reset();
    // The comparator isn't in Parts(), so it needs its own call.
    m_comparator->Reset();
    return true;
}

bool SimModule::Width(std::string_view, std::string& answer) {
    answer += m_width;
    return true;
}

bool SimModule::WeldConnectors(std::string_view, std::string& answer) {
    answer += m_weldReply;
    return true;
}

bool SimModule::WeldMode(std::string_view args, std::string&) {
    std::vector<std::string> values = Arguments(args);
    long position = 0;
    long cards = 0;
    // Both numbers are parsed before either is stored, so a malformed command leaves the weld mode
    // unchanged.
    if (values.size() != 2 || !ParseLong(values[0], position) || !ParseLong(values[1], cards))
        return false;
    m_weldPosition = static_cast<int>(position);
    m_weldCards = static_cast<int>(cards);
    return true;
}

// Position k of the merged set passes while this module is welded with at least k cards; out of
// weld mode the module is a set of one.
bool SimModule::WeldTest(std::string_view args, std::string& answer) {
    long number = 0;
    // The test number is 1200 plus the position. After a weld mode of four cards, 1203 tests
    // position 3 and passes unless weld_test_fail lists 3; with no weld mode set, 1201 can pass
    // and 1203 fails. 1200 itself is answered with FAIL, and smaller numbers are rejected as
    // malformed.
    if (!ParseLong(args, number) || number < 1200)
        return false;
    int position = static_cast<int>(number - 1200);
    int cards = m_weldCards > 0 ? m_weldCards : 1;
    bool pass = position >= 1 && position <= cards &&
                std::find(m_weldTestFail.begin(), m_weldTestFail.end(), position) == m_weldTestFail.end();
    answer += plat::FormatC("\"%ld %s\"", number, pass ? "PASS" : "FAIL");
    return true;
}

bool SimModule::WeldCalInit(std::string_view, std::string&) {
    m_calibrating = true;
    // Each init arms the single odd answer again, so in Once mode every calibration run can show
    // it.
    m_oddPending = m_oddMode == OddMode::Once;
    return true;
}

bool SimModule::WeldCalFinish(std::string_view, std::string&) {
    m_calibrating = false;
    return true;
}

// Needs three arguments, of which the first must be a number and the second LEFT or RIGHT in any
// case; the third is counted but not examined. The side doesn't influence the answer.
bool SimModule::WeldCalStep(std::string_view args, std::string& answer) {
    std::vector<std::string> values = Arguments(args);
    long step = 0;
    if (values.size() != 3 || !ParseLong(values[0], step))
        return false;
    std::string side = ToUpper(values[1]);
    if (side != "LEFT" && side != "RIGHT")
        return false;
    if (!m_calibrating) {
        // The query still gets the answer -1 and counts as handled, so Answer doesn't log a second
        // error and the caller isn't left waiting for a reply.
        m_context.transcript().Error(m_source, "weld calibration step outside CAL:WELD:INIT");
        answer += "-1";
        return true;
    }
    // Steps without a case of their own answer 0.
    long reply = 0;
    switch (step) {
    case 8:
        reply = m_calD;
        break;
    case 9:
        reply = m_calE;
        break;
    case 13:
        // The odd answer is C + 2, so the default of 60 becomes 62. In Once mode it repeats at
        // step 13 until step 19 is reached.
        reply = (m_oddMode == OddMode::Always || m_oddPending) ? m_calC + 2 : m_calC;
        break;
    case 14:
        reply = m_calF;
        break;
    case 19:
        // Reaching step 19 ends the odd phase of Once mode, and a repeated step 13 then gives
        // plain C. Always mode doesn't look at this flag.
        m_oddPending = false;
        break;
    default:
        break;
    }
    // Tested after the switch so that the failure replaces whatever the step would answer, while
    // the effect of step 19 on the odd answer still takes place.
    if (step == m_failStep)
        reply = -1;
    answer += std::to_string(reply);
    return true;
}

bool SimModule::WeldCalScpv(std::string_view args, std::string&) {
    std::vector<std::string> values = Arguments(args);
    long value = 0;
    if (values.size() != 3 || !ParseLong(values[0], value))
        return false;
    // The second and third arguments form the key in upper case, so sending the same pair again
    // overwrites its value.
    m_scpv[ToUpper(values[1]) + "," + ToUpper(values[2])] = value;
    return true;
}

// The final block status of an acquisition: counters and time stamps the slaves take over.
bool SimModule::BlockStatus(std::string_view, std::string& answer) {
    // The counter moves on with each query, and the fields are consecutive numbers above counter x
    // 1000: at counter 3, 29 fields run from 3000 to 3028. As block_fields is limited to 1000,
    // successive blocks don't share numbers. With block_fields = 0 the answer is empty but still
    // counts as an answer.
    ++m_blockCounter;
    for (int i = 0; i < m_blockFields; ++i) {
        if (i > 0)
            answer += ',';
        answer += std::to_string(m_blockCounter * 1000u + static_cast<unsigned>(i));
    }
    return true;
}

// CLE stops the acquisition; a merged slave gets the master's block fields with it.
bool SimModule::Clear(std::string_view args, std::string&) {
    std::vector<std::string> values = Arguments(args);
    // Either no arguments or exactly six are accepted. The six are checked to be numbers but not
    // stored, and the acquisition is stopped only after they pass, so a malformed CLE leaves it
    // running.
    if (!values.empty() && values.size() != 6)
        return false;
    for (const std::string& value : values) {
        long number = 0;
        if (!ParseLong(value, number))
            return false;
    }
    m_acquisition->Stop();
    return true;
}

// The older families route their analog outputs with PROBE:MAP, the Tarn generation with
// SYST:CONF:AOUT; neither takes the other's.
bool SimModule::ProbeMap(std::string_view args, std::string&) {
    if (m_tarn) {
        // Setting m_refusal before returning false makes Handle report "refused" with this reason
        // instead of "malformed".
        m_refusal = "a Tarn module routes its analog outputs with SYST:CONF:AOUT";
        return false;
    }
    // Just the number of arguments is checked; the routing itself is neither interpreted nor kept.
    return Arguments(args).size() == 2;
}

bool SimModule::AnalogOutput(std::string_view args, std::string&) {
    if (!m_tarn) {
        m_refusal = "only a Tarn module takes SYST:CONF:AOUT; the older families use PROBE:MAP";
        return false;
    }
    // As with PROBE:MAP the values aren't looked at, but here three are needed instead of two.
    return Arguments(args).size() == 3;
}

}  // namespace sim
