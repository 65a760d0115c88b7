/*
 * Reads a scenario text into an ordered list of sections with their entries, and answers typed
 * questions about it. Names and keys are lowered when stored and again when looked up, which is
 * what makes them case-insensitive. Parse rejects malformed text outright, whereas the typed
 * getters return the caller's fallback for a bad value and record a problem, so a caller has to
 * ask Problems after the reads. The mutex guards only the problem list; the sections have no lock,
 * so changing them must not overlap with other use.
 */
#include "sim/core/Scenario.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/os/Locale.h"
#include "platform/os/TextFile.h"
#include "platform/os/TranscriptFile.h"
#include "sim/core/SimText.h"

namespace sim {

std::optional<int64_t> ParseScenarioInteger(std::string_view text) {
    text = TrimSpace(text);
    bool negative = false;
    // The sign is taken off before the prefix is looked for, so "-0x10" gives -16. A second sign
    // fails, because from_chars accepts no sign for an unsigned value.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // More than two characters are required, so a bare "0x" stays decimal, stops at the x and is
    // refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Three ways to fail: no digits or more than 64 bits, text left over as in "12V", or a
    // magnitude above INT64_MAX. The last test also keeps the casts and the negation below from
    // overflowing.
    if (ec != std::errc() || end != text.data() + text.size() || value > INT64_MAX)
        return std::nullopt;
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of a quoted value (without its quotes); false with `error` on a bad escape.
bool Unquote(std::string_view inner, std::string& out, std::string& error) {
    // Works on the text between the outer quotes: a\x41\n becomes the three bytes a, A and line
    // feed.
    out.clear();
    for (size_t i = 0; i < inner.size(); ++i) {
        char c = inner[i];
        // An escaped quote is consumed in the switch below, so a quote met here has no backslash
        // before it.
        if (c == '"') {
            error = "a quote inside a quoted value must be written \\\"";
            return false;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // Reached by a value such as "ab\", whose closing quote was removed by the caller, leaving
        // the backslash with nothing to escape.
        if (++i == inner.size()) {
            error = "a quoted value ends in a lone backslash";
            return false;
        }
        switch (inner[i]) {
        case '\\':
            out += '\\';
            break;
        case '"':
            out += '"';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            // The bounds are checked before each digit is read; a missing digit counts as -1, just
            // like a character that is not hexadecimal.
            int high = i + 1 < inner.size() ? HexDigit(inner[i + 1]) : -1;
            int low = i + 2 < inner.size() ? HexDigit(inner[i + 2]) : -1;
            if (high < 0 || low < 0) {
                error = "\\x takes two hexadecimal digits";
                return false;
            }
            out += static_cast<char>(high * 16 + low);
            // Skips the two digits; the loop's own increment then passes the last of them.
            i += 2;
            break;
        }
        default:
            error = std::string("unknown escape \\") + inner[i];
            return false;
        }
    }
    return true;
}

// The inverse of Unquote. Other control bytes and those from 0x7F up become \x with exactly two
// digits, the number Unquote reads, so a digit that follows in the text is not drawn into the
// escape.
std::string Quote(std::string_view bytes) {
    std::string out = "\"";
    for (char c : bytes) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                out += plat::FormatC("\\x%02x", static_cast<unsigned char>(c));
            else
                out += c;
        }
    }
    return out + "\"";
}

}  // namespace

// Written out because a mutex cannot be copied: the copy gets its own, and the other's problems
// are read through Problems, under the other's lock.
Scenario::Scenario(const Scenario& other) : m_sections(other.m_sections) {
    m_problems = other.Problems();
}

Scenario& Scenario::operator=(const Scenario& other) {
    if (this == &other)
        return *this;
    m_sections = other.m_sections;
    // The other's lock is released before this object's is taken. Holding both could deadlock two
    // threads that assign in opposite directions.
    std::vector<std::string> problems = other.Problems();
    std::lock_guard lock(m_problemLock);
    m_problems = std::move(problems);
    return *this;
}

bool Scenario::Parse(std::string_view text, std::string& error) {
    // Everything is built in a separate object and moved over after the last line, so a failed
    // parse leaves the sections and problems of this one as they were.
    Scenario parsed;
    std::string current;
    int lineNumber = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line feed; npos must then not be used as a length, and the
        // rest of the text is consumed.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        line = TrimSpace(line);
        // A # counts only at the start of a line; in "slot = 3 # left" it belongs to the value.
        if (line.empty() || line.front() == '#')
            continue;
        std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (line.front() == '[') {
            // The test of the last character comes first, so a line of just "[" is refused before
            // size() - 2 could wrap around.
            if (line.back() != ']' || TrimSpace(line.substr(1, line.size() - 2)).empty()) {
                error = where + "a section header must read [name]";
                return false;
            }
            current = ToLower(TrimSpace(line.substr(1, line.size() - 2)));
            // Creates the section even if no key follows, so HasSection finds an empty one; a name
            // seen before leads back to the same section.
            parsed.SectionFor(current);
            continue;
        }
        // The first equals sign separates, so "a = b=c" gives the value "b=c".
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            error = where + "expected key = value";
            return false;
        }
        if (current.empty()) {
            error = where + "a key before the first section";
            return false;
        }
        std::string key = ToLower(TrimSpace(line.substr(0, equals)));
        if (key.empty()) {
            error = where + "empty key";
            return false;
        }
        // Set would silently replace the earlier value, so a repeated key must be caught here,
        // also when its section was opened again.
        if (parsed.Has(current, key)) {
            error = where + "key '" + key + "' given twice in [" + current + "]";
            return false;
        }
        std::string_view value = TrimSpace(line.substr(equals + 1));
        // "key =" is valid and stores an empty, unquoted value, which is not the same as an absent
        // key.
        if (value.empty() || value.front() != '"') {
            parsed.Set(current, key, value);
            continue;
        }
        // A lone quote character is both first and last, so the length is checked as well.
        if (value.size() < 2 || value.back() != '"') {
            error = where + "a quoted value must end with a quote";
            return false;
        }
        std::string bytes;
        std::string why;
        if (!Unquote(value.substr(1, value.size() - 2), bytes, why)) {
            error = where + why;
            return false;
        }
        // The quoted mark is stored with the bytes, because Text needs it to write the value back
        // in quotes.
        parsed.Set(current, key, bytes, true);
    }
    m_sections = std::move(parsed.m_sections);
    std::lock_guard lock(m_problemLock);
    m_problems.clear();
    return true;
}

bool Scenario::Load(const std::string& path, std::string& error) {
    std::string content;
    int why = 0;
    if (!plat::ReadConfigurationFile(path, content, why)) {
        error = "cannot read scenario file '" + path + "': " +
                (why == EFBIG ? "larger than any scenario (" +
                                    std::to_string(plat::kMaxConfigurationFileBytes) + " bytes at most)"
                              : plat::TranscriptFile::ErrorText(why));
        return false;
    }
    if (!Parse(content, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Comments and the original spacing are not stored, so they do not come back; a blank line goes
// before every section but the first.
std::string Scenario::Text() const {
    std::string out;
    for (const Section& section : m_sections) {
        if (!out.empty())
            out += '\n';
        out += "[" + section.name + "]\n";
        for (const Entry& entry : section.entries)
            out += entry.key + " = " + (entry.quoted ? Quote(entry.value) : entry.value) + "\n";
    }
    return out;
}

std::vector<std::string> Scenario::Sections() const {
    std::vector<std::string> names;
    for (const Section& section : m_sections)
        names.push_back(section.name);
    return names;
}

std::vector<std::string> Scenario::SectionsWithPrefix(std::string_view prefix) const {
    std::string lowered = ToLower(prefix);
    std::vector<std::string> names;
    for (const Section& section : m_sections) {
        if (section.name.starts_with(lowered))
            names.push_back(section.name);
    }
    return names;
}

bool Scenario::HasSection(std::string_view section) const {
    return FindSection(section) != nullptr;
}

bool Scenario::Has(std::string_view section, std::string_view key) const {
    return Find(section, key).has_value();
}

std::vector<std::string> Scenario::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* found = FindSection(section)) {
        for (const Entry& entry : found->entries)
            keys.push_back(entry.key);
    }
    return keys;
}

// The pointer leads into the section's vector and holds only until the sections or their entries
// change.
const Scenario::Entry* Scenario::FindEntry(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (!found)
        return nullptr;
    std::string lowered = ToLower(key);
    for (const Entry& entry : found->entries) {
        if (entry.key == lowered)
            return &entry;
    }
    return nullptr;
}

std::optional<std::string> Scenario::Find(std::string_view section, std::string_view key) const {
    const Entry* entry = FindEntry(section, key);
    return entry ? std::optional<std::string>(entry->value) : std::nullopt;
}

bool Scenario::Quoted(std::string_view section, std::string_view key) const {
    const Entry* entry = FindEntry(section, key);
    return entry && entry->quoted;
}

std::string Scenario::Text(std::string_view section, std::string_view key, std::string_view fallback) const {
    std::optional<std::string> value = Find(section, key);
    // An empty value that was given wins over the fallback; only an absent key yields the
    // fallback.
    return value ? *value : std::string(fallback);
}

int64_t Scenario::Integer(std::string_view section, std::string_view key, int64_t fallback) const {
    std::optional<std::string> value = Find(section, key);
    if (!value)
        return fallback;
    std::optional<int64_t> parsed = ParseScenarioInteger(*value);
    if (!parsed) {
        // The problem list is mutable, so even this const getter can record why it fell back.
        AddProblem("[" + ToLower(section) + "] " + ToLower(key) + ": '" + *value + "' is not an integer");
        return fallback;
    }
    return *parsed;
}

int64_t Scenario::Integer(std::string_view section, std::string_view key, int64_t fallback, int64_t minimum,
                          int64_t maximum) const {
    std::optional<std::string> value = Find(section, key);
    // The fallback is returned without a range check, so a caller may use one outside the range to
    // recognise an absent key.
    if (!value)
        return fallback;
    std::optional<int64_t> parsed = ParseScenarioInteger(*value);
    if (parsed && *parsed >= minimum && *parsed <= maximum)
        return *parsed;
    std::string where = "[" + ToLower(section) + "] " + ToLower(key) + ": ";
    if (!parsed) {
        // Beyond 64 bits is out of every range too.
        std::string digits(TrimSpace(*value));
        // Separates numbers too large to parse from text that is no number. With the range 1..13,
        // "99999999999999999999" is reported as outside 1..13, while "3x" is reported as not an
        // integer. The added bool skips one leading sign.
        bool number =
            !digits.empty() && std::all_of(digits.begin() + (digits[0] == '-' || digits[0] == '+'),
                                           digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        AddProblem(where + "'" + *value + (number ? "' is outside " : "' is not an integer") +
                   (number ? std::to_string(minimum) + ".." + std::to_string(maximum) : ""));
        return fallback;
    }
    AddProblem(where + std::to_string(*parsed) + " is outside " + std::to_string(minimum) + ".." +
               std::to_string(maximum));
    return fallback;
}

double Scenario::Number(std::string_view section, std::string_view key, double fallback) const {
    std::optional<std::string> value = Find(section, key);
    if (!value)
        return fallback;
    std::string_view trimmed = TrimSpace(*value);
    std::string text(trimmed);
    char* end = nullptr;
    double parsed = plat::StrToDoubleC(text.c_str(), &end);
    // The conversion must end at the end of the text, so "3.5V" is refused. Empty text needs its
    // own test, because there the end is also the start.
    if (text.empty() || end != text.c_str() + text.size()) {
        AddProblem("[" + ToLower(section) + "] " + ToLower(key) + ": '" + *value + "' is not a number");
        return fallback;
    }
    // A conversion can use up the whole text and still give an infinity or a NaN, which is no
    // usable setting.
    if (!std::isfinite(parsed)) {
        AddProblem("[" + ToLower(section) + "] " + ToLower(key) + ": '" + *value +
                   "' is not a finite number");
        return fallback;
    }
    return parsed;
}

double Scenario::Number(std::string_view section, std::string_view key, double fallback, double minimum,
                        double maximum) const {
    std::optional<std::string> value = Find(section, key);
    // The plain Number has already reported a value that does not parse and returned the fallback.
    // With a fallback inside the range the test below accepts it, so the value is reported once.
    double number = Number(section, key, fallback);
    if (!value || (number >= minimum && number <= maximum))
        return number;
    AddProblem("[" + ToLower(section) + "] " + ToLower(key) + ": " + std::string(TrimSpace(*value)) +
               " is outside " + plat::FormatC("%g..%g", minimum, maximum));
    return fallback;
}

bool Scenario::Flag(std::string_view section, std::string_view key, bool fallback) const {
    std::optional<std::string> value = Find(section, key);
    if (!value)
        return fallback;
    // The case is ignored but blanks are not trimmed, so a quoted " yes " is reported as a
    // problem.
    std::string lowered = ToLower(*value);
    if (lowered == "yes" || lowered == "true" || lowered == "on" || lowered == "1")
        return true;
    if (lowered == "no" || lowered == "false" || lowered == "off" || lowered == "0")
        return false;
    AddProblem("[" + ToLower(section) + "] " + ToLower(key) + ": '" + *value + "' is not yes or no");
    return fallback;
}

void Scenario::Set(std::string_view section, std::string_view key, std::string_view value, bool quoted) {
    Section& target = SectionFor(section);
    std::string lowered = ToLower(key);
    // An existing key is changed in place and keeps its position, so Keys and Text keep their
    // order.
    for (Entry& entry : target.entries) {
        if (entry.key == lowered) {
            entry.value = std::string(value);
            entry.quoted = quoted;
            return;
        }
    }
    target.entries.push_back(Entry{lowered, std::string(value), quoted});
}

void Scenario::RemoveSection(std::string_view section) {
    std::string lowered = ToLower(section);
    std::erase_if(m_sections, [&](const Section& s) { return s.name == lowered; });
}

// The section stays, even when its last key is gone.
void Scenario::RemoveKey(std::string_view section, std::string_view key) {
    std::string lowered = ToLower(section);
    std::string loweredKey = ToLower(key);
    for (Section& s : m_sections) {
        if (s.name == lowered)
            std::erase_if(s.entries, [&](const Entry& entry) { return entry.key == loweredKey; });
    }
}

std::vector<std::string> Scenario::Problems() const {
    std::lock_guard lock(m_problemLock);
    return m_problems;
}

void Scenario::AddProblem(std::string text) const {
    std::lock_guard lock(m_problemLock);
    // Each distinct text is kept once, so reading the same bad value repeatedly does not lengthen
    // the list.
    if (std::find(m_problems.begin(), m_problems.end(), text) == m_problems.end())
        m_problems.push_back(std::move(text));
}

const Scenario::Section* Scenario::FindSection(std::string_view name) const {
    std::string lowered = ToLower(name);
    for (const Section& section : m_sections) {
        if (section.name == lowered)
            return &section;
    }
    return nullptr;
}

// Finds or creates the section, which keeps names unique in m_sections. The reference must be used
// before the next section is added or removed, since the vector may move its elements.
Scenario::Section& Scenario::SectionFor(std::string_view name) {
    std::string lowered = ToLower(name);
    for (Section& section : m_sections) {
        if (section.name == lowered)
            return section;
    }
    m_sections.push_back(Section{lowered, {}});
    return m_sections.back();
}

}  // namespace sim
