/*
 * Changes a running bench by one-line text commands and answers each with OK or a refusal. Command
 * logs the line, and Dispatch picks a parser by the first word; the parser turns the text into
 * arguments for the method that does the work. Those methods hold m_lock and share m_live, the
 * scenario as it stands now. A change of cabling, weld or fault is made on a copy, checked against
 * the known keys and offered to the component concerned; only when that accepts does the copy
 * become m_live, so a refusal leaves the state as it was.
 */
#include "sim/control/SimControl.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "sim/core/BenchContext.h"
#include "sim/core/SimComponent.h"
#include "sim/core/SimText.h"

namespace sim {
namespace {

constexpr const char* kSource = "control";
constexpr const char* kCommands = "cable, pic, fault set, fault clear, state";
// The keys of one probe connector in a [cabling.N] section, each followed by the connector's
// number; plugging something else in takes the old plug's keys with it.
constexpr const char* kConnectorKeys[] = {"section",   "id",        "cal_date", "cal_status",
                                          "cal_value", "threshold", "header",   "clock_ppm"};

SimControlAnswer Ok(std::string text, std::vector<std::string> lines = {}) {
    return {true, std::move(lines), std::move(text)};
}

SimControlAnswer Refused(std::string why) {
    return {false, {}, std::move(why)};
}

// Splits at any run of white space, so doubled blanks give no empty words.
std::vector<std::string> Words(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : separator) + item;
    return text;
}

// What follows the first `count` words of `line`.
std::string_view AfterWords(std::string_view line, int count) {
    // Works on the line itself rather than on joined words, so blanks inside a quoted value
    // survive. For "fault set x kind = stuck" and a count of 3 it gives "kind = stuck"; with too
    // few words it gives an empty text.
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])))
            ++at;
        while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at])))
            ++at;
    }
    return TrimSpace(line.substr(at));
}

// One parsed pair. The quoted flag travels with the text so that the scenario can store the value
// in the form it was given.
struct Value {
    std::string key;
    std::string text;
    bool quoted = false;
};

// "key = value" as a scenario line reads it (a quoted value with its escapes); false with the
// reason.
bool ParsePair(std::string_view pair, Value& value, std::string& why) {
    // Lets the scenario parser do the work, on a made-up section that holds just this line, so
    // quotes and escapes mean the same in a command as in a scenario. The checks in front keep the
    // text from bringing a section or a second line of its own.
    Scenario parsed;
    std::string error;
    const std::string_view trimmed = TrimSpace(pair);
    // One line of one section: a comment or a section header is no pair.
    const bool onePair = !trimmed.empty() && trimmed.front() != '#' && trimmed.front() != '[' &&
                         trimmed.find('\n') == std::string_view::npos;
    if (!onePair || !parsed.Parse("[value]\n" + std::string(trimmed), error) ||
        parsed.Keys("value").size() != 1) {
        // With no message from the parser the general hint is used. Otherwise the part up to the
        // first ": " is cut off and the pair itself stands in its place.
        const size_t colon = error.find(": ");
        why = "'" + std::string(pair) + "': " +
              (error.empty()                ? "expected key = value"
               : colon == std::string::npos ? error
                                            : error.substr(colon + 2));
        return false;
    }
    value.key = parsed.Keys("value").front();
    value.text = parsed.Text("value", value.key);
    value.quoted = parsed.Quoted("value", value.key);
    return true;
}

// The pairs of "key = value; key = value": a ';' inside double quotes belongs to its value.
std::vector<std::string> SplitPairs(std::string_view text) {
    std::vector<std::string> pairs;
    std::string current;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes a backslash takes the next character along unseen, so an escaped quote
        // does not end the value. The text a = "x;y"; b = 2 gives two pairs, not three.
        if (quoted && c == '\\' && i + 1 < text.size()) {
            current += c;
            current += text[++i];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            pairs.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    // The last pair has no ';' behind it and is added here. Blank pairs are then dropped, which
    // makes a trailing or doubled ';' harmless. A quote left open keeps the rest in one pair, for
    // ParsePair to judge.
    pairs.push_back(current);
    std::erase_if(pairs, [](const std::string& pair) { return TrimSpace(pair).empty(); });
    return pairs;
}

// A fault's name as a section: "fault.x" for "x" or "fault.x".
std::string FaultSection(const std::string& name) {
    // Lower-casing makes "X", "x" and "Fault.X" the same section, fault.x.
    const std::string lowered = ToLower(name);
    return lowered.starts_with("fault.") ? lowered : "fault." + lowered;
}

// The section's keys as the command writes them: "target = module; kind = stuck".
std::string Describe(const Scenario& scenario, const std::string& section) {
    // Copies the one section into an empty scenario and uses that scenario's own text, so values
    // are quoted as the scenario writes them. The header line and blank lines are left out, and
    // the rest is joined.
    Scenario alone;
    for (const std::string& key : scenario.Keys(section))
        alone.Set(section, key, scenario.Text(section, key), scenario.Quoted(section, key));
    std::vector<std::string> lines;
    std::istringstream in(alone.Text());
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() != '[')
            lines.push_back(line);
    }
    return Joined(lines, "; ");
}

bool HasControlCharacter(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        // Compared as an unsigned byte, because a plain char may be negative for bytes from 0x80
        // up, and UTF-8 text would then count as control characters. The tab is allowed as a
        // blank.
        const unsigned char byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
}

}  // namespace

// Data lines come first and the status line last, so a reader knows the answer is complete when
// the status arrives. A cleared fault x gives "OK fault.x cleared" and a line feed.
std::string SimControlAnswer::Wire() const {
    std::string wire;
    for (const std::string& line : lines)
        wire += line + "\n";
    return wire + (ok ? "OK" : "ERR") + (text.empty() ? "" : " " + text) + "\n";
}

// m_live begins as a copy of the context's scenario, and commands change only that copy. The
// components are borrowed and must outlive this object.
SimControl::SimControl(BenchContext& context, ScenarioKeys keys, std::vector<SimComponent*> components)
    : m_context(context), m_keys(std::move(keys)), m_components(std::move(components)),
      m_live(context.scenario()) {}

// Returns a copy taken under the lock, so the caller can read it while further commands run.
Scenario SimControl::Current() const {
    std::lock_guard lock(m_lock);
    return m_live;
}

// The line is recorded before it is judged, so refused commands are in the transcript too. Of the
// answer only the closing text is recorded, not the data lines of a state command.
SimControlAnswer SimControl::Command(std::string_view line) {
    BenchTranscript& transcript = m_context.transcript();
    transcript.Record(kSource, "<", line);
    SimControlAnswer answer;
    if (HasControlCharacter(line))
        answer = Refused("a command is one line of printable text");
    else
        answer = Dispatch(Words(line), line);
    if (answer.ok)
        transcript.Record(kSource, ">", "OK " + answer.text);
    else
        transcript.Error(kSource,
                         "refused \"" + BenchTranscript::Printable(TrimSpace(line)) + "\": " + answer.text);
    return answer;
}

// The words decide which command it is, without regard to case; the raw line goes along because
// the parsers need the value with its blanks and quotes intact.
SimControlAnswer SimControl::Dispatch(const std::vector<std::string>& words, std::string_view line) {
    if (words.empty())
        return Refused(std::string("an empty command; the bench knows ") + kCommands);
    const std::string verb = ToLower(words[0]);
    if (verb == "state") {
        if (words.size() > 1)
            return Refused("state takes no arguments");
        return State();
    }
    if (verb == "cable")
        return CableCommand(line);
    if (verb == "pic")
        return PicCommand(line);
    if (verb == "fault") {
        const std::string what = words.size() > 1 ? ToLower(words[1]) : "";
        if (what == "set")
            return FaultSetCommand(words, line);
        if (what == "clear") {
            if (words.size() != 3)
                return Refused("fault clear needs the fault's name: fault clear <name>");
            return ClearFault(words[2]);
        }
        return Refused(
            "fault needs set or clear: fault set <name> <key> = <value>; ... | fault clear <name>");
    }
    return Refused("unknown command '" + words[0] + "'; the bench knows " + kCommands);
}

// cable <module> <key> <K> = <value>, or <key>.<K>.
SimControlAnswer SimControl::CableCommand(std::string_view line) {
    const char* form = "cable needs the form: cable <module> section <K> = <connector>";
    // Splits at the first '=', so the value may contain more of them. The words on the left
    // include the verb: a module is left[1] and a key left[2].
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return Refused(form);
    std::vector<std::string> left = Words(line.substr(0, equals));
    // A weld belongs to the whole module and has no connector number, so it is taken out before
    // the numbered form is checked.
    if (left.size() == 3 && ToLower(left[2]) == "weld") {
        Value value;
        std::string why;
        if (!ParsePair("weld = " + std::string(TrimSpace(line.substr(equals + 1))), value, why))
            return Refused(why);
        return Weld(left[1], value.text);
    }
    // Brings the dotted form into the four-word form: "cable module.1 section.2 = A" becomes the
    // words cable, module.1, section, 2. Cutting at the last dot leaves earlier dots in the key.
    if (left.size() == 3 && left[2].find('.') != std::string::npos) {
        const std::string numbered = left[2];
        left[2] = numbered.substr(0, numbered.rfind('.'));
        left.push_back(numbered.substr(numbered.rfind('.') + 1));
    }
    if (left.size() != 4)
        return Refused(form);
    const std::string key = ToLower(left[2]);
    // This coarse bound only makes the later cast to int harmless; Cable checks the number against
    // the module's real count of probes.
    std::optional<int64_t> section = ParseScenarioInteger(left[3]);
    if (!section || *section < 0 || *section > 1000)
        return Refused("'" + left[3] + "' is no probe section number");
    Value value;
    std::string why;
    // Looks at the raw text, so a missing value is refused here while an explicit "" goes on to
    // the parser.
    if (TrimSpace(line.substr(equals + 1)).empty())
        return Refused("cable needs a value after '='");
    if (!ParsePair(key + " = " + std::string(TrimSpace(line.substr(equals + 1))), value, why))
        return Refused(why);
    return Cable(left[1], int(*section), value.text, key, value.quoted);
}

// pic connector = <K> | none
SimControlAnswer SimControl::PicCommand(std::string_view line) {
    // Without an '=' the left side is cut to nothing and the form is refused. "none" leaves the
    // optional empty, which stands for no connector; a number must lie between 0 and 15.
    const char* form = "pic needs the form: pic connector = <K> | none";
    const size_t equals = line.find('=');
    const std::vector<std::string> left =
        Words(line.substr(0, equals == std::string_view::npos ? 0 : equals));
    if (equals == std::string_view::npos || left.size() != 2 || ToLower(left[1]) != "connector")
        return Refused(form);
    const std::string value = std::string(TrimSpace(line.substr(equals + 1)));
    std::optional<int> connector;
    if (ToLower(value) != "none") {
        const std::optional<int64_t> number = ParseScenarioInteger(value);
        if (!number || *number < 0 || *number > 15)
            return Refused("'" + value + "' is no PIC connector (a number, or none)");
        connector = int(*number);
    }
    return MovePic(connector);
}

// The first component that has a PIC decides. Unlike cabling, the move goes to the component first
// and m_live is edited afterwards, so a refusal needs nothing undone.
SimControlAnswer SimControl::MovePic(std::optional<int> connector) {
    std::lock_guard lock(m_lock);
    const std::string text = connector ? std::to_string(*connector) : "none";
    for (SimComponent* component : m_components) {
        if (!component->HasPic())
            continue;
        std::string why;
        if (!component->MovePic(connector, why))
            return Refused(why);
        // A missing key is reported as connector 0. The new value is stored only if the scenario
        // has a [pic] section; the move itself does not create one.
        const std::string was = m_live.Text("pic", "connector", "0");
        if (m_live.HasSection("pic"))
            m_live.Set("pic", "connector", text);
        return Ok("pic connector = " + text + " (was " + was + ")");
    }
    return Refused("the bench has no fixture board ([fixture])");
}

SimControlAnswer SimControl::FaultSetCommand(const std::vector<std::string>& words, std::string_view line) {
    if (words.size() < 4)
        return Refused("fault set needs a name and its keys: fault set <name> <key> = <value>; ...");
    return SetFault(words[2], std::string(AfterWords(line, 3)));
}

// Reads m_live without locking, so the caller must hold m_lock, as Weld and Cable do when they
// reach it through Player. The probe count is not used here.
std::vector<std::string> SimControl::Modules() const {
    std::vector<std::string> modules;
    for (const std::string& section : m_live.Sections()) {
        int probes = 0;
        for (SimComponent* component : m_components) {
            if (component->HasModule(section, probes))
                modules.push_back(section);
        }
    }
    return modules;
}

std::string SimControl::CablingSection(const Scenario& scenario, const std::string& module) const {
    std::string found;
    // The module's parts read every [cabling.N] that names it in turn: the last one counts.
    for (const std::string& section : scenario.SectionsWithPrefix("cabling.")) {
        if (scenario.Text(section, "module") == module)
            found = section;
    }
    // The fallback name may not exist yet: "module.1" gives "cabling.module.1", and Cable then
    // creates it with its module key.
    return found.empty() ? "cabling." + module : found;
}

std::vector<std::string> SimControl::CheckedKeys(const Scenario& scenario) const {
    return m_keys.Check(scenario);
}

SimComponent* SimControl::FaultComponent(const std::string& target) const {
    for (SimComponent* component : m_components) {
        if (component->TakesFaults(target))
            return component;
    }
    return nullptr;
}

// On success probes holds the module's number of probe sections and refusal is untouched. On null,
// refusal is filled with the modules that can be named, ready to be returned.
SimComponent* SimControl::Player(const std::string& module, int& probes, SimControlAnswer& refusal) const {
    for (SimComponent* component : m_components) {
        if (component->HasModule(module, probes))
            return component;
    }
    const std::vector<std::string> modules = Modules();
    refusal = Refused(
        "no module '" + module + "'; " +
        (modules.empty() ? "the bench has no modules" : "the bench's modules are " + Joined(modules, ", ")));
    return nullptr;
}

SimControlAnswer SimControl::Weld(const std::string& module, const std::string& connectors) {
    std::lock_guard lock(m_lock);
    int probes = 0;
    SimControlAnswer refusal;
    SimComponent* player = Player(module, probes, refusal);
    if (!player)
        return refusal;
    // Compared exactly, so "Left" is refused although the verb and key may be written in any case.
    if (connectors != "none" && connectors != "left" && connectors != "right" && connectors != "both")
        return Refused("'" + connectors + "' is none of none, left, right, both");
    Scenario after = m_live;
    const std::string was = after.Text(module, "weld", "none");
    after.Set(module, "weld", connectors);
    std::vector<std::string> problems = CheckedKeys(after);
    if (!problems.empty())
        return Refused(Joined(problems, "; "));
    // The component sees the changed scenario before it becomes the live one. If it refuses, the
    // copy is dropped and m_live still describes the bench as it is.
    std::string why;
    if (!player->Recable(after, module, why))
        return Refused(why);
    m_live = after;
    return Ok(module + " weld = " + connectors + " (was " + was + ")");
}

SimControlAnswer SimControl::Cable(const std::string& module, int section, const std::string& value,
                                   const std::string& key, bool quoted) {
    std::lock_guard lock(m_lock);
    int probes = 0;
    SimControlAnswer refusal;
    SimComponent* player = Player(module, probes, refusal);
    if (!player)
        return refusal;
    // Sections count from zero: with 4 probes, 0 to 3 are accepted and 4 is refused.
    if (section < 0 || section >= probes)
        return Refused(
            module + " has " +
            (probes > 0 ? "probe sections 0 to " + std::to_string(probes - 1) : "no probe sections") +
            ", no section " + std::to_string(section));
    const std::string n = std::to_string(section);
    Scenario after = m_live;
    const std::string cabling = CablingSection(after, module);
    // A missing section key reads as "none", a free connector, while other missing keys read as
    // empty; the answer below uses this to leave out the old value where there was none.
    const std::string was = after.Text(cabling, key + "." + n, key == "section" ? "none" : "");
    if (!after.HasSection(cabling))
        after.Set(cabling, "module", module);
    // Plugging into connector 2 removes id.2, cal_date.2 and the others, so the new plug does not
    // inherit the data of the old one. Setting any other key leaves its neighbours alone.
    if (key == "section") {
        for (const char* other : kConnectorKeys) {
            if (other != key)
                after.RemoveKey(cabling, std::string(other) + "." + n);
        }
    }
    after.Set(cabling, key + "." + n, value, quoted);
    std::vector<std::string> problems = CheckedKeys(after);
    if (!problems.empty())
        return Refused(Joined(problems, "; "));
    std::string why;
    if (!player->Recable(after, module, why))
        return Refused(why);
    m_live = after;
    std::string text = module + " " + key + " " + n + " = " + value;
    if (key == "section" || !was.empty())
        text += " (was " + (was.empty() ? "unset" : was) + ")";
    return Ok(text);
}

SimControlAnswer SimControl::SetFault(const std::string& name, const std::string& keys) {
    // The name and pairs are checked before the lock is taken, since they do not touch shared
    // state. A bare "fault." has nothing after the prefix and is refused, as is a name with
    // brackets or other signs from the list.
    const std::string section = FaultSection(name);
    if (section.size() <= std::string_view("fault.").size() ||
        section.find_first_of("[]=;\"") != std::string::npos)
        return Refused("'" + name + "' is no fault name (fault.<name>)");
    std::vector<Value> values;
    for (const std::string& pair : SplitPairs(keys)) {
        Value value;
        std::string why;
        if (!ParsePair(TrimSpace(pair), value, why))
            return Refused(why);
        // Refused instead of letting the later value silently replace the earlier one.
        if (std::any_of(values.begin(), values.end(), [&](const Value& v) { return v.key == value.key; }))
            return Refused("key '" + value.key + "' given twice");
        values.push_back(value);
    }
    if (values.empty())
        return Refused("fault set needs the fault's keys: fault set <name> <key> = <value>; ...");

    std::lock_guard lock(m_lock);
    // Setting replaces the fault as a whole: keys from the earlier setting that the command does
    // not repeat are gone. Both states are kept because the component is given the old and the new
    // one.
    const Scenario before = m_live;
    Scenario after = m_live;
    // A fault set again keeps its place among the others (the first that fits acts).
    for (const std::string& key : after.Keys(section))
        after.RemoveKey(section, key);
    for (const Value& value : values)
        after.Set(section, value.key, value.text, value.quoted);
    std::vector<std::string> problems = CheckedKeys(after);
    if (!problems.empty())
        return Refused(Joined(problems, "; "));
    // Only the component of the new target is told of the change. If the target could move to
    // another component, the former one would never hear that its fault is gone, so a change of
    // target needs a clear first.
    const std::string target = after.Text(section, "target");
    if (before.HasSection(section) && before.Text(section, "target") != target)
        return Refused("[" + section + "] has target = " + before.Text(section, "target") +
                       "; clear it before setting a fault of another target under its name");
    SimComponent* component = FaultComponent(target);
    std::string why;
    if (!component) {
        why = "[" + section + "] target: no part of the bench takes faults of target " + target;
        return Refused(why);
    }
    if (!component->ApplyFaults(before, after, section, why))
        return Refused(why);
    m_live = after;
    const std::string described = Describe(after, section);
    m_context.transcript().Event(kSource, section + " set: " + described);
    return Ok(section + " set: " + described);
}

SimControlAnswer SimControl::ClearFault(const std::string& name) {
    const std::string section = FaultSection(name);
    std::lock_guard lock(m_lock);
    if (!m_live.HasSection(section)) {
        const std::vector<std::string> faults = m_live.SectionsWithPrefix("fault.");
        return Refused(
            "no fault " + section + "; " +
            (faults.empty() ? "the bench has no faults" : "the bench has " + Joined(faults, ", ")));
    }
    const Scenario before = m_live;
    Scenario after = m_live;
    after.RemoveSection(section);
    // The target is read from the old state, as the section is already gone from the new one.
    const std::string target = before.Text(section, "target");
    SimComponent* component = FaultComponent(target);
    std::string why;
    if (!component)
        return Refused("[" + section + "] target: no part of the bench takes faults of target " + target);
    if (!component->ApplyFaults(before, after, section, why))
        return Refused(why);
    m_live = after;
    m_context.transcript().Event(kSource, section + " cleared");
    return Ok(section + " cleared");
}

// Reports m_live, not the components themselves. The parts wanted are gathered in a fresh scenario
// whose text becomes the answer, so the lines have the form of scenario lines, with quoted values
// still quoted.
SimControlAnswer SimControl::State() const {
    std::lock_guard lock(m_lock);
    Scenario state;
    // The merge cables first, as the modules' weld keys.
    for (const std::string& section : m_live.Sections()) {
        if ((section.starts_with("module.") || section.starts_with("resource.")) &&
            m_live.Has(section, "weld"))
            state.Set(section, "weld", m_live.Text(section, "weld"));
    }
    const std::vector<std::string> cabling = m_live.SectionsWithPrefix("cabling.");
    const std::vector<std::string> faults = m_live.SectionsWithPrefix("fault.");
    for (const std::vector<std::string>* sections : {&cabling, &faults}) {
        for (const std::string& section : *sections) {
            for (const std::string& key : m_live.Keys(section))
                state.Set(section, key, m_live.Text(section, key), m_live.Quoted(section, key));
        }
    }
    std::vector<std::string> lines;
    std::istringstream in(state.Text());
    for (std::string line; std::getline(in, line);) {
        // Blank lines only separate sections and are dropped. The closing text counts sections,
        // not keys: two cabling sections and no fault give "2 cabling section(s), 0 fault(s)".
        if (!line.empty())
            lines.push_back(line);
    }
    return Ok(std::to_string(cabling.size()) + " cabling section(s), " + std::to_string(faults.size()) +
                  " fault(s)",
              std::move(lines));
}

}  // namespace sim
