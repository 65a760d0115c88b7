#pragma once
// A bench module's calibration store and the commands that adjust it: set-up-and-hold runs,
// thresholds and their two-point corrections, input resistance, analog gain and offset codes,
// the probe-receiver register images (binary blocks) and the deskew clock, master and slave
// switches. The channel alignment (deskew) has a part of its own (SimModuleAlignment).
//
// What the module stores lasts for the whole bench run and survives *RST: the threshold
// corrections (kept by the comparators), the saved input-resistance and analog codes, the stored
// receiver images and analog arrays (the deskew constants are SimModuleAlignment's). What *RST
// drops: thresholds, trial settings, the threshold calibration steps under way, the switches; the
// receivers' current digital images go back to the stored ones (or the defaults).
//
// Thresholds: "CAL:EXT:THRESHOLD:USE" sets a raw trial setting; "CAL:EXT:THRESHOLD:USE?
// "<channel>",<uV>" has the module search, within 1 V of the value given, the raw setting at
// which the channel switches with the input it sees now: "0,<uV>", or "1,0" when there is none
// (a stuck channel never switches); "CAL:EXT:THRESHOLD:SAV" stores two such settings with the
// inputs at which they switch. The older generations' "CAL:EXT:CHAN:THRESHOLD?" steps are
// SimThresholdSteps'. The input-resistance codes the module uses are SimInputResistance's.
//
// Replies: a set-up-and-hold run answers 0 or the error code of `setup_hold_error`; its channel
// results answer "<flag>,<start>,<end>" in quotes (flag 0 = good, 1 for a stuck channel).
//
// Scenario keys of the module's section (all optional): setup_hold_error = 0.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "sim/module/SimChannelMap.h"
#include "sim/module/SimModulePart.h"
#include "sim/module/SimThresholdSteps.h"

namespace sim {

class BenchContext;
class SimComparator;

class SimModuleCalibration : public SimModulePart {
public:
    SimModuleCalibration(BenchContext& context, const std::string& moduleSection, const std::string& source,
                         const SimChannelMap& channels, SimComparator& comparator);

    std::optional<bool> Handle(const SimCommand& command, std::string& answer) override;
    void Reset() override;

    // The deskew clock switch (SYST:CONF:DESK:CLOC) is on; *RST switches it off.
    bool DeskewClockOn() const;

    // A receiver device's analog and digital images in their natural order (25 and 51 bytes).
    static constexpr int kDevices = 11;
    const std::string& AnalogImage(int device) const { return m_analog[size_t(device)]; }
    const std::string& DigitalImage(int device) const { return m_digital[size_t(device)]; }
    const std::string& StoredDigitalImage(int device) const { return m_storedDigital[size_t(device)]; }
    // The stored analog arrays by their command ("CAL:EXT:STORE:AGDAC").
    const std::map<std::string, std::string>& StoredAnalogArrays() const { return m_storedArrays; }
    // Saved codes by channel name as sent ("PROBE1", "A3[5]"); the analog ones as "gain <name>"
    // and "offset <name>".
    const std::map<std::string, long>& SavedInputResistance() const { return m_savedInput; }
    // The input-resistance code of a receiver input in its current digital image (0 to 31).
    int DigitalCode(int device, int input) const;
    // A channel's input-resistance code as set by name: its trial code, else its saved one.
    std::optional<int> InputCode(SimChannel channel) const;
    const std::map<std::string, std::vector<long>>& SavedAnalogCodes() const { return m_savedAnalog; }

private:
    // Set-up and hold.
    bool SetupInit(const SimCall& call, std::string& answer);
    bool SetupRun(const SimCall& call, std::string& answer);
    bool SetupChannel(const SimCall& call, std::string& answer);
    // Thresholds, input resistance, analog codes.
    bool Thresholds(const SimCall& call, std::string& answer);
    bool ThresholdUse(const SimCall& call, std::string& answer);
    bool ThresholdQuery(const SimCall& call, std::string& answer);
    bool ThresholdSave(const SimCall& call, std::string& answer);
    bool ChannelThreshold(const SimCall& call, std::string& answer);
    bool InputResistance(const SimCall& call, std::string& answer);
    bool AnalogUse(const SimCall& call, std::string& answer);
    bool AnalogSave(const SimCall& call, std::string& answer);
    bool Attenuation(const SimCall& call, std::string& answer);
    bool Switch(const SimCall& call, std::string& answer);
    bool ChannelOutput(const SimCall& call, std::string& answer);
    // Receiver images (SimModuleReceivers.cpp).
    bool AnalogImageBlock(const SimCall& call, std::string& answer);
    bool DigitalImageBlock(const SimCall& call, std::string& answer);
    bool DigitalStoreBlock(const SimCall& call, std::string& answer);
    bool AnalogStoreBlock(const SimCall& call, std::string& answer);
    // The bytes of a block argument of exactly `length` bytes; a bench error names what is wrong.
    bool BlockOf(const SimCall& call, size_t length, std::string& bytes);
    bool ReceiverDevice(const std::string& bytes, int& device);

    // The channels a quoted list names; false when it is no list of the module's.
    bool Channels(const std::string& quoted, std::vector<SimChannel>& channels) const;
    // The set-up-and-hold results of a channel, from where it sits.
    std::string ChannelResult(SimChannel channel, int base) const;

    static const SimHandler<SimModuleCalibration> kHandlers[];

    BenchContext& m_context;
    std::string m_moduleSection;
    std::string m_source;
    const SimChannelMap& m_map;
    SimComparator& m_comparator;
    long m_setupHoldError = 0;
    bool m_setupHoldInit = false;
    std::map<std::string, long> m_trialInput;
    std::map<std::string, long> m_savedInput;
    static constexpr size_t kChannels = SimChannelMap::kMaxProbes * SimChannelMap::kChannelsPerProbe;
    std::array<std::optional<int>, kChannels> m_trialCodes{};
    std::array<std::optional<int>, kChannels> m_savedCodes{};
    SimThresholdSteps m_steps;
    std::map<std::string, std::vector<long>> m_trialAnalog;
    std::map<std::string, std::vector<long>> m_savedAnalog;
    long m_attenuation = 1;
    std::map<std::string, bool> m_switches;
    std::array<std::string, kDevices> m_analog;
    std::array<std::string, kDevices> m_digital;
    std::array<std::string, kDevices> m_storedDigital;
    std::map<std::string, std::string> m_storedArrays;
};

}  // namespace sim
