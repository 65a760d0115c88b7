#pragma once
// The bench oscilloscope that measures a module's analog outputs: amplitude, rise time and fall
// time from the instrument's own minimum/maximum statistics. Any failure leaves the reason in
// GetErrorMessage() and takes the device off line (see CGpib).
#include <initializer_list>

#include "gpib/CGpib.h"

class CWizData;

class CScope : public CGpib {
public:
    // Measurement counts a run must reach.
    static constexpr double NUM_SAMPLES_WANTED_WITH_AVG = 15.0;

    CScope(int primary, int secondary, CWizData* wizData);

    int SetupBaseline(int verticalMv, int offsetMv, int horizontalNs);
    // Triggers on `channel` (0..3) at `thresholdMv` and points measurements 1..`count` at it;
    // 1 once the instrument reports an acquisition.
    int StartChannelAcquisitions(int channel, int thresholdMv, int count);
    // Amplitude, rise and fall statistics; null pointers skip a query. Returns the measurement
    // count reached, or 0.0 on failure.
    double GetThreeMeasurements(double* minimums[3], double* maximums[3]);

private:
    int WriteAll(std::initializer_list<const char*> commands);
    int Query(const char* command, CString& reply);

    CWizData* m_wizData;
};
