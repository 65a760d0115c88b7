#pragma once
// Finds message boundaries in what a session receives. A message ends with its line feed,
// except that the bytes of an IEEE 488.2 definite-length block ("#<n><length><bytes>") are
// counted off by the block's length, so a line feed among them ends nothing; a '#' inside
// quoted text starts no block. The reader keeps its place inside a message when a read takes
// only part of it (a full buffer), so the next read continues the same message.
#include <cstddef>
#include <string>

namespace plat {

class VisaMessageReader {
public:
    struct Span {
        size_t length = 0;      // bytes of the current message available, at most the limit
        bool complete = false;  // the message ends with byte `length`
    };

    void Append(const std::string& bytes) { m_buffer += bytes; }
    std::string& Buffer() { return m_buffer; }

    // Looks at the current message: how much of it is here, up to `limit` bytes.
    Span Current(size_t limit);
    // Removes `count` bytes (at most Current().length) of the current message.
    void Consume(size_t count);
    size_t Buffered() const { return m_buffer.size(); }

private:
    enum class State { Text, Quoted, BlockDigitCount, BlockLength, BlockData };

    // Advances the scan over one byte; true when that byte ended the message.
    bool Step(char c);

    std::string m_buffer;
    size_t m_scanned = 0;  // bytes from the front already scanned in the current message
    State m_state = State::Text;
    int m_lengthDigitsLeft = 0;
    size_t m_blockLeft = 0;
    bool m_endFound = false;
};

}  // namespace plat
