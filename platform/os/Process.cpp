#include "platform/os/Process.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace plat {
namespace {

std::atomic<ExitObserver> g_exitObserver{nullptr};

}  // namespace

ExitObserver SetExitObserver(ExitObserver observer) {
    return g_exitObserver.exchange(observer);
}

void ExitProcessFromSignal(int code) {
    // Taken out first, so an observer that ends up here again is not called twice.
    if (ExitObserver observer = g_exitObserver.exchange(nullptr))
        observer(code);
    _exit(code);
}

void ExitProcessNow(int code) {
    std::fflush(nullptr);
    ExitProcessFromSignal(code);
}

}  // namespace plat
