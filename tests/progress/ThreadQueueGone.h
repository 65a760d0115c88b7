#pragma once
// Waits (bounded) until a framework thread has ended completely: its queue is removed only by
// the thread's last clean-up, after its object is gone. Posting to it then fails; the post also
// takes the queue lock the clean-up took, so the test sees everything the thread did.
#include <chrono>

#include "platform/ui/Message.h"
#include "tests/support/Wait.h"

inline bool WaitThreadQueueGone(DWORD threadId, int timeoutMs) {
    return testsupport::WaitUntil([threadId] { return !plat::PostThreadMessage(threadId, WM_NULL); },
                                  std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(5));
}
