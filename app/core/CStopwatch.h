#pragma once
// Time spent talking to one device, in milliseconds of the tick count. Every module, GPIB
// instrument, the fixture driver and the procedure framework keep one; the procedure framework
// clears them when a procedure starts and reports them for the manufacturing user.
#include "platform/os/WinTypes.h"

class CStopwatch {
public:
    CStopwatch() = default;

    void ClearStopwatch() {
        m_accumulated = 0;
        m_startTick = 0;
    }
    // Nested start/stop pairs are allowed: a start simply moves the start tick.
    void StartStopwatch();
    void StopStopwatch();
    DWORD GetStopwatch() const { return m_accumulated; }

private:
    DWORD m_accumulated = 0;
    DWORD m_startTick = 0;
};
