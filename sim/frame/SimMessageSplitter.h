#pragma once
// Cuts the byte stream of one session into the program's messages. Each message ends in a line
// feed (our VISA layer marks the end of every write with one); a line feed inside an IEEE 488.2
// definite-length block ("#<n><length><bytes>") or inside quoted text belongs to the message.
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class SimMessageSplitter {
public:
    // Adds received bytes; returns the messages they complete (without their line feed).
    std::vector<std::string> Feed(std::string_view bytes);
    // Bytes of an incomplete message held back.
    size_t Pending() const { return m_current.size(); }

private:
    enum class State { Text, Quoted, BlockDigitCount, BlockLength, BlockData };

    void Step(char c, std::vector<std::string>& done);

    State m_state = State::Text;
    std::string m_current;
    int m_lengthDigitsLeft = 0;
    size_t m_blockLength = 0;
};

}  // namespace sim
