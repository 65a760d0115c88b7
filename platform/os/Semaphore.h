#pragma once
// A counting semaphore with a maximum count. A satisfied wait decrements the count.
#include "platform/os/Waitable.h"

namespace plat {

class Semaphore final : public Waitable {
public:
    // `initialCount` is clamped into 0..maximumCount; a maximum below 1 is taken as 1.
    Semaphore(LONG initialCount, LONG maximumCount);

    // Adds `count`; fails and changes nothing when count < 1 or the result would exceed the
    // maximum. `previousCount` receives the count before the call.
    [[nodiscard]] bool Release(LONG count = 1, LONG* previousCount = nullptr);
    bool Wait(DWORD timeoutMs) { return WaitFor(timeoutMs) == WAIT_OBJECT_0; }
    LONG Count() const;

private:
    bool IsSignalledLocked() const override { return m_count > 0; }
    void AcquireLocked() override { --m_count; }

    const LONG m_maximum;
    LONG m_count;  // guarded by the shared wait lock
};

}  // namespace plat
