#pragma once
// How a bench module is set up for its next acquisition: clocking (SOUR, CSM), the trigger state
// machine (TSM), the word and violation recognizers (REC) and the channel configuration
// (SYST:CONF:ALIG, :CHAN:CLOC, :CURR:SPE, :MAGN:SSP, :MEM). The commands are taken in as the
// program sends them and kept by header; what the acquisition does follows from a few key
// commands:
//   set-up and hold   SOUR:FLCV0:EDET<n> RIS|FALL (an external clock edge)
//   pulse width       REC:VIOL:ENAB "<one channel>",ON (or the #H<data>,#H<cq>,<probe>,ON form
//                     naming one channel), with word 1 all ones for a high pulse
//   timebase          TSM:CTIM1:VAL #H00000000, #H000F4241 (count 1000001 reference clocks)
// SOUR:CLOC:MOD INT and *RST go back to a plain acquisition. The Tarn per-probe forms
// (SYST:CONF:ALIG and REC:VIOL:ENAB with a probe number) are refused for a probe beyond the
// module's width, as a real module refuses them.
#include <array>
#include <map>
#include <optional>
#include <string>

#include "sim/module/SimChannelMap.h"
#include "sim/module/SimModulePart.h"

namespace sim {

class SimModuleSetup : public SimModulePart {
public:
    enum class Mode { Plain, SetupHold, PulseWidth, Timebase };

    explicit SimModuleSetup(const SimChannelMap& channels) : m_map(channels) {}

    std::optional<bool> Handle(const SimCommand& command, std::string& answer) override;
    void Reset() override;

    Mode GetMode() const { return m_mode; }
    // Word recognizer n (1 to 16): the values to compare with and the channels that count.
    struct Recognizer {
        SimWord compare;
        SimWord enable;
    };
    const Recognizer& WordRecognizer(int n) const { return m_words[size_t(n - 1)]; }
    // The channels with glitch detection on.
    const SimWord& ViolationsEnabled() const { return m_violations; }
    std::optional<SimChannel> PulseChannel() const { return m_pulseChannel; }
    bool PulseHigh() const;
    // The sample period of the internal clock in nanoseconds.
    double SamplePeriodNs() const { return m_periodNs; }
    // Samples the memory holds (SYST:CONF:MEM), 0 when not set.
    long MemoryDepth() const { return m_memory; }
    // The last arguments of every header taken in ("SYST:CONF:ALIG" -> "\"ALL\",-875").
    const std::map<std::string, std::string>& Settings() const { return m_settings; }

private:
    bool Record(const SimCall& call, std::string& answer);
    bool ClockMode(const SimCall& call, std::string& answer);
    bool ClockPeriod(const SimCall& call, std::string& answer);
    bool EdgeDetect(const SimCall& call, std::string& answer);
    bool CounterValue(const SimCall& call, std::string& answer);
    bool Memory(const SimCall& call, std::string& answer);
    bool WordValues(const SimCall& call, std::string& answer);
    bool TarnWordValues(const SimCall& call, std::string& answer);
    bool ViolationEnable(const SimCall& call, std::string& answer);
    bool RecognizerReset(const SimCall& call, std::string& answer);
    bool StateMachineClear(const SimCall& call, std::string& answer);
    bool Alignment(const SimCall& call, std::string& answer);
    // False, refused when it is beyond the module's width, unless `text` names a probe it has.
    bool ProbeOfModule(const std::string& text, long long& probe);

    void UpdatePulseChannel();

    static const SimHandler<SimModuleSetup> kHandlers[];

    const SimChannelMap& m_map;
    Mode m_mode = Mode::Plain;
    std::array<Recognizer, 16> m_words{};
    SimWord m_violations;
    std::optional<SimChannel> m_pulseChannel;
    double m_periodNs = 4.0;
    long m_memory = 0;
    std::map<std::string, std::string> m_settings;
};

}  // namespace sim
