#pragma once
// Cuts what a session receives into messages without looking at their content. On a frame
// server's session every message travels in frames that carry their length and an end flag
// (VisaProtocol.md), so a binary block with line feeds inside passes whole and a text that
// starts like a block header is only text; the server may also send a status in place of a
// message, and the results of confirmed writes. A LAN instrument's raw socket ends each message
// with a line feed, wherever it stands. The reader keeps its place inside a message when a read
// takes only part of it (a full buffer), so the next read continues the same message.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/visa/Visa.h"

namespace plat {

class VisaMessageReader {
public:
    enum class Framing { Frames, Lines };

    // The frame layout: kind, flags, data length (32 bits, most significant byte first), data.
    static constexpr size_t kFrameHeaderSize = 6;
    static constexpr char kDataFrame = 'D';
    static constexpr char kStatusFrame = 'S';
    static constexpr char kWriteResultFrame = 'W';
    static constexpr unsigned char kEndFlag = 0x01;

    struct Span {
        size_t length = 0;             // bytes of the current message available, at most the limit
        bool complete = false;         // the message ends with byte `length`
        ViStatus status = VI_SUCCESS;  // what a read of a complete message returns
    };
    struct WriteResult {
        ViStatus status = VI_SUCCESS;
        uint32_t count = 0;
    };

    explicit VisaMessageReader(Framing framing = Framing::Lines) : m_framing(framing) {}

    // Adds received bytes; false when they break the framing (the reader then takes no more).
    [[nodiscard]] bool Append(std::string_view bytes);
    // The current message: how much of it is here, up to `limit` bytes.
    Span Current(size_t limit) const;
    // The current message's bytes from where the last read stopped (Current().length of them).
    const char* Data() const;
    // Removes `count` bytes (at most Current().length) of the current message; a complete
    // message read to its end, or a status, goes with it.
    void Consume(size_t count);
    // The result of the oldest confirmed write not yet taken; false when none has come.
    bool TakeWriteResult(WriteResult& result);
    bool Broken() const { return m_broken; }

    // A frame header as the wire carries it.
    static std::string FrameHeader(char kind, bool ends, uint32_t length);

private:
    struct Message {
        std::string bytes;
        size_t read = 0;  // bytes already handed out
        bool complete = false;
        bool isStatus = false;
        ViStatus status = VI_SUCCESS;
    };

    bool AppendFrames(std::string_view bytes);
    void AppendLines(std::string_view bytes);
    // Starts the frame whose header is complete; false when the header is not one.
    bool StartFrame();
    void FinishFrame();
    // The message still open (a new one when the last is complete).
    Message& Open();

    Framing m_framing;
    std::deque<Message> m_messages;
    std::deque<WriteResult> m_writeResults;
    bool m_broken = false;

    // The frame being received.
    std::string m_header;
    bool m_inFrame = false;
    char m_kind = 0;
    bool m_ends = false;
    size_t m_dataLeft = 0;
    std::string m_control;  // the data of a status or write-result frame
};

}  // namespace plat
