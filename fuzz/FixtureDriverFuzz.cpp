// OSTRACAL's fixture driver reading the board's answers, through a fake serial peer (the bench's
// board behind a pseudo-terminal, FakeSerialPeer.h) whose answers the input changes on their way:
// one dropped, a byte too many, a byte replaced, an answer twice. The driver connects once, with
// the answers as they are, and starts the customer monitor; each input is then a series of
// register reads and writes, each with the changes of its answers. Beyond no crash: a read or
// write the driver calls good had exactly the answers it should have, one byte each, the echoes
// right, and a read's value is the byte the board answered.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "fixture/CKalder.h"
#include "fuzz/FakeSerialPeer.h"
#include "fuzz/FuzzCheck.h"
#include "platform/os/MessageBoxHook.h"
#include "resources/OstracalStrings.h"

namespace {

// Register transactions of one input: each takes up to 20 ms of hand-over for a dropped answer.
constexpr int kMaxOperations = 24;

int NoBox(const char*, const char*, UINT) {
    return IDOK;
}

fuzz::FakeSerialPeer& Peer() {
    static fuzz::FakeSerialPeer* const peer = [] {
        ostra::OstracalStrings::Register();
        plat::SetMessageBoxHandler(NoBox);
        return new fuzz::FakeSerialPeer(
            "HandOverMs=20\nAnswerGuardMs=2\n",
            {{"OSTRACAL.ini", "[Kalder]\nMonitorSleep=1\n[COMPort]\nPortNumber=1\n"}});
    }();
    return *peer;
}

// The driver with the customer monitor running, made again when a write reset the board.
CKalder& Driver() {
    static std::unique_ptr<CKalder> driver;
    fuzz::FakeSerialPeer& peer = Peer();
    if (driver && peer.Board().CustomerMonitorRunning())
        return *driver;
    peer.Plan({});
    driver.reset();
    driver = std::make_unique<CKalder>(TRUE);
    fuzz::Check(driver->KalderConnected() == 1 && driver->StartCustMon() == 1,
                "the driver finds the board and starts its monitor when nothing changes its answers");
    return *driver;
}

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The answer to one byte, as a driver that calls the transaction good must have seen it.
bool OneByte(const fuzz::FakeSerialPeer::Exchange& exchange, uint8_t expected) {
    return exchange.answer.size() == 1 && uint8_t(exchange.answer[0]) == expected;
}

void CheckRead(const std::vector<fuzz::FakeSerialPeer::Exchange>& exchanges, WORD address, BYTE value) {
    const uint8_t command = uint8_t((address >> 8) | 1);
    fuzz::Check(exchanges.size() == 2 && exchanges[0].sent == command &&
                    exchanges[1].sent == (address & 0xFF),
                "a read sends its command and its address's low byte");
    fuzz::Check(OneByte(exchanges[0], command), "a good read had its command echoed, and nothing more");
    fuzz::Check(OneByte(exchanges[1], value), "a good read's value is the one byte the board answered");
}

void CheckWrite(const std::vector<fuzz::FakeSerialPeer::Exchange>& exchanges, WORD address, BYTE value,
                BYTE mask) {
    const uint8_t command = uint8_t((address >> 8) & 0xFE);
    fuzz::Check(exchanges.size() == 3 && exchanges[0].sent == command, "a write sends three bytes");
    fuzz::Check(OneByte(exchanges[0], command), "a good write had its command echoed, and nothing more");
    fuzz::Check(exchanges[1].answer.size() == 1, "a good write had one byte for the register's value");
    const uint8_t current = uint8_t(exchanges[1].answer[0]);
    const uint8_t written = uint8_t((current & ~mask) | (value & mask));
    fuzz::Check(exchanges[2].sent == written, "a write changes only the bits of its mask");
    fuzz::Check(OneByte(exchanges[2], written), "a good write had its new value echoed, and nothing more");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(data, size);
    for (int operation = 0; operation < kMaxOperations && input.More(); ++operation) {
        CKalder& driver = Driver();
        const uint8_t kind = input.Byte();
        const WORD address = WORD(input.Byte() << 8 | input.Byte());
        const BYTE value = input.Byte();
        BYTE mask = input.Byte();
        // A write of the Reset bit restarts the board: no echo, and the driver's monitor ends.
        if (address == CKalder::kRegControl)
            mask &= BYTE(~0x01);
        std::deque<fuzz::AnswerChange> changes;
        for (int answer = 0; answer < 3; ++answer) {
            const uint8_t selector = input.Byte();
            changes.push_back(fuzz::ChangeOf(selector, input.Byte()));
        }
        fuzz::FakeSerialPeer& peer = Peer();
        peer.Plan(changes);
        if (kind % 2 == 0) {
            BYTE read = 0;
            if (driver.ReadRegister(address, read))
                CheckRead(peer.Exchanges(2), address, read);
        } else if (driver.WriteRegister(address, value, mask)) {
            CheckWrite(peer.Exchanges(3), address, value, mask);
        }
    }
    return 0;
}
