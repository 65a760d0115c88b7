/*
 * Checks a scenario against the sections, keys and fault targets that have been declared, and
 * returns one message for each name that nobody declared. Declarations gather in two lists,
 * m_sections and m_targets, through Section, AnyKeys and FaultTarget; they have to be complete
 * before Check runs, or valid names are reported as unknown. Check walks the sections and passes
 * the fault ones to CheckFault, where the target's value decides which keys are allowed. Names are
 * compared exactly with the lower-case ones from Scenario, so section and key names must be
 * declared in lower case.
 */
#include "sim/core/ScenarioKeys.h"

#include <algorithm>

#include "sim/core/Scenario.h"

namespace sim {
namespace {

constexpr const char* kFaultFamily = "fault.";

// A declared name ending in a dot stands for all sections that continue it: "module." covers
// "module.0".
bool IsFamily(const std::string& name) {
    return !name.empty() && name.back() == '.';
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ScenarioKey ScenarioKey::Numbered(const char* stem, int count) {
    ScenarioKey key(stem);
    key.count = count;
    return key;
}

bool ScenarioKey::Matches(const std::string& key) const {
    // A count of 0 marks a plain key, which must match the name exactly.
    if (count == 0)
        return key == name;
    if (!key.starts_with(name))
        return false;
    // With the stem "section." and a count of 4, "section.0" to "section.3" match and "section.4"
    // does not. The bare stem leaves an empty index, which AllDigits refuses.
    std::string_view index = std::string_view(key).substr(name.size());
    // One spelling per number: "section.01" is not "section.1".
    if (!AllDigits(index) || index.size() > 9 || (index.size() > 1 && index.front() == '0'))
        return false;
    // At most nine digits get here, so the value fits even a 32-bit long and stol cannot throw.
    return std::stol(std::string(index)) < count;
}

// Adds an empty declaration if the name is new, so several callers can declare one section and
// their keys add up. The reference holds only until the list grows.
ScenarioKeys::Declared& ScenarioKeys::Find(std::vector<Declared>& list, const std::string& name) {
    for (Declared& declared : list) {
        if (declared.name == name)
            return declared;
    }
    list.push_back(Declared{name, {}, false});
    return list.back();
}

void ScenarioKeys::Section(const std::string& name, const std::vector<ScenarioKey>& keys) {
    Declared& declared = Find(m_sections, name);
    declared.keys.insert(declared.keys.end(), keys.begin(), keys.end());
}

void ScenarioKeys::AnyKeys(const std::string& family) {
    // Sets a flag on the shared declaration, so it works before or after Section for the same name
    // and overrides its key list in Check.
    Find(m_sections, family).anyKeys = true;
}

void ScenarioKeys::FaultTarget(const std::string& target, const std::vector<ScenarioKey>& keys) {
    Declared& declared = Find(m_targets, target);
    declared.keys.insert(declared.keys.end(), keys.begin(), keys.end());
}

// The first match in order of declaration wins, so of two overlapping families only the earlier
// one's keys count. A family needs something after its dot; "module." alone is no member.
const ScenarioKeys::Declared* ScenarioKeys::SectionFor(const std::string& section) const {
    for (const Declared& declared : m_sections) {
        bool member = IsFamily(declared.name)
                          ? section.size() > declared.name.size() && section.starts_with(declared.name)
                          : section == declared.name;
        if (member)
            return &declared;
    }
    return nullptr;
}

// The target is a value, which Scenario does not lower, so its case must match the declaration.
const ScenarioKeys::Declared* ScenarioKeys::TargetFor(const std::string& target) const {
    auto found = std::find_if(m_targets.begin(), m_targets.end(),
                              [&](const Declared& declared) { return declared.name == target; });
    return found == m_targets.end() ? nullptr : &*found;
}

std::string ScenarioKeys::Names(const std::vector<Declared>& list, const char* before, const char* after) {
    std::string names;
    for (const Declared& declared : list) {
        std::string name = IsFamily(declared.name) ? declared.name + "N" : declared.name;
        names += (names.empty() ? "" : ", ") + (before + name + after);
    }
    return names;
}

std::vector<std::string> ScenarioKeys::Check(const Scenario& scenario) const {
    std::vector<std::string> problems;
    for (const std::string& section : scenario.Sections()) {
        // Fault sections are taken out before the lookup in m_sections, which is also why
        // [fault.N] is appended to the message below.
        if (section.starts_with(kFaultFamily) && section.size() > std::string_view(kFaultFamily).size()) {
            CheckFault(scenario, section, problems);
            continue;
        }
        const Declared* declared = SectionFor(section);
        if (!declared) {
            problems.push_back("[" + section + "]: no section of the bench; it knows " +
                               Names(m_sections, "[", "]") + ", [fault.N]");
            // An undeclared section gives one problem; its keys are not listed too, as there is
            // nothing to compare them with.
            continue;
        }
        if (declared->anyKeys)
            continue;
        std::string shown = IsFamily(declared->name) ? declared->name + "N" : declared->name;
        for (const std::string& key : scenario.Keys(section)) {
            bool known = std::any_of(declared->keys.begin(), declared->keys.end(),
                                     [&](const ScenarioKey& k) { return k.Matches(key); });
            if (!known)
                problems.push_back("[" + section + "] " + key + ": no key of [" + shown + "]");
        }
    }
    return problems;
}

void ScenarioKeys::CheckFault(const Scenario& scenario, const std::string& section,
                              std::vector<std::string>& problems) const {
    std::optional<std::string> target = scenario.Find(section, "target");
    const Declared* declared = target ? TargetFor(*target) : nullptr;
    // Covers both a missing and an unknown target. The check ends here, because without a declared
    // target there is no key list to hold the other keys against.
    if (!declared) {
        std::string targets = Names(m_targets, "", "");
        problems.push_back(
            "[" + section + "] target: " +
            (target ? "'" + *target + "' is none of " + targets : "missing (one of " + targets + ")"));
        return;
    }
    for (const std::string& key : scenario.Keys(section)) {
        // "target" and "kind" are accepted for every target, so declarations need not repeat them.
        bool known = key == "target" || key == "kind" ||
                     std::any_of(declared->keys.begin(), declared->keys.end(),
                                 [&](const ScenarioKey& k) { return k.Matches(key); });
        if (!known)
            problems.push_back("[" + section + "] " + key + ": no key of a fault with target = " + *target);
    }
}

std::vector<std::string> ScenarioKeys::AllKeys() const {
    std::vector<std::string> keys;
    for (const auto* list : {&m_sections, &m_targets}) {
        for (const Declared& declared : *list) {
            for (const ScenarioKey& key : declared.keys) {
                // A name used by several sections or targets is listed once; a numbered key
                // appears as its stem, without an index.
                if (std::find(keys.begin(), keys.end(), key.name) == keys.end())
                    keys.push_back(key.name);
            }
        }
    }
    return keys;
}

}  // namespace sim
