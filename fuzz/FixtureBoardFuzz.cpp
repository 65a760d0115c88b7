// The fixture board's serial protocol on any bytes from the host: the boot monitor's text
// commands, and, once a valid image is downloaded and started, the customer monitor's binary
// register protocol. The first byte chooses where the bytes go in.
#include <array>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "sim/fixture/SimFixtureBoard.h"
#include "sim/fixture/SimSRecord.h"

namespace {

void Send(sim::SimFixtureBoard& board, const std::string& bytes) {
    for (char c : bytes)
        (void)board.Receive(static_cast<uint8_t>(c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    sim::SimFixtureConfig config;
    config.model = 1 + data[0] % 3;
    sim::SimFixtureBoard board(config);
    if (data[0] & 0x80) {
        const std::array<uint8_t, 4> code{0x12, 0x34, 0x56, 0x78};
        Send(board, "D" + sim::FormatSRecordImage("fuzz", sim::SimFixtureBoard::kImageStart, code) + "J4000");
        fuzz::Check(board.CustomerMonitorRunning(), "a downloaded image starts");
    }
    for (size_t i = 1; i < size; ++i)
        (void)board.Receive(data[i]);
    (void)board.Outputs();
    return 0;
}
