#pragma once
// The physics the bench's instruments share: what the fixture board drives (its DAC outputs and
// the routing word of its PB config registers) and how that reaches a module input. The fixture
// component publishes its board here; the modules read the stimulus at their inputs from here.
// Thread-safe: the frame server's threads and the fixture's line thread meet here.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace sim {

// What the fixture board drives at one moment.
struct SimStimulus {
    std::array<uint16_t, 4> dac{};  // DAC0 A, DAC0 B, DAC1 A, DAC1 B: 12-bit codes
    uint32_t routing = 0;           // the 24-bit PB config routing word
    uint8_t dmmMux = 0;             // what the multimeter measures (bits 0 to 2)
    uint8_t control = 0;            // CONTROL: bit 7 enables the reference clock
    double clockPpm = 0.0;          // the reference clock's error, parts per million
    // While a probe is on the fixture's PIC: the output of the PIC channel the routing word
    // selects (volts), which the multimeter's selection 3 reads instead of the module input.
    std::optional<double> picVolts;
};

// One channel of a MIC connector that the routing word selects.
struct SimMicChannel {
    int mic = 0;      // MIC connector 0 to 3
    int channel = 0;  // 0 to 39; 0 to 33 are module channels, 35 the 75-ohm reference
};

class SimWorld {
public:
    using StimulusSource = std::function<SimStimulus()>;

    // The fixture board's outputs; an empty source takes the board away.
    void SetStimulusSource(StimulusSource source);
    // What the board drives now; nullopt without a board.
    std::optional<SimStimulus> Stimulus() const;

    // DAC output voltage of a 12-bit code: -5 V + code x 2442 uV.
    static double DacVolts(uint16_t code);
    // The paddle-board voltage at a routed MIC channel: DAC0 A divided by 20.
    static double PaddleVolts(const SimStimulus& stimulus);
    // What the multimeter's input sees through the DMM mux: for selection 3 the PIC's output
    // while a probe is on the PIC, else the module input (the paddle-board voltage); for
    // selection 0 the PIC's stimulus at the probe tips (DAC0 B); the other sources are not
    // modelled and read 0 V.
    static double DmmVolts(const SimStimulus& stimulus);
    // The board clocks the probes on its deskew section: the reference clock is on and no single
    // channel is routed to the stimulus.
    static bool ReferenceClockRuns(const SimStimulus& stimulus);
    // The MIC channels the routing word selects (one per MIC enable bit set): the inverse of the
    // fixture driver's MIC routing, enable bit mic x 5 + e and select code in bits 20 to 22.
    static std::vector<SimMicChannel> MicChannels(uint32_t routing);

    static constexpr int kMicReferenceChannel = 35;
    static constexpr uint8_t kDmmMuxModuleInput = 3;
    static constexpr uint8_t kDmmMuxProbeInput = 0;
    static constexpr uint8_t kControlClockEnable = 0x80;

private:
    mutable std::mutex m_lock;
    StimulusSource m_source;
};

}  // namespace sim
