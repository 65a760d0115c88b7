/*
 * Splits each message from the bus into commands for a concrete instrument and holds the
 * instrument's replies until the bus has read them. Receive passes the units one by one to
 * Command, whose override answers through Respond; TakeOutput then hands out the oldest reply in
 * pieces, with m_outputOffset marking how much of it has gone. Replies beyond the limit are only
 * counted, and TakeDroppedNote turns that count into text and resets it.
 */
#include "sim/meters/SimGpibDevice.h"

#include <algorithm>
#include <cctype>

namespace sim {
namespace {

std::string WhitespaceTrimmed(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

}  // namespace

void SimGpibDevice::Receive(const std::string& message) {
    // Several commands may share one message, separated by semicolons; a leading colon
    // restarts at the root of the command tree.
    size_t start = 0;
    // For "A;B" the units start at 0 and 2, then start becomes 4, past the size of 3, and the loop
    // ends. A trailing semicolon gives one more, empty unit, which is skipped.
    while (start <= message.size()) {
        size_t end = message.find(';', start);
        if (end == std::string::npos)
            end = message.size();
        std::string unit = WhitespaceTrimmed(message.substr(start, end - start));
        if (!unit.empty() && unit[0] == ':')
            unit.erase(0, 1);
        if (!unit.empty()) {
            m_received.push_back(unit);
            if (m_received.size() > kReceivedKept)
                m_received.pop_front();
            Command(unit);
        }
        start = end + 1;
    }
}

void SimGpibDevice::Clear() {
    // The offset belongs to the front reply, so both are reset together; otherwise the next reply
    // would lose its first bytes.
    m_output.clear();
    m_outputOffset = 0;
}

std::string SimGpibDevice::TakeOutput(size_t max, bool& end) {
    end = false;
    if (m_output.empty())
        return {};
    const std::string& front = m_output.front();
    const size_t count = std::min(max, front.size() - m_outputOffset);
    // Copied before pop_front, which destroys the string that front refers to.
    std::string piece = front.substr(m_outputOffset, count);
    m_outputOffset += count;
    if (m_outputOffset == front.size()) {
        end = true;
        m_output.pop_front();
        m_outputOffset = 0;
    }
    return piece;
}

void SimGpibDevice::Respond(const std::string& text) {
    if (text.empty())
        return;
    // The new reply is the one refused, so a front reply already partly read stays intact.
    if (m_output.size() >= kMaxUnreadReplies) {
        ++m_dropped;
        return;
    }
    m_output.push_back(text);
}

std::string SimGpibDevice::TakeDroppedNote() {
    if (m_dropped == 0)
        return {};
    const std::string note = std::to_string(m_dropped) + " repl" + (m_dropped == 1 ? "y" : "ies") +
                             " dropped: " + std::to_string(kMaxUnreadReplies) +
                             " replies wait unread, the most the instrument keeps";
    m_dropped = 0;
    return note;
}

void SplitCommand(const std::string& command, std::string& header, std::string& arguments) {
    const size_t blank = command.find_first_of(" \t");
    header = command.substr(0, blank);
    for (char& c : header)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    arguments = blank == std::string::npos ? std::string() : WhitespaceTrimmed(command.substr(blank + 1));
}

}  // namespace sim
