/*
 * Collects reported problems under a lock and returns a copy of them, listed after those of the
 * scenario itself.
 */
#include "sim/core/BenchContext.h"

namespace sim {

void BenchContext::Problem(const std::string& text) {
    std::lock_guard lock(m_lock);
    m_problems.push_back(text);
}

std::vector<std::string> BenchContext::Problems() const {
    std::vector<std::string> all = m_scenario.Problems();
    std::lock_guard lock(m_lock);
    all.insert(all.end(), m_problems.begin(), m_problems.end());
    return all;
}

}  // namespace sim
