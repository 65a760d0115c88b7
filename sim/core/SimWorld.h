#pragma once
// The physics the bench's instruments share: what the fixture board drives (its DAC outputs and
// the routing word of its PB config registers) and how that reaches a module input. The fixture
// component publishes its board here; the modules read the stimulus at their inputs from here.
// The modules' side of the MIC path is here too: a module plugged into a MIC cable publishes how
// each of the cable's channels loads the stimulus (its input resistance), so the multimeter
// reads the node of the routed channel. Thread-safe: the frame server's threads, the fixture's
// line thread and the GPIB bus meet here.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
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
    // The threshold codes of NVRAM entry 26 (GP deskew, HD deskew, HD S/H 0, HD S/H 1, DP) and
    // their offset: mV = code x 10 + thresholdMinMv. The deskew signals swing around them.
    std::array<uint8_t, 5> thresholdCodes{};
    int thresholdMinMv = 500;
    // While a probe is on the fixture's PIC: the output of the PIC channel the routing word
    // selects (volts), which the multimeter's selection 3 reads instead of the module input.
    std::optional<double> picVolts;
};

// One channel of a MIC connector that the routing word selects.
struct SimMicChannel {
    int mic = 0;      // MIC connector 0 to 3
    int channel = 0;  // 0 to 39; 0 to 33 are module channels, 35 the 75-ohm reference
};

// How the channels 0 to 39 of one MIC connector load the stimulus: the node a routed channel
// presents is the paddle-board voltage times its factor (1: unloaded, as the reference resistor).
using SimMicLoad = std::array<double, 40>;

class SimWorld {
public:
    using StimulusSource = std::function<SimStimulus()>;
    static constexpr int kMicConnectors = 4;

    // The fixture board's outputs; an empty source takes the board away.
    void SetStimulusSource(StimulusSource source);
    // What the board drives now; nullopt without a board.
    std::optional<SimStimulus> Stimulus() const;

    // DAC output voltage of a 12-bit code: -5 V + code x 2442 uV.
    static double DacVolts(uint16_t code);
    // The paddle-board voltage at a routed MIC channel: DAC0 A divided by 20.
    static double PaddleVolts(const SimStimulus& stimulus);
    // What the multimeter's input sees through the DMM mux now: for selection 3 the PIC's output
    // while a probe is on the PIC, else the module input, the node of the first channel routed
    // (the paddle-board voltage times that channel's load factor; the paddle board itself when no
    // channel is routed); for selection 0 the PIC's stimulus at the probe tips (DAC0 B). The other
    // sources are not modelled and read 0 V, as does everything without a board.
    double MeterVolts() const;

    // The modules' side of the MIC path. A module publishes the loads of the MIC cables plugged
    // into it, by MIC number; a MIC it no longer holds that it published before is withdrawn. The
    // last module to publish a MIC holds it (one cable is in one module at a time). A MIC no
    // module holds is unloaded.
    void PublishMicLoads(const void* owner, const std::map<int, SimMicLoad>& loads);
    // The load factor of a channel of a MIC connector now.
    double LoadFactor(int mic, int channel) const;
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
    double LoadFactorLocked(int mic, int channel) const;

    mutable std::mutex m_lock;
    StimulusSource m_source;
    struct MicHolder {
        const void* owner = nullptr;
        SimMicLoad load{};
    };
    std::array<MicHolder, kMicConnectors> m_mics{};
};

}  // namespace sim
