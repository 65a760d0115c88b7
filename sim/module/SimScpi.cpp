/*
 * Takes the text of a command message apart into values a module can act on. SplitCommands cuts
 * the message at ';' and completes the headers; MatchHeader reads the numbers out of such a
 * header, and the argument functions read what follows it. BlockEnd, SplitParts and TrimPart serve
 * SplitCommands, so that the bytes of a block survive both the cutting and the trimming. No state
 * is kept between calls, and a parser that cannot read its input returns nullopt.
 */
#include "sim/module/SimScpi.h"

#include <cctype>

#include "platform/os/Locale.h"
#include "sim/core/Scenario.h"
#include "sim/core/SimText.h"

namespace sim {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where the block that starts at `at` ('#', a digit 1-9, that many length digits, the bytes)
// ends, or npos when no sound block header starts there.
size_t BlockEnd(std::string_view text, size_t at) {
    if (at + 1 >= text.size() || text[at] != '#' || text[at + 1] < '1' || text[at + 1] > '9')
        return std::string_view::npos;
    size_t digits = static_cast<size_t>(text[at + 1] - '0');
    size_t first = at + 2;
    if (first + digits > text.size())
        return std::string_view::npos;
    // At most nine digits are read, so the length stays below 1,000,000,000 and cannot overflow.
    // For "#15hello" digits is 1, length is 5 and the end is 2 + 1 + 5 = 8.
    size_t length = 0;
    for (size_t i = first; i < first + digits; ++i) {
        if (!IsDigit(text[i]))
            return std::string_view::npos;
        length = length * 10 + static_cast<size_t>(text[i] - '0');
    }
    size_t end = first + digits + length;
    // A block that announces more than is left takes the rest of the message, so a ';' among its
    // bytes still does not split; SimParseBlock is what reports the wrong length.
    return end <= text.size() ? end : text.size();
}

struct Part {
    std::string_view text;
    size_t blockEnd = 0;  // bytes before this belong to a block and are never trimmed
};

std::vector<Part> SplitParts(std::string_view message) {
    std::vector<Part> parts;
    bool quoted = false;
    size_t start = 0;
    size_t blockEnd = 0;
    for (size_t i = 0; i < message.size(); ++i) {
        char c = message[i];
        if (!quoted && c == '#') {
            size_t end = BlockEnd(message, i);
            if (end != std::string_view::npos) {
                // Counted from the part's start, since Part::text begins there; i stops one short
                // because the loop adds one.
                blockEnd = end - start;
                i = end - 1;
                continue;
            }
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            parts.push_back({message.substr(start, i - start), blockEnd});
            start = i + 1;
            blockEnd = 0;
        }
    }
    parts.push_back({message.substr(start), blockEnd});
    return parts;
}

// Leading blanks come before the header; trailing ones are trimmed only after the last block,
// whose bytes may end in anything.
std::string_view TrimPart(const Part& part) {
    std::string_view text = part.text;
    size_t lead = 0;
    while (lead < text.size() && std::isspace(static_cast<unsigned char>(text[lead])))
        ++lead;
    size_t end = text.size();
    while (end > part.blockEnd && end > lead && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(lead, end - lead);
}

}  // namespace

std::vector<SimCommand> SplitCommands(std::string_view message) {
    std::vector<SimCommand> commands;
    std::string path;
    for (const Part& part : SplitParts(message)) {
        std::string_view text = TrimPart(part);
        if (text.empty())
            continue;
        size_t split = text.find_first_of(" \t");
        std::string header = ToUpper(text.substr(0, split));
        std::string_view args = split == std::string_view::npos ? std::string_view{} : text.substr(split + 1);
        if (header.front() == ':')
            header.erase(0, 1);
        else if (header.front() != '*')
            header = path + header;
        // The path is the header up to and including its last ':', so "A:B:C" leaves "A:B:", and a
        // following "D:E" becomes "A:B:D:E" and leaves "A:B:D:". A header without ':' puts the
        // path back to the root.
        if (header.front() != '*') {
            size_t colon = header.rfind(':');
            path = colon == std::string::npos ? std::string() : header.substr(0, colon + 1);
        }
        // args still points into the caller's message, which must outlive the commands; the header
        // is a copy.
        commands.push_back({header, args});
    }
    return commands;
}

bool MatchHeader(std::string_view pattern, std::string_view header, std::vector<long>* numbers) {
    size_t h = 0;
    for (size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] != '#') {
            if (h >= header.size() || pattern[p] != header[h])
                return false;
            ++h;
            continue;
        }
        size_t first = h;
        long value = 0;
        // Nine digits at most keep the value within a 32-bit long; a tenth is left to be compared
        // with the pattern's next character.
        while (h < header.size() && IsDigit(header[h]) && h - first < 9)
            value = value * 10 + (header[h++] - '0');
        if (h == first)
            return false;
        // Numbers found before a later mismatch stay in the vector, so they count only when the
        // result is true.
        if (numbers)
            numbers->push_back(value);
    }
    return h == header.size();
}

std::vector<std::string> SimArguments(std::string_view args) {
    std::vector<std::string> out;
    if (TrimSpace(args).empty())
        return out;
    bool quoted = false;
    size_t start = 0;
    // Runs one past the end so that the last argument is stored as well; "a,,b" gives an empty
    // middle argument.
    for (size_t i = 0; i <= args.size(); ++i) {
        if (i < args.size() && args[i] == '"')
            quoted = !quoted;
        if (i == args.size() || (args[i] == ',' && !quoted)) {
            out.emplace_back(TrimSpace(args.substr(start, i - start)));
            start = i + 1;
        }
    }
    return out;
}

std::optional<long long> SimParseInteger(std::string_view text) {
    std::optional<int64_t> value = ParseScenarioInteger(TrimSpace(text));
    if (!value)
        return std::nullopt;
    return static_cast<long long>(*value);
}

std::optional<uint64_t> SimParseNumber(std::string_view text) {
    text = TrimSpace(text);
    if (text.size() > 2 && text[0] == '#') {
        int radix = 0;
        switch (std::toupper(static_cast<unsigned char>(text[1]))) {
        case 'H':
            radix = 16;
            break;
        case 'B':
            radix = 2;
            break;
        case 'Q':
        case 'O':
            radix = 8;
            break;
        default:
            return std::nullopt;
        }
        uint64_t value = 0;
        for (char c : text.substr(2)) {
            // 99 is above all the radixes, so a character that is neither digit nor letter is
            // refused by the same test as a digit too large.
            int digit = IsDigit(c)                                    ? c - '0'
                        : std::isalpha(static_cast<unsigned char>(c)) ? std::toupper(c) - 'A' + 10
                                                                      : 99;
            // The value must be below 2^60 before another hex digit is shifted in: sixteen F's
            // pass, a seventeenth is refused.
            if (digit >= radix || value > (UINT64_MAX >> 4))
                return std::nullopt;
            value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
        }
        return value;
    }
    std::optional<long long> plain = SimParseInteger(text);
    if (!plain)
        return std::nullopt;
    // A negative integer becomes its two's complement pattern: -1 gives 64 one bits.
    return static_cast<uint64_t>(*plain);
}

std::optional<double> SimParseFraction(std::string_view text) {
    std::string copy(TrimSpace(text));
    if (copy.empty())
        return std::nullopt;
    char* end = nullptr;
    double value = plat::StrToDoubleC(copy.c_str(), &end);
    // Text left after the number refuses the whole: "4.5V" stops at the 'V'.
    if (!end || *end != '\0')
        return std::nullopt;
    return value;
}

std::optional<std::string> SimUnquote(std::string_view text) {
    text = TrimSpace(text);
    // The size test keeps a lone quote, which is both first and last, from passing; two quotes
    // give an empty string.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::nullopt;
    return std::string(text.substr(1, text.size() - 2));
}

std::optional<SimBlock> SimParseBlock(std::string_view args, std::string& error) {
    size_t at = 0;
    while (at < args.size() && (args[at] == ' ' || args[at] == '\t'))
        ++at;
    if (at + 2 > args.size() || args[at] != '#' || args[at + 1] < '1' || args[at + 1] > '9') {
        error = "no definite-length block";
        return std::nullopt;
    }
    size_t digits = static_cast<size_t>(args[at + 1] - '0');
    size_t first = at + 2;
    if (first + digits > args.size()) {
        error = "block length cut short";
        return std::nullopt;
    }
    size_t length = 0;
    for (size_t i = first; i < first + digits; ++i) {
        if (!IsDigit(args[i])) {
            error = "block length is no number";
            return std::nullopt;
        }
        length = length * 10 + static_cast<size_t>(args[i] - '0');
    }
    std::string_view bytes = args.substr(first + digits);
    // BlockEnd cuts an overlong announcement to fit, but here the count must agree: "#15hell"
    // announces 5 bytes and carries 4. A blank after the block counts as a byte too, unless
    // TrimPart has removed it.
    if (bytes.size() != length) {
        error = "block announces " + std::to_string(length) + " bytes but carries " +
                std::to_string(bytes.size());
        return std::nullopt;
    }
    return SimBlock{std::string(bytes), length};
}

}  // namespace sim
