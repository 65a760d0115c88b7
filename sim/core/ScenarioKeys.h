#pragma once
// The sections and keys a bench knows, as its components declare them. A scenario that names
// anything else (a misspelt key, a fault whose target is no component) stops the bench before
// the program runs, so a typo cannot leave a test running without the fault it asks for.
//
// A section is one name ("fixture") or a family ("module." for [module.0], [module.x], ...).
// [fault.N] sections are checked by their target: `target` and `kind` in every one, and the keys
// the target's component declares.
#include <string>
#include <vector>

namespace sim {

class Scenario;

struct ScenarioKey {
    // Not explicit: a plain key is written as its name in a list of keys.
    ScenarioKey(const char* key) : name(key) {}
    // `stem` followed by 0 .. count - 1 ("nvram." with 27: nvram.0 .. nvram.26).
    static ScenarioKey Numbered(const char* stem, int count);

    std::string name;
    int count = 0;  // 0: a plain key

    bool Matches(const std::string& key) const;
};

class ScenarioKeys {
public:
    // The keys of a section or family; declaring one again adds to its keys.
    void Section(const std::string& name, const std::vector<ScenarioKey>& keys);
    // A family whose keys are free (values handed on as they are).
    void AnyKeys(const std::string& family);
    // The keys of a [fault.N] with this target, besides target and kind.
    void FaultTarget(const std::string& target, const std::vector<ScenarioKey>& keys);

    // "[section] key: reason" for every section, key and fault target the declarations lack.
    std::vector<std::string> Check(const Scenario& scenario) const;

    // Every declared key name (a numbered key by its stem), for checking the documentation.
    std::vector<std::string> AllKeys() const;

private:
    struct Declared {
        std::string name;  // a section, a family ending in '.', or a fault target
        std::vector<ScenarioKey> keys;
        bool anyKeys = false;
    };
    const Declared* SectionFor(const std::string& section) const;
    const Declared* TargetFor(const std::string& target) const;
    void CheckFault(const Scenario& scenario, const std::string& section,
                    std::vector<std::string>& problems) const;
    static Declared& Find(std::vector<Declared>& list, const std::string& name);
    static std::string Names(const std::vector<Declared>& list, const char* before, const char* after);

    std::vector<Declared> m_sections;
    std::vector<Declared> m_targets;
};

}  // namespace sim
