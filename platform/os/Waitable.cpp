/*
 * Waits by testing the objects' states under one mutex and sleeping on one condition variable
 * until they allow a result. ChangeState takes that mutex and then wakes all waiters, and each
 * waiter tests its own list again. Testing and acquiring happen without releasing the mutex, so no
 * other waiter can take an object in between.
 */
#include "platform/os/Waitable.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace plat {
namespace {

std::mutex g_lock;
std::condition_variable g_changed;

bool IsValidCall(std::span<Waitable* const> objects, bool waitAll) {
    if (objects.empty() || objects.size() > MAXIMUM_WAIT_OBJECTS)
        return false;
    if (std::find(objects.begin(), objects.end(), nullptr) != objects.end())
        return false;
    if (!waitAll)
        return true;
    // Waiting for all of a list that names one object twice is refused, as the system does.
    std::vector<Waitable*> sorted(objects.begin(), objects.end());
    // Sorting brings equal pointers together: a, b, a becomes a, a, b, and the neighbour test
    // finds the pair.
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

}  // namespace

void Waitable::LockShared() {
    g_lock.lock();
}
void Waitable::UnlockShared() {
    g_lock.unlock();
}
void Waitable::WakeWaiters() {
    // One condition serves the waits on all objects, so waking a single waiter could pick one
    // whose objects did not change.
    g_changed.notify_all();
}

DWORD Waitable::WaitFor(DWORD timeoutMs) {
    Waitable* self = this;
    return WaitForMultiple(std::span<Waitable* const>(&self, 1), false, timeoutMs);
}

DWORD WaitForMultiple(std::span<Waitable* const> objects, bool waitAll, DWORD timeoutMs) {
    if (!IsValidCall(objects, waitAll))
        return WAIT_FAILED;

    // Called with g_lock held; acquires and returns the result, or WAIT_TIMEOUT when not yet.
    auto tryAcquire = [&]() -> DWORD {
        // Two passes: nothing is acquired until all are signalled, so an unsatisfied wait leaves
        // the objects as they were.
        if (waitAll) {
            for (Waitable* w : objects) {
                if (!w->IsSignalledLocked())
                    return WAIT_TIMEOUT;
            }
            for (Waitable* w : objects)
                w->AcquireLocked();
            return WAIT_OBJECT_0;
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]->IsSignalledLocked()) {
                objects[i]->AcquireLocked();
                return WAIT_OBJECT_0 + static_cast<DWORD>(i);
            }
        }
        return WAIT_TIMEOUT;
    };

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(g_lock);
    for (;;) {
        DWORD result = tryAcquire();
        if (result != WAIT_TIMEOUT || timeoutMs == 0)
            return result;
        if (timeoutMs == INFINITE) {
            g_changed.wait(lock);
        } else if (g_changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            // The state may have changed just as the time ran out, so it is tested once more
            // before giving up.
            return tryAcquire();
        }
    }
}

DWORD WaitForMultiple(std::initializer_list<Waitable*> objects, bool waitAll, DWORD timeoutMs) {
    return WaitForMultiple(std::span<Waitable* const>(objects.begin(), objects.size()), waitAll, timeoutMs);
}

}  // namespace plat
