/*
 * Keeps the count between 0 and the maximum, changing and reading it through Waitable's
 * ChangeState and ReadState.
 */
#include "platform/os/Semaphore.h"

#include <algorithm>

namespace plat {

Semaphore::Semaphore(LONG initialCount, LONG maximumCount)
    : m_maximum(std::max<LONG>(maximumCount, 1)), m_count(std::clamp<LONG>(initialCount, 0, m_maximum)) {}

bool Semaphore::Release(LONG count, LONG* previousCount) {
    bool released = false;
    ChangeState([&] {
        if (previousCount)
            *previousCount = m_count;
        // Compares with the room left, because m_count + count could overflow: at 3 of 5, 2 fits
        // and 3 fails.
        if (count < 1 || count > m_maximum - m_count)
            return;
        m_count += count;
        released = true;
    });
    return released;
}

LONG Semaphore::Count() const {
    return ReadState([this] { return m_count; });
}

}  // namespace plat
