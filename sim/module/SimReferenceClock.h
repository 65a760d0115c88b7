#pragma once
// The reference clock of a bench module's timebase check, and what a timebase acquisition does
// with it. The module counts 1,000,001 periods of the clock on CK3 between its two samples, so
// the raw time stamps lie `delta` = nominal x (1 + error) apart; the nominal difference is
// 159,792,270 ticks on the older generations and 153,600,000 on Tarn (the middle of the
// program's windows).
//
// Where the clock comes from:
//   older generations  the fixture board, while its CONTROL bit 7 is set and no single channel is
//                      routed (the fixture's deskew section clocks every probe on it): it reaches
//                      the probe sections cabled with a probe; its error is [fixture] clock_ppm
//   Tarn               the deskew test fixture on a probe connector, while the module's deskew
//                      clock is on (SYST:CONF:DESK:CLOC ON), or that of another module of its
//                      merged set (SimBackplane): it reaches the sections holding a test fixture
//                      and, from a customer fixture, the sections holding a probe of the family
//                      the fixture serves, on its own module or on any module of the set (the
//                      probe's tip sits on the fixture); its error is clock_ppm.<section> of the
//                      [cabling.N] section
// The channels of a section the clock reaches toggle. A timebase acquisition completes only when
// the clock reaches the section carrying CK3; otherwise it runs until stopped. The same clock
// carries the deskew signals the module aligns its channels on (SimModuleAlignment): DriveOf
// says what drives a section and around which middle its signal swings (SimDeskewSignal).
//
// Scenario keys: timebase_delta = <ticks> in the module's section sets the exact difference
// whatever the clock's error (so a window's limits can be hit to the tick). Faults, in [fault.N]
// sections with target = module, module = <section>, kind = timebase and result =
//     never        the acquisition never completes
//     one_sample   it completes with a single sample
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sim/module/SimBackplane.h"

namespace sim {

class BenchContext;
class Scenario;
class SimChannelMap;
class SimModuleCabling;
class SimModuleCalibration;

class SimReferenceClock {
public:
    static constexpr int64_t kOlderNominalDelta = 159792270;
    static constexpr int64_t kTarnNominalDelta = 153600000;
    static constexpr int64_t kCountedPeriods = 1000001;

    SimReferenceClock(BenchContext& context, const std::string& moduleSection, const SimChannelMap& channels,
                      const SimModuleCabling& cabling);
    // The part that keeps the deskew clock switch (constructed after this one).
    void SetCalibration(const SimModuleCalibration* calibration) { m_calibration = calibration; }

    // The merged set's view: the backplane, this module's place on it and its card as it is now.
    void SetBackplane(const SimBackplane* backplane, int id, std::function<SimCard()> card);

    // What drives a probe section's channels now.
    struct Drive {
        bool edges = false;      // the clock is on the section's channels: they toggle
        bool outputsOn = false;  // the driving source's deskew outputs are on (the board's always)
        double middleVolts = 0;  // the middle of the deskew signal's swing
    };
    Drive DriveOf(int probe) const;
    // Whether the clock is on this probe section's channels now.
    bool Reaches(int probe) const { return DriveOf(probe).edges; }

    // What a timebase acquisition started now does.
    struct Timebase {
        bool completes = false;
        long samples = 0;
        int64_t delta = 0;
        int64_t counter = 0;  // counter 1's final value
    };
    Timebase Acquire() const;

    // The newest generation's model codes.
    static bool IsTarnModelCode(int64_t code);

    // What the bench's scenario says of the clock that may change while the bench runs: the
    // deskew test fixtures' clock errors (the cabling) and the timebase fault. Read records the
    // scenario's problems in it; Take puts a setting in place (under the module's lock).
    enum class Fault { None, Never, OneSample };
    struct Setting {
        double fixturePpm[4] = {};
        Fault fault = Fault::None;
    };
    Setting Read(const Scenario& scenario) const;
    void Take(const Setting& setting) { m_setting = setting; }

private:
    double ErrorPpm() const;
    Drive TarnDrive(int probe) const;

    const SimBackplane* m_backplane = nullptr;
    int m_backplaneId = -1;
    std::function<SimCard()> m_card;

    BenchContext& m_context;
    const SimChannelMap& m_map;
    const SimModuleCabling& m_cabling;
    const SimModuleCalibration* m_calibration = nullptr;
    std::string m_moduleSection;
    bool m_tarn = false;
    std::optional<int64_t> m_exactDelta;
    Setting m_setting;
};

}  // namespace sim
