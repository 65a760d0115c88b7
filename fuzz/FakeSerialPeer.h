#pragma once
// The far end of the fixture's serial line for the targets of the programs' serial readers: the
// bench's board model behind a pseudo-terminal that COM1 names, whose answers an input may change
// on their way out. Each byte the program sends is answered as it arrives, and the answers of
// each byte (as sent, after the change) are kept in order, so a target can hold what the
// program took for an answer against what really came.
//
// The configuration is the process's own (OSTRA_WINDIR and OSTRA_REGISTRY in a private
// directory): COM1 is the peer's line, every other port has no device, the waits are short.
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/FuzzTempDir.h"
#include "sim/fixture/SimFixtureBoard.h"
#include "sim/fixture/SimPty.h"
#include "sim/fixture/SimSRecord.h"

namespace fuzz {

// What happens to one answer of the board.
enum class Change : uint8_t {
    None,     // sent as it is
    Drop,     // never sent
    Extra,    // a byte more right after it, in the same write
    Replace,  // one of its bytes replaced
    Twice,    // sent twice, in the same write
};

// A change, the byte it uses and where (Replace), from two bytes of an input.
struct AnswerChange {
    Change change = Change::None;
    uint8_t byte = 0;
    uint8_t at = 0;
};

inline AnswerChange ChangeOf(uint8_t selector, uint8_t byte) {
    // Half the answers pass as they are, so a transaction often goes through untouched.
    static constexpr Change kChanges[8] = {Change::None, Change::None,  Change::None,    Change::None,
                                           Change::Drop, Change::Extra, Change::Replace, Change::Twice};
    return {kChanges[selector % 8], byte, uint8_t(selector / 8)};
}

class FakeSerialPeer {
public:
    struct Exchange {
        uint8_t sent;        // the program's byte
        std::string answer;  // what the peer sent for it
    };

    // `platformSettings` go into [Serial] beside the port map; `profiles` are extra files of
    // the Windows directory (name, content).
    FakeSerialPeer(const std::string& platformSettings,
                   const std::vector<std::pair<std::string, std::string>>& profiles) {
        std::string error;
        if (!m_pty.Open(error)) {
            std::fprintf(stderr, "fuzz: %s\n", error.c_str());
            std::abort();
        }
        const std::string windows = TempDir() + "/windows";
        const std::string system = TempDir() + "/system";
        std::filesystem::create_directories(windows);
        std::filesystem::create_directories(system);
        std::string ports = "[Serial]\nCOM1=" + m_pty.SlavePath() + "\n";
        for (int com = 0; com <= 6; ++com) {
            if (com != 1)
                ports += "COM" + std::to_string(com) + "=none\n";
        }
        WriteFile(windows + "/OstraPlatform.ini", ports + platformSettings);
        for (const auto& [name, content] : profiles)
            WriteFile(windows + "/" + name, content);
        WriteFile(TempDir() + "/registry",
                  "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\OstraR7]\n\"SystemPath\"=sz:" + system + "/\n");
        const std::array<uint8_t, 4> code{0x12, 0x34, 0x56, 0x78};
        WriteFile(system + "/OSTRACAL.hex",
                  sim::FormatSRecordImage("fuzz", sim::SimFixtureBoard::kImageStart, code));
        ::setenv("OSTRA_WINDIR", windows.c_str(), 1);
        ::setenv("OSTRA_REGISTRY", (TempDir() + "/registry").c_str(), 1);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeSerialPeer() {
        m_stop = true;
        m_thread.join();
    }
    FakeSerialPeer(const FakeSerialPeer&) = delete;
    FakeSerialPeer& operator=(const FakeSerialPeer&) = delete;

    sim::SimFixtureBoard& Board() { return m_board; }

    // From now on the board's answers change as `changes` say, one after the other (then they
    // pass as they are); the exchanges kept so far are forgotten.
    void Plan(std::deque<AnswerChange> changes) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_plan = std::move(changes);
        m_exchanges.clear();
    }
    // The exchanges since the last Plan once `count` of them have come (bounded: a program
    // that sent fewer leaves them as they are).
    std::vector<Exchange> Exchanges(size_t count) {
        for (int i = 0; i < 2000; ++i) {
            {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_exchanges.size() >= count)
                    return m_exchanges;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        std::lock_guard<std::mutex> lock(m_lock);
        return m_exchanges;
    }

private:
    void Serve() {
        while (!m_stop) {
            pollfd readable{m_pty.MasterFd(), POLLIN, 0};
            if (::poll(&readable, 1, 10) <= 0)
                continue;
            uint8_t bytes[256];
            const ssize_t n = ::read(m_pty.MasterFd(), bytes, sizeof bytes);
            for (ssize_t i = 0; i < n; ++i)
                Answer(bytes[i]);
        }
    }

    void Answer(uint8_t byte) {
        std::string answer;
        for (const sim::SimBurst& burst : m_board.Receive(byte))
            answer += burst.bytes;
        std::lock_guard<std::mutex> lock(m_lock);
        if (!answer.empty() && !m_plan.empty()) {
            const AnswerChange change = m_plan.front();
            m_plan.pop_front();
            switch (change.change) {
            case Change::None:
                break;
            case Change::Drop:
                answer.clear();
                break;
            case Change::Extra:
                answer += char(change.byte);
                break;
            case Change::Replace:
                answer[change.at % answer.size()] = char(change.byte);
                break;
            case Change::Twice:
                answer += answer;
                break;
            }
        }
        m_exchanges.push_back({byte, answer});
        // One write: what belongs to one answer arrives together.
        if (!answer.empty()) [[maybe_unused]]
            ssize_t written = ::write(m_pty.MasterFd(), answer.data(), answer.size());
    }

    sim::SimPty m_pty;
    sim::SimFixtureBoard m_board;
    std::mutex m_lock;
    std::deque<AnswerChange> m_plan;
    std::vector<Exchange> m_exchanges;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace fuzz
