#include "platform/visa/VisaMessageReader.h"

#include <algorithm>

namespace plat {

VisaMessageReader::Span VisaMessageReader::Current(size_t limit) {
    while (!m_endFound && m_scanned < m_buffer.size() && m_scanned < limit) {
        if (Step(m_buffer[m_scanned]))
            m_endFound = true;
        ++m_scanned;
    }
    if (m_endFound && m_scanned <= limit)
        return {m_scanned, true};
    return {std::min(m_scanned, limit), false};
}

void VisaMessageReader::Consume(size_t count) {
    count = std::min(count, m_scanned);
    m_buffer.erase(0, count);
    m_scanned -= count;
    if (m_scanned == 0 && m_endFound) {
        m_endFound = false;
        m_state = State::Text;
    }
}

bool VisaMessageReader::Step(char c) {
    switch (m_state) {
    case State::Text:
        if (c == '\n')
            return true;
        if (c == '"')
            m_state = State::Quoted;
        else if (c == '#')
            m_state = State::BlockDigitCount;
        return false;
    case State::Quoted:
        if (c == '\n') {
            m_state = State::Text;
            return true;
        }
        if (c == '"')
            m_state = State::Text;
        return false;
    case State::BlockDigitCount:
        if (c >= '1' && c <= '9') {
            m_lengthDigitsLeft = c - '0';
            m_blockLeft = 0;
            m_state = State::BlockLength;
            return false;
        }
        // "#H1F" and the like: a based number, not a block.
        m_state = State::Text;
        return Step(c);
    case State::BlockLength:
        if (c < '0' || c > '9') {
            m_state = State::Text;
            return Step(c);
        }
        m_blockLeft = m_blockLeft * 10 + static_cast<size_t>(c - '0');
        if (--m_lengthDigitsLeft == 0)
            m_state = m_blockLeft == 0 ? State::Text : State::BlockData;
        return false;
    case State::BlockData:
        if (--m_blockLeft == 0)
            m_state = State::Text;
        return false;
    }
    return false;
}

}  // namespace plat
