// The fixture board's S-record reader: each line of the input as one record, and the whole input
// as a download into the boot monitor. A record that parses formats back to its own text.
#include <cctype>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "sim/fixture/SimFixtureBoard.h"
#include "sim/fixture/SimSRecord.h"

namespace {

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

void ParseLines(std::string_view text) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        sim::SimSRecord record;
        std::string error;
        if (!sim::ParseSRecord(line, record, error)) {
            fuzz::Check(!error.empty(), "a refused record says why");
            continue;
        }
        fuzz::Check(sim::FormatSRecord(record) == Upper(line), "a record formats back to its own text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ParseLines(text);
    sim::SimFixtureBoard board;
    (void)board.Receive('D');
    for (char c : text)
        (void)board.Receive(static_cast<uint8_t>(c));
    return 0;
}
