// The adjustment tool's fixture link reading the boot monitor's text answers, through a fake
// serial peer (the bench's board behind a pseudo-terminal, FakeSerialPeer.h) whose answers the
// input changes on their way: one dropped, a byte too many, a byte replaced, an answer twice.
// The link finds and identifies the board once, with the answers as they are; each input is then
// a series of register reads and writes through examine-and-modify, each with the changes of its
// answers. Beyond no crash: a read the link calls good took its byte from the examine's own
// answer (the hexadecimal number after its first parenthesis), never from an earlier one, and a
// good write was answered with the board showing the next byte.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "adjust/CKalderComm.h"
#include "fuzz/FakeSerialPeer.h"
#include "fuzz/FuzzCheck.h"
#include "resources/adjust/AdjustStrings.h"

namespace {

// Register accesses of one input: each waits for its answers, which come once the line has been
// idle for 20 ms, and up to 60 ms for each that does not come.
constexpr int kMaxOperations = 6;
// The answers of one access that an input may change: the prompt, the examine, the byte's.
constexpr int kChangedAnswers = 6;

fuzz::FakeSerialPeer& Peer() {
    static fuzz::FakeSerialPeer* const peer = [] {
        adjust::AdjustStrings::Register();
        return new fuzz::FakeSerialPeer(
            "HandOverMs=20\n", {{"OstraCalAdjust.ini", "[Kalder]\nCommandPause=1\nAnswerWait=60\n"}});
    }();
    return *peer;
}

CKalderComm& Link() {
    static CKalderComm* const link = [] {
        Peer().Plan({});
        // Without a board the link ends the process: the board answers as it is here.
        return new CKalderComm;
    }();
    return *link;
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

// The low byte of the hexadecimal number after the first '(' of `text`, as the link reads it;
// -1 when there is none.
int ShownByte(const std::string& text) {
    const size_t open = text.find('(');
    if (open == std::string::npos)
        return -1;
    size_t at = open + 1;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[at])))
        return -1;
    return int(std::strtoul(text.c_str() + at, nullptr, 16) & 0xFF);
}

// The last answer to `sent` among the exchanges.
const fuzz::FakeSerialPeer::Exchange* LastTo(const std::vector<fuzz::FakeSerialPeer::Exchange>& exchanges,
                                             uint8_t sent) {
    for (auto it = exchanges.rbegin(); it != exchanges.rend(); ++it) {
        if (it->sent == sent)
            return &*it;
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(data, size);
    CKalderComm& link = Link();
    fuzz::FakeSerialPeer& peer = Peer();
    for (int operation = 0; operation < kMaxOperations && input.More(); ++operation) {
        const uint8_t kind = input.Byte();
        const UINT address = UINT(input.Byte() << 8 | input.Byte());
        const BYTE value = input.Byte();
        std::deque<fuzz::AnswerChange> changes;
        for (int answer = 0; answer < kChangedAnswers; ++answer) {
            const uint8_t selector = input.Byte();
            changes.push_back(fuzz::ChangeOf(selector, input.Byte()));
        }
        peer.Plan(changes);
        if (kind % 2 == 0) {
            BYTE read = 0;
            if (!link.ReadRegister(address, read))
                continue;
            // The examine's answer, then the byte sent back: both are in by the time it returns.
            const std::vector<fuzz::FakeSerialPeer::Exchange> exchanges = peer.Exchanges(0);
            const fuzz::FakeSerialPeer::Exchange* examine = LastTo(exchanges, 'E');
            fuzz::Check(examine != nullptr, "a good read examined the byte");
            fuzz::Check(ShownByte(examine->answer) == read,
                        "a good read's byte is the one the board showed for the examine");
            continue;
        }
        // A write of the Reset bit restarts the board silently: it is never answered.
        if (address == CKalderComm::kControlRegister && (value & 0x01))
            continue;
        if (!link.WriteRegister(address, value))
            continue;
        const std::vector<fuzz::FakeSerialPeer::Exchange> exchanges = peer.Exchanges(0);
        fuzz::Check(!exchanges.empty() && exchanges.back().answer.find('(') != std::string::npos,
                    "a good write was answered by the board showing the next byte");
    }
    return 0;
}
