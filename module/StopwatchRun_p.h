#pragma once
// Runs a module's stopwatch for the lifetime of the object, so that an operation with early
// returns still stops it once.
#include "app/core/CStopwatch.h"

class StopwatchRun {
public:
    explicit StopwatchRun(CStopwatch& stopwatch) : m_stopwatch(stopwatch) { m_stopwatch.StartStopwatch(); }
    ~StopwatchRun() { m_stopwatch.StopStopwatch(); }
    StopwatchRun(const StopwatchRun&) = delete;
    StopwatchRun& operator=(const StopwatchRun&) = delete;

private:
    CStopwatch& m_stopwatch;
};
