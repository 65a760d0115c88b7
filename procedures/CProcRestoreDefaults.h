#pragma once
// The restore of the factory deskew settings (adjustment, Tarn modules only): removes the
// customer deskew and the merged-deskew calibration of every merge position from the module. The
// record holds the customer deskew as found and as left and each merge position's delay written.
#include "procedures/CProcedure.h"

class CProcRestoreDefaults : public CProcedure {
public:
    // Merge positions whose merged deskew goes back to 0.
    static constexpr int kMergePositions = 5;

    using CProcedure::CProcedure;

    StatusType LaunchProcedure() override;

private:
    // The customer deskew as found or as left: 1 present, 0 absent (the factory settings).
    void RecordCustomerDeskew(bool present, MeasurementPhase phase);
    // A merge position's merged delay, written 0 and confirmed by the module or not.
    void RecordMergedDelay(int position, bool confirmed);
};
