#pragma once
// The command syntax the bench's modules read: messages of commands joined by ';', headers and
// their arguments, quoted texts, IEEE 488.2 definite-length blocks and "#H" numbers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// One command of a message, its header completed to the full path.
struct SimCommand {
    std::string header;     // upper case, with a leading path taken over from the command before
    std::string_view args;  // what follows the header and its blank; blocks intact
};

// Splits a message into its commands. A command that starts with ':' begins at the root; one
// without it continues in the subsystem of the command before ("SYST:CONF:CHAN:CLOC a;CLOC b"
// sends two SYST:CONF:CHAN:CLOC commands); common commands ("*OPC?") change no path. ';' inside
// quotes or inside a block does not split, and the bytes of a block are never trimmed.
std::vector<SimCommand> SplitCommands(std::string_view message);

// Matches a header against a pattern in which '#' stands for a decimal number (the numbers
// found are appended to `numbers`): "TSM:STAT#:STER#" matches "TSM:STAT14:STER0".
bool MatchHeader(std::string_view pattern, std::string_view header, std::vector<long>* numbers = nullptr);

// The comma-separated arguments, trimmed; quotes are kept.
std::vector<std::string> SimArguments(std::string_view args);
// A decimal or 0x integer (optionally signed), trimmed; the whole text must be used.
std::optional<long long> SimParseInteger(std::string_view text);
// "#H<hex>", "#B<binary>", "#Q<octal>" or a plain integer, as a 64-bit pattern.
std::optional<uint64_t> SimParseNumber(std::string_view text);
// A decimal fraction such as "-0.075" or "4.5".
std::optional<double> SimParseFraction(std::string_view text);
// The text inside one pair of double quotes (trimmed first); nullopt when it is not quoted.
std::optional<std::string> SimUnquote(std::string_view text);

// A definite-length block "#<n><length><bytes>" at the start of `args` (after blanks). The
// bytes are returned only when the length digits are sound and exactly that many bytes follow.
struct SimBlock {
    std::string bytes;
    size_t announced = 0;
};
std::optional<SimBlock> SimParseBlock(std::string_view args, std::string& error);

}  // namespace sim
