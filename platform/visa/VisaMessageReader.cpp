/*
 * Turns a byte stream, cut at arbitrary points, into a queue of messages and a separate queue of
 * write results. Append feeds either a line splitter or a frame parser whose state lives in
 * members, so a header or a body may be spread over several calls. Append extends the back of the
 * message queue through Open, while Current, Data and Consume work on its front. A framing error
 * is permanent, but messages queued before it can still be read. There is no lock here, so the
 * owner has to serialise calls on one reader.
 */
#include "platform/visa/VisaMessageReader.h"

#include <algorithm>

namespace plat {
namespace {

// What a message may keep of bytes already read before they are dropped from its front.
constexpr size_t kCompactAfter = 64 * 1024;

// The cast keeps a byte such as 0xFF from being sign-extended over the bits already gathered. The
// bytes 00 00 01 02 give 258.
uint32_t BigEndian32(const char* bytes) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

}  // namespace

// Shifts of 24, 16, 8 and 0 put the most significant byte first, the order BigEndian32 reads back:
// a length of 258 is stored as 00 00 01 02 after the kind and the flags.
std::string VisaMessageReader::FrameHeader(char kind, bool ends, uint32_t length) {
    std::string header(kFrameHeaderSize, '\0');
    header[0] = kind;
    header[1] = static_cast<char>(ends ? kEndFlag : 0);
    for (int i = 0; i < 4; ++i)
        header[2 + i] = static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
    return header;
}

bool VisaMessageReader::Append(std::string_view bytes) {
    if (m_broken)
        return false;
    if (m_framing == Framing::Lines) {
        AppendLines(bytes);
        return true;
    }
    m_broken = !AppendFrames(bytes);
    return !m_broken;
}

// The line feed stays part of its message. With "A\nB", "A\n" is complete and "B" stays open until
// a later call brings its line feed.
void VisaMessageReader::AppendLines(std::string_view bytes) {
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        Message& message = Open();
        if (end == std::string_view::npos) {
            message.bytes.append(bytes);
            return;
        }
        message.bytes.append(bytes.substr(0, end + 1));
        message.complete = true;
        bytes.remove_prefix(end + 1);
    }
}

bool VisaMessageReader::AppendFrames(std::string_view bytes) {
    while (!bytes.empty()) {
        if (!m_inFrame) {
            size_t take = std::min(kFrameHeaderSize - m_header.size(), bytes.size());
            m_header.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (m_header.size() < kFrameHeaderSize)
                return true;
            if (!StartFrame())
                return false;
            // A frame without data has to finish here. If its header were the last of the received
            // bytes, the loop would end and an end flag would go unnoticed until more arrived.
            if (m_dataLeft == 0)
                FinishFrame();
            continue;
        }
        size_t take = std::min(m_dataLeft, bytes.size());
        if (m_kind == kDataFrame)
            Open().bytes.append(bytes.substr(0, take));
        else
            m_control.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        m_dataLeft -= take;
        if (m_dataLeft == 0)
            FinishFrame();
    }
    return true;
}

bool VisaMessageReader::StartFrame() {
    m_kind = m_header[0];
    unsigned char flags = static_cast<unsigned char>(m_header[1]);
    m_dataLeft = BigEndian32(m_header.data() + 2);
    m_header.clear();
    m_ends = (flags & kEndFlag) != 0;
    if (flags & ~kEndFlag)
        return false;
    bool messageOpen = !m_messages.empty() && !m_messages.back().complete;
    switch (m_kind) {
    case kDataFrame:
        Open();
        break;
    case kStatusFrame:
        // A status stands in place of a whole message, never inside one.
        if (m_dataLeft != 4 || messageOpen)
            return false;
        break;
    // Four bytes of status, then four of count. It may arrive in the middle of an open message
    // because it goes to its own queue.
    case kWriteResultFrame:
        if (m_dataLeft != 8)
            return false;
        break;
    default:
        return false;
    }
    m_inFrame = true;
    return true;
}

void VisaMessageReader::FinishFrame() {
    m_inFrame = false;
    switch (m_kind) {
    case kDataFrame:
        if (m_ends)
            Open().complete = true;
        break;
    case kStatusFrame: {
        Message status;
        status.complete = true;
        status.isStatus = true;
        status.status = static_cast<ViStatus>(BigEndian32(m_control.data()));
        m_messages.push_back(std::move(status));
        break;
    }
    case kWriteResultFrame:
        m_writeResults.push_back(
            {static_cast<ViStatus>(BigEndian32(m_control.data())), BigEndian32(m_control.data() + 4)});
        break;
    default:
        break;
    }
    m_control.clear();
}

VisaMessageReader::Message& VisaMessageReader::Open() {
    if (m_messages.empty() || m_messages.back().complete)
        m_messages.emplace_back();
    return m_messages.back();
}

VisaMessageReader::Span VisaMessageReader::Current(size_t limit) const {
    if (m_messages.empty())
        return {};
    const Message& message = m_messages.front();
    if (message.isStatus)
        return {0, true, message.status};
    size_t available = message.bytes.size() - message.read;
    // With 10 bytes left of a complete message, a limit of 10 reports it complete, but a limit of
    // 4 gives 4 bytes and leaves it open for the next read.
    if (message.complete && available <= limit)
        return {available, true, VI_SUCCESS};
    return {std::min(available, limit), false, VI_SUCCESS};
}

// The pointer goes into the front message's own string, so use it before the next Append or
// Consume, which may move or free the bytes.
const char* VisaMessageReader::Data() const {
    if (m_messages.empty())
        return "";
    const Message& message = m_messages.front();
    return message.bytes.data() + message.read;
}

void VisaMessageReader::Consume(size_t count) {
    if (m_messages.empty())
        return;
    Message& message = m_messages.front();
    message.read += std::min(count, message.bytes.size() - message.read);
    // A status has no bytes, so 0 == 0 holds and even Consume(0) removes it.
    if (message.complete && message.read == message.bytes.size()) {
        m_messages.pop_front();
        return;
    }
    // A long message read piece by piece while more of it arrives keeps only what is unread.
    if (message.read >= kCompactAfter && message.read * 2 >= message.bytes.size()) {
        // Erasing only once half is read moves no more bytes than it drops: 64 KiB read of 100 KiB
        // shifts 36 KiB.
        message.bytes.erase(0, message.read);
        message.read = 0;
    }
}

bool VisaMessageReader::TakeWriteResult(WriteResult& result) {
    if (m_writeResults.empty())
        return false;
    result = m_writeResults.front();
    m_writeResults.pop_front();
    return true;
}

}  // namespace plat
