#pragma once
// The bench's digital multimeter: a 34401A, or a 34410A that speaks that meter's language once
// told so. It measures DC voltage at whatever its input reports; the bench wires the input to the
// fixture's measurement path, and until then a scenario value stands in.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sim/meters/SimGpibDevice.h"

namespace sim {

// The voltage, in volts, at the meter's input terminals. Called on the bus's serving thread
// with the bus locked: it must be thread-safe and must not call back into the bus.
using SimDmmInput = std::function<double()>;

struct SimDmmConfig {
    int primary = 22;
    int secondary = 0;  // 0 none, else 0x60 + n
    std::string model = "34401A";
    std::string identity;  // full *IDN? reply without LF; empty: built from the model
    bool rearTerminals = false;
    double inputVolts = 0.0;  // what the input reads until the bench wires it
    double offsetVolts = 0.0;
    double noiseVolts = 0.0;  // standard deviation of the reading noise
    unsigned seed = 1;
    // When given, the replies to the measurement query in turn, as written (the last repeats).
    std::vector<std::string> scriptedReadings;
    // Faults of the meter itself.
    enum class Reading { Normal, NotANumber, Overload, Silent } reading = Reading::Normal;
};

class SimDmm : public SimGpibDevice {
public:
    explicit SimDmm(const SimDmmConfig& config);

    void SetInput(SimDmmInput input);
    // The meter's faults while it runs (the bus locked).
    void SetFaults(SimDmmConfig::Reading reading, bool rearTerminals);
    // The language the meter speaks now ("34401A" once switched, else its own model).
    const std::string& Language() const { return m_language; }

protected:
    void Command(const std::string& command) override;

private:
    void MeasureDc(const std::string& arguments);

    SimDmmConfig m_config;
    SimDmmInput m_input;
    std::string m_language;
    std::mt19937 m_random;
    size_t m_nextScripted = 0;
};

}  // namespace sim
