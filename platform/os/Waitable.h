#pragma once
// Objects a thread can wait for, with the semantics of the system's wait functions: events,
// semaphores and threads. WaitForMultiple returns WAIT_OBJECT_0 + i for the lowest signalled
// index (or WAIT_OBJECT_0 when all were asked for and all came), WAIT_TIMEOUT after the time-out
// and WAIT_FAILED for a bad call. A wait consumes what it returns: an auto-reset event is reset
// and a semaphore decremented only by the wait that is satisfied by it; a wait for all acquires
// all objects at once or none.
//
// All waitable objects share one process-wide lock, which is what makes a wait on several
// objects atomic. The system has a handful of threads, so contention does not matter.
#include <cstddef>
#include <initializer_list>
#include <span>

#include "platform/os/WinTypes.h"

namespace plat {

class Waitable {
public:
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;
    virtual ~Waitable() = default;

    // WAIT_OBJECT_0 when the object was signalled within `timeoutMs` (INFINITE: no limit).
    DWORD WaitFor(DWORD timeoutMs);

protected:
    Waitable() = default;

    // Helpers for derived classes: change the state under the shared lock, then wake waiters.
    template <typename F> void ChangeState(F change) {
        LockShared();
        change();
        UnlockShared();
        WakeWaiters();
    }
    template <typename F> auto ReadState(F read) const {
        LockShared();
        auto value = read();
        UnlockShared();
        return value;
    }

private:
    friend DWORD WaitForMultiple(std::span<Waitable* const> objects, bool waitAll, DWORD timeoutMs);

    // Both called with the shared lock held.
    virtual bool IsSignalledLocked() const = 0;
    virtual void AcquireLocked() = 0;

    static void LockShared();
    static void UnlockShared();
    static void WakeWaiters();
};

DWORD WaitForMultiple(std::span<Waitable* const> objects, bool waitAll, DWORD timeoutMs);
DWORD WaitForMultiple(std::initializer_list<Waitable*> objects, bool waitAll, DWORD timeoutMs);
inline DWORD WaitForSingle(Waitable& object, DWORD timeoutMs) {
    return object.WaitFor(timeoutMs);
}

}  // namespace plat
