#include "sim/frame/SimMessageSplitter.h"

namespace sim {

std::vector<std::string> SimMessageSplitter::Feed(std::string_view bytes) {
    std::vector<std::string> done;
    for (char c : bytes)
        Step(c, done);
    return done;
}

void SimMessageSplitter::Step(char c, std::vector<std::string>& done) {
    switch (m_state) {
    case State::Text:
        if (c == '\n') {
            done.push_back(std::move(m_current));
            m_current.clear();
            return;
        }
        if (c == '"')
            m_state = State::Quoted;
        else if (c == '#')
            m_state = State::BlockDigitCount;
        break;
    case State::Quoted:
        // A line feed ends the message even inside quotes: an unbalanced quote must not swallow
        // every later message of the session.
        if (c == '\n') {
            m_state = State::Text;
            Step(c, done);
            return;
        }
        if (c == '"')
            m_state = State::Text;
        break;
    case State::BlockDigitCount:
        if (c >= '1' && c <= '9') {
            m_lengthDigitsLeft = c - '0';
            m_blockLength = 0;
            m_state = State::BlockLength;
            break;
        }
        // "#H1F" and the like: a based number, not a block.
        m_state = State::Text;
        Step(c, done);
        return;
    case State::BlockLength:
        if (c < '0' || c > '9') {
            m_state = State::Text;
            Step(c, done);
            return;
        }
        m_blockLength = m_blockLength * 10 + static_cast<size_t>(c - '0');
        if (--m_lengthDigitsLeft == 0)
            m_state = m_blockLength == 0 ? State::Text : State::BlockData;
        break;
    case State::BlockData:
        if (--m_blockLength == 0)
            m_state = State::Text;
        break;
    }
    m_current += c;
}

}  // namespace sim
