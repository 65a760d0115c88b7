#pragma once
// What the merged deskew carries from step to step of one pass over the merged set: each merge
// position's delay (the older generations' sum of accepted measurements, then their mean; the
// Tarn generation's mean over the channels, which may be negative), whether the position's step
// passed, and on Tarn modules the latest first-violation location seen on the master. The
// wizard data holds one for the run; the merged deskew procedure fills and reads it.
#include <array>
#include <cstdint>

struct MergeDeskewCache {
    // The merge positions a merged deskew can take.
    static constexpr int kPositions = 5;
    // The master's violation start before step 0 has measured.
    static constexpr int kNoViolationStart = -1000;

    std::array<int64_t, kPositions> delay{};
    std::array<bool, kPositions> passed{};
    int masterViolationStart = kNoViolationStart;

    // A new pass: every position's delay and pass flag cleared.
    void Clear() {
        delay.fill(0);
        passed.fill(false);
    }
};
