#pragma once
// "Merged Deskew" (adjustment, set-up group Merged Deskew): two to five neighbouring modules
// merged by cables into one wide module are aligned against each other. Each step measures one
// module's timing offset to the master (merge position 0); the last step stores one delay per
// merge position in every module of the set. The set, its order and its size n come from the
// wizard data, and so does the state carried from step to step (CWizData::MergeDeskewState).
//
//   older generations  n - 1 steps: step k measures slave k + 1 against the master with the
//                      fixture board's deskew signal, ten accepted merged acquisitions of up to
//                      fifty (CProcMergeDeskew.cpp)
//   Tarn               n steps: step k measures module k (the master on step 0) with a deskew
//                      test fixture on one of the set's probe connectors (CProcMergeDeskewTarn.cpp)
//
// A set larger than the merge positions is refused on step 0. MergeDeskewDisabled ends the pass
// after an error or abort (setting it also takes the modules out of weld mode).
#include <cstdint>

#include "procedures/CProcedure.h"

class CAcqModule;
struct MergeDeskewCache;

class CProcMergeDeskew : public CProcedure {
public:
    // Measurements per step, and attempts to get them.
    static constexpr int kAcceptedMeasurements = 10;
    static constexpr int kMaxAttempts = 50;
    // One merged acquisition runs this long.
    static constexpr DWORD kAcquisitionMs = 1000;

    using CProcedure::CProcedure;

    StatusType LaunchProcedure() override;

    // The older generations.
    StatusType RunMergeDeskew();
    StatusType RunMergeDeskewAcq();
    bool SaveAllModuleDelays();
    StatusType KalderMergeDeskewSetup();
    bool StuckClocks();
    StatusType CheckProbesAttached();

    // The Tarn generation.
    StatusType LaunchTarnProcedure();
    StatusType RunTarnMergeDeskew();
    // Sums of the channels' minimum, maximum and mean of group module `SectionIdx()`, section
    // dataInputPos, channels lowChannel to highChannel.
    StatusType ScanChannels(int dataInputPos, int lowChannel, int highChannel, int64_t& minDelay,
                            int64_t& maxDelay, int64_t& meanDelay);
    bool SaveAllTarnModuleDelays();
    bool StuckTarnClocks(int fixturePos);

    // Weld mode with its failures as FAIL lines.
    bool ConfigureForWelding();
    bool ConfigureTarnForWelding();

    // The group operations, over every module of the set in merge order.
    void InitCache();
    void ResetAllModules();
    void ClearAllModuleDeskews();
    void SetAllModuleReferenceChannels();
    StatusType SetAllModuleDeskewThresholds();
    StatusType SetAllTarnModuleDeskewThresholds(CAcqModule* pFixtureModule, CAcqModule* pDataInputModule);
    void PrepareTarnModulesForMergeDeskew(bool enable);
    void StartTarnModulesForMergeDeskew(bool start);

    // The mean of `count` channels' means, rounded half away from zero.
    static int64_t RoundedMean(int64_t sum, int count);
    // The stored delays of the older generations: each position's sum of ten measurements
    // rounded to its mean (half up), less the smallest of the set's positions (compared
    // unsigned, as the module keeps them).
    static void MeansLessSmallest(const int64_t* sums, int positions, int setSize, DWORD* delays);

private:
    MergeDeskewCache& Cache();
    int GroupSize() const;
    CAcqModule* Group(int index) const;
    CString Slots(CAcqModule* module) const;
    // Refuses a set larger than the merge positions: a FAIL line, and the pass disabled.
    bool RefuseOversizedSet();
    void RecordDelay(CAcqModule* module, int64_t delay);
};
