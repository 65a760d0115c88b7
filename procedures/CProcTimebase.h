#pragma once
// "Timebase" (verification, set-up group Module+Probe Timing): the module acquires two samples
// clocked by a reference clock of known period, from the fixture board on the older generations
// and from the deskew test fixture on the probe connector on Tarn modules, and the difference of
// their raw time stamps must lie in a fixed window. Only a section whose probe carries the clock
// CK3 is tested; the others are Not Run.
#include <cstdint>
#include <optional>

#include "procedures/CProcedure.h"

class CProcTimebase : public CProcedure {
public:
    // The windows of the time stamp difference, in raw ticks, inclusive.
    static constexpr int64_t kOlderLow = 159760310;
    static constexpr int64_t kOlderHigh = 159824230;
    static constexpr int64_t kTarnLow = 152064000;
    static constexpr int64_t kTarnHigh = 155136000;
    // The run state is asked this often, this far apart, before the acquisition is stopped.
    static constexpr int kRunStatePolls = 10;
    static constexpr DWORD kRunStatePollMs = 500;
    static constexpr DWORD kFixtureSettleMs = 2000;
    // The section's probe carries CK3.
    static constexpr DWORD kClockCK3 = 0x8;

    using CProcedure::CProcedure;

    StatusType LaunchProcedure() override;
    // The fixture board drives the reference clock.
    StatusType KalderTimebaseSetup();
    StatusType CheckModuleTimebase(int begPercent, int endPercent);

private:
    // Records the delta judged against its window; without a delta it could not be measured,
    // and `note` says why.
    void RecordDelta(std::optional<int64_t> delta, int64_t low, int64_t high, MeasurementVerdict verdict,
                     const CString& note = CString());
    // Fails the section for a reason logged as FAIL: recorded as not measured, with the reason.
    StatusType NotMeasured(const CString& reason, int64_t low, int64_t high);
};
