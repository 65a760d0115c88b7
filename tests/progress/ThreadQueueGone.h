#pragma once
// Waits (bounded) until a framework thread has ended completely: its queue is removed only by
// the thread's last clean-up, after its object is gone. Posting to it then fails; the post also
// takes the queue lock the clean-up took, so the test sees everything the thread did.
#include <chrono>
#include <thread>

#include "platform/ui/Message.h"

inline bool WaitThreadQueueGone(DWORD threadId, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (plat::PostThreadMessage(threadId, WM_NULL)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
