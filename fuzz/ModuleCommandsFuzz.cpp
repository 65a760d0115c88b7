// The bench modules' command syntax on any message the program (or any local client) sends:
// commands joined by ';', headers, arguments, quoted texts, "#H" numbers and definite-length
// blocks. A block that parses carries exactly the bytes it announces.
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "sim/module/SimScpi.h"

namespace {

// Patterns of the shapes the modules' command tables use.
constexpr const char* kPatterns[] = {
    "*IDN?", "SYST:CONF:PROB:HEAD?", "TSM:STAT#:STER#", "CAL:EXT:STORE:AGDAC", "SYST:CONF:CHAN:CLOC", "#"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    for (const sim::SimCommand& command : sim::SplitCommands(message)) {
        for (const char* pattern : kPatterns) {
            std::vector<long> numbers;
            (void)sim::MatchHeader(pattern, command.header, &numbers);
        }
        for (const std::string& argument : sim::SimArguments(command.args)) {
            (void)sim::SimParseInteger(argument);
            (void)sim::SimParseNumber(argument);
            (void)sim::SimParseFraction(argument);
            (void)sim::SimUnquote(argument);
        }
        std::string error;
        if (auto block = sim::SimParseBlock(command.args, error))
            fuzz::Check(block->bytes.size() == block->announced, "a block carries the bytes it announces");
        else
            fuzz::Check(!error.empty(), "a refused block says why");
    }
    return 0;
}
