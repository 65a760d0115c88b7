#pragma once
// Cuts the byte stream of one session into the program's writes and messages by the frame
// server's framing (platform/visa/VisaProtocol.md): every write comes as one frame that carries
// its length and, when it ends a message, the end flag. The content is never looked at, so a
// binary block with line feeds inside is as whole as any text. The bench reads the frames with
// its own code, so a fault in the program's framing cannot hide behind a shared one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class SimMessageSplitter {
public:
    // The bench takes no message longer than this; the program's longest (a register image or a
    // calibration array in a block) is a few kilobytes. A frame whose header announces more is
    // refused before its bytes arrive, so a client cannot make the bench hold more.
    static constexpr size_t kMaxMessage = 1u << 20;

    // One write of the program (one data frame).
    struct Write {
        size_t length = 0;    // the bytes it carried
        bool ends = false;    // it ended a message
        std::string message;  // when it ends one: the whole message, every write of it joined
    };

    // Adds received bytes and appends the writes they complete. False when the bytes break the
    // framing (the session can only be closed then), with `error` saying how.
    [[nodiscard]] bool Feed(std::string_view bytes, std::vector<Write>& writes, std::string& error);
    // Bytes of an incomplete message or frame held back.
    size_t Pending() const { return m_message.size() + m_header.size(); }

    // A frame as the wire carries it: kind ('D' data, 'S' status, 'W' write result), end flag,
    // 32-bit length (most significant byte first), data.
    static std::string Frame(char kind, bool ends, std::string_view data);
    static std::string BigEndian32(uint32_t value);

private:
    static constexpr size_t kHeaderSize = 6;

    std::string m_header;
    bool m_inFrame = false;
    bool m_ends = false;
    size_t m_frameLength = 0;
    size_t m_frameLeft = 0;
    std::string m_message;
};

}  // namespace sim
