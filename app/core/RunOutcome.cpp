/*
 * Gathers failed outputs as bits in one atomic word and maps the lowest set bit to the exit code.
 */
#include "app/core/RunOutcome.h"

#include <atomic>
#include <iterator>

namespace {

// The outputs not written, a bit each in RunOutput's order.
std::atomic<unsigned> g_notWritten{0};

// Indexed by RunOutput's value, so both must keep the same order.
constexpr RunExitCode kCodes[] = {kExitCodeResultFileNotWritten, kExitCodeJournalNotWritten,
                                  kExitCodeHistoryNotStored};

}  // namespace

// The atomic OR keeps bits noted by other threads; repeats change nothing.
void GblNoteOutputNotWritten(RunOutput output) {
    g_notWritten.fetch_or(1u << static_cast<unsigned>(output));
}

// Journal and History both failed: mask 6, bit 1 is found first, giving 5.
int GblRunExitCode() {
    const unsigned notWritten = g_notWritten.load();
    for (unsigned output = 0; output < std::size(kCodes); ++output) {
        if (notWritten & (1u << output))
            return kCodes[output];
    }
    return 0;
}

void GblResetRunOutcome() {
    g_notWritten.store(0);
}
