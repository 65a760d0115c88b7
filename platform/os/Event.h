#pragma once
// An event object. A manual-reset event stays signalled until Reset and releases every waiter; an
// auto-reset event releases one wait and is reset by it.
#include "platform/os/Waitable.h"

namespace plat {

class Event final : public Waitable {
public:
    explicit Event(bool manualReset, bool initiallySet = false)
        : m_manualReset(manualReset), m_set(initiallySet) {}

    void Set();
    void Reset();
    // True when the event was (or became) signalled within `timeoutMs`; consumes an auto-reset event.
    bool Wait(DWORD timeoutMs) { return WaitFor(timeoutMs) == WAIT_OBJECT_0; }
    // The state without waiting and without consuming it.
    bool IsSet() const;

private:
    bool IsSignalledLocked() const override { return m_set; }
    void AcquireLocked() override {
        if (!m_manualReset)
            m_set = false;
    }

    const bool m_manualReset;
    bool m_set;  // guarded by the shared wait lock
};

}  // namespace plat
