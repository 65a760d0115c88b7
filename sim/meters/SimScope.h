#pragma once
// The bench's oscilloscope: four channels, an edge trigger, acquisition counting and three
// measurement slots with minimum/maximum statistics, driven by the analog signal on each channel.
#include <functional>
#include <string>
#include <vector>

#include "sim/meters/SimGpibDevice.h"

namespace sim {

// What arrives at one channel: a pulse train between `low` and `low + amplitude` volts.
struct SimScopeSignal {
    bool present = true;
    double low = 0.0;
    double amplitude = 0.8;
    double rise = 1.2e-9;  // seconds, 20 % to 80 %
    double fall = 1.3e-9;
};

// The signal at channel 1..4. Called on the bus's serving thread with the bus locked: it must be
// thread-safe and must not call back into the bus.
using SimScopeInput = std::function<SimScopeSignal(int channel)>;

struct SimScopeConfig {
    int primary = 1;
    int secondary = 0;
    std::string model = "ZEN 420";
    std::string identity;           // full *IDN? reply without LF; empty: built from the model
    double countsPerSecond = 16.0;  // measurement and acquisition counts while triggered
    // When given, the replies to the measurement-count query in turn (the last one repeats).
    std::vector<int> scriptedCounts;
    double spread = 0.005;  // minimum and maximum lie this fraction below and above the value
    bool silent = false;    // a listener that never answers
    SimScopeSignal signal;  // on every channel, until the bench wires the input
};

class SimScope : public SimGpibDevice {
public:
    explicit SimScope(const SimScopeConfig& config);

    void SetInput(SimScopeInput input);
    // A listener that never answers, or answers again (the bus locked).
    void SetSilent(bool silent) { m_config.silent = silent; }

protected:
    void Command(const std::string& command) override;

private:
    // Seconds of bench time (sim/core/BenchTime.h): the counts run on the bench's time scale.
    using TimePoint = double;

    struct Slot {
        int source = 1;
        std::string type = "AMP";
        bool on = false;
    };

    void Reset();
    void SetRunning(bool on);
    bool Triggered() const;
    double Elapsed(TimePoint since) const;
    int MeasurementCount();
    int AcquisitionCount() const;
    bool Measurement(const std::string& header, const std::string& arguments);
    std::string Statistic(const Slot& slot, bool maximum);
    void Answer(const std::string& header, const std::string& value);

    SimScopeConfig m_config;
    SimScopeInput m_input;
    bool m_headers = true;
    bool m_running = false;
    TimePoint m_runStart = 0;
    double m_countBase = 0;
    TimePoint m_countFrom = 0;
    size_t m_nextScripted = 0;
    int m_triggerSource = 1;
    double m_triggerLevel = 0.0;
    Slot m_slots[4];
};

}  // namespace sim
