/*
 * Builds frames for the wire and cuts a received byte stream back into writes. Feed is a state
 * machine whose position survives between calls: six header bytes are gathered, then the announced
 * number of data bytes is counted down into the message, and the finished frame becomes one Write.
 * Input may therefore be split anywhere, and one call may complete several writes or none.
 */
#include "sim/frame/SimMessageSplitter.h"

#include <algorithm>

#include "platform/os/Locale.h"

namespace sim {
namespace {

constexpr char kData = 'D';
constexpr unsigned char kEnd = 0x01;

}  // namespace

std::string SimMessageSplitter::BigEndian32(uint32_t value) {
    std::string bytes(4, '\0');
    // The shifts run 24, 16, 8, 0, so 258 becomes 00 00 01 02.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

std::string SimMessageSplitter::Frame(char kind, bool ends, std::string_view data) {
    std::string frame;
    frame += kind;
    frame += static_cast<char>(ends ? kEnd : 0);
    frame += BigEndian32(static_cast<uint32_t>(data.size()));
    frame.append(data);
    return frame;
}

bool SimMessageSplitter::Feed(std::string_view bytes, std::vector<Write>& writes, std::string& error) {
    for (;;) {
        // Tested before the empty-input return, so a frame of length 0 yields its write at once
        // instead of waiting for further bytes.
        if (m_inFrame && m_frameLeft == 0) {
            m_inFrame = false;
            Write write;
            write.length = m_frameLength;
            write.ends = m_ends;
            // Without the end flag m_message stays as it is, and the next frame's data joins it.
            if (m_ends) {
                write.message = std::move(m_message);
                m_message.clear();
            }
            writes.push_back(std::move(write));
            continue;
        }
        if (bytes.empty())
            return true;
        if (m_inFrame) {
            size_t take = std::min(m_frameLeft, bytes.size());
            m_message.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            m_frameLeft -= take;
            continue;
        }
        size_t take = std::min(kHeaderSize - m_header.size(), bytes.size());
        m_header.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (m_header.size() < kHeaderSize)
            continue;
        unsigned char kind = static_cast<unsigned char>(m_header[0]);
        unsigned char flags = static_cast<unsigned char>(m_header[1]);
        uint32_t length = 0;
        for (size_t i = 2; i < kHeaderSize; ++i)
            length = (length << 8) | static_cast<unsigned char>(m_header[i]);
        m_header.clear();
        if (kind != kData || (flags & ~kEnd)) {
            error = plat::FormatC("a frame of kind 0x%02x with flags 0x%02x", kind, flags);
            return false;
        }
        // m_message still holds the earlier frames of this message, so the bound covers their sum;
        // exactly kMaxMessage bytes pass.
        if (m_message.size() + length > kMaxMessage) {
            error = plat::FormatC("a message longer than %zu bytes", kMaxMessage);
            return false;
        }
        // The frame's bytes are within the bound: room for them at once, not twice as much by
        // growing.
        m_message.reserve(m_message.size() + length);
        m_inFrame = true;
        m_ends = (flags & kEnd) != 0;
        m_frameLength = length;
        m_frameLeft = length;
    }
}

}  // namespace sim
