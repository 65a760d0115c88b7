#pragma once
// The restore of the factory deskew settings (adjustment, Tarn modules only): removes the
// customer deskew and the merged-deskew calibration of every merge position from the module.
#include "procedures/CProcedure.h"

class CProcRestoreDefaults : public CProcedure {
public:
    // Merge positions whose merged deskew goes back to 0.
    static constexpr int kMergePositions = 5;

    using CProcedure::CProcedure;

    StatusType LaunchProcedure() override;
};
