#pragma once
// A bench scenario: the text file that describes what the virtual bench plays.
//
//     # comment (whole lines only)
//     [module.0]
//     slot = 3
//     identity = Vantrel,OstraM230,B010001,FVER:5.6.14
//
// Section and key names are case-insensitive; values are taken as written, trimmed. A value in
// double quotes keeps every byte between them, with the escapes \\ \" \n \r \t and \xHH, so
// blanks, carriage returns and line feeds can be part of it (reply = "12 \r\n"); a component may
// ask whether a value was quoted (a module's reply then is exactly those bytes). A key may
// appear once per section; a section may be opened again and its keys join the first. Numbers
// are decimal or 0x-prefixed hexadecimal. Components read what they need; a value that does not
// parse, or a number outside its key's range, is recorded as a problem, and the bench refuses to
// start while problems exist; so does a section or key no component knows (ScenarioKeys.h).
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class Scenario {
public:
    Scenario() = default;
    Scenario(const Scenario& other);
    Scenario& operator=(const Scenario& other);

    // Replaces the content. On failure `error` names the line and nothing is kept.
    [[nodiscard]] bool Parse(std::string_view text, std::string& error);
    [[nodiscard]] bool Load(const std::string& path, std::string& error);
    // The scenario as text again (sections in order of first appearance).
    std::string Text() const;

    // Section names (lower case) in order of first appearance.
    std::vector<std::string> Sections() const;
    // Sections whose name starts with `prefix` ("module."), in order of first appearance.
    std::vector<std::string> SectionsWithPrefix(std::string_view prefix) const;
    bool HasSection(std::string_view section) const;
    bool Has(std::string_view section, std::string_view key) const;
    // Keys of a section (lower case) in order of appearance.
    std::vector<std::string> Keys(std::string_view section) const;

    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    // Whether the value was given in double quotes.
    bool Quoted(std::string_view section, std::string_view key) const;
    std::string Text(std::string_view section, std::string_view key, std::string_view fallback = {}) const;
    int64_t Integer(std::string_view section, std::string_view key, int64_t fallback) const;
    // An integer that must lie in minimum..maximum, checked on its whole value before any
    // narrowing; outside, a problem naming the section and key, and the fallback.
    int64_t Integer(std::string_view section, std::string_view key, int64_t fallback, int64_t minimum,
                    int64_t maximum) const;
    double Number(std::string_view section, std::string_view key, double fallback) const;
    // A number that must lie in minimum..maximum; outside, a problem and the fallback.
    double Number(std::string_view section, std::string_view key, double fallback, double minimum,
                  double maximum) const;
    // yes/no, true/false, on/off, 1/0.
    bool Flag(std::string_view section, std::string_view key, bool fallback) const;

    // For building scenarios in code (tests) and for components' own defaults.
    void Set(std::string_view section, std::string_view key, std::string_view value, bool quoted = false);
    void RemoveSection(std::string_view section);
    void RemoveKey(std::string_view section, std::string_view key);

    // Values that did not parse, as "[section] key: reason".
    std::vector<std::string> Problems() const;
    void AddProblem(std::string text) const;

private:
    struct Entry {
        std::string key;
        std::string value;
        bool quoted = false;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Section* FindSection(std::string_view name) const;
    const Entry* FindEntry(std::string_view section, std::string_view key) const;
    Section& SectionFor(std::string_view name);

    std::vector<Section> m_sections;
    mutable std::mutex m_problemLock;
    mutable std::vector<std::string> m_problems;
};

// Parses a decimal or 0x-hexadecimal integer, optionally signed; the whole text must be used.
std::optional<int64_t> ParseScenarioInteger(std::string_view text);

}  // namespace sim
