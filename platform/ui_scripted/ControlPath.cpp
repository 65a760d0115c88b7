/*
 * Reads the control paths scripts write and words them for messages. Parse splits the word at its
 * slashes, has ReadPart check the range of each number, and collects index and id pairs behind the
 * first id.
 */
#include "platform/ui_scripted/ControlPath.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace plat::scripted {
namespace {

// A whole number in low..high, decimal or 0x hexadecimal.
bool ReadPart(const std::string& part, long long low, long long high, int& out) {
    int base = 10;
    size_t first = 0;
    // A bare "0x" is too short for this branch, stays decimal and fails at the 'x'.
    if (part.size() > 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        first = 2;
    }
    if (first >= part.size())
        return false;
    // Checking the digits first matters because strtoll alone would accept leading blanks, a sign
    // or trailing text.
    for (size_t i = first; i < part.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(part[i]);
        if (!(base == 16 ? std::isxdigit(c) : std::isdigit(c)))
            return false;
    }
    // strtoll sets errno on overflow but does not clear it on success.
    errno = 0;
    const long long value = std::strtoll(part.c_str(), nullptr, base);
    if (errno == ERANGE || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

std::string ControlPath::Describe() const {
    std::string text = "control " + std::to_string(controlId);
    // Wraps the text so far, so the innermost control comes first.
    for (const auto& [index, id] : steps)
        text = "control " + std::to_string(id) + " in child " + std::to_string(index) + " of " + text;
    return text;
}

bool ControlPath::Parse(const std::string& word, ControlPath& out, std::string& why) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = word.find('/', start);
        parts.push_back(word.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    const auto refuse = [&] {
        why = "\"" + word +
              "\" is no control: a control id, or a path such as 1072/0/1096 (control, child index, "
              "control, ...)";
        return false;
    };
    // One id plus pairs makes an odd count: 1072/0/1096 has three parts, 1072/0 only two.
    if (parts.size() % 2 == 0)
        return refuse();
    ControlPath path;
    if (!ReadPart(parts[0], 0, 0xFFFF, path.controlId))
        return refuse();
    for (size_t i = 1; i + 1 < parts.size(); i += 2) {
        int index = 0;
        int id = 0;
        if (!ReadPart(parts[i], 0, INT_MAX, index) || !ReadPart(parts[i + 1], 0, 0xFFFF, id))
            return refuse();
        path.steps.emplace_back(index, id);
    }
    // `out` is written on success alone; a refused word leaves it as it was.
    out = std::move(path);
    return true;
}

}  // namespace plat::scripted
