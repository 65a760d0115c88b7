#include "app/core/CStopwatch.h"

#include "platform/os/Clock.h"

void CStopwatch::StartStopwatch() {
    m_startTick = plat::GetTickCount();
}

// Unsigned subtraction keeps the result right across the 49.7-day wrap of the tick count.
void CStopwatch::StopStopwatch() {
    m_accumulated += plat::GetTickCount() - m_startTick;
}
