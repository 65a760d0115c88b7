#include "app/core/RunOutcome.h"

#include <atomic>

namespace {

std::atomic<bool> g_resultFileNotWritten{false};

}  // namespace

void GblNoteOutputNotWritten(RunOutput output) {
    switch (output) {
    case RunOutput::ResultFile:
        g_resultFileNotWritten.store(true);
        break;
    }
}

int GblRunExitCode() {
    if (g_resultFileNotWritten.load())
        return kExitCodeResultFileNotWritten;
    return 0;
}

void GblResetRunOutcome() {
    g_resultFileNotWritten.store(false);
}
