#pragma once
// A bench module's calibration store and the commands that adjust it: deskew (channel alignment)
// runs and their stored time stamps, set-up-and-hold runs, thresholds and their two-point
// corrections, input resistance, analog gain and offset codes, the probe-receiver register
// images (binary blocks) and the deskew clock, master and slave switches.
//
// What the module stores lasts for the whole bench run and survives *RST: the factory and
// customer deskew with their stamps, the threshold corrections (kept by the comparators), the
// saved input-resistance and analog codes, the stored receiver images and analog arrays. What
// *RST drops: thresholds, trial settings, the threshold calibration steps under way, the
// switches; the receivers' current digital images go back to the stored ones (or the defaults).
//
// Thresholds: "CAL:EXT:THRESHOLD:USE" sets a raw trial setting; "CAL:EXT:THRESHOLD:USE?
// "<channel>",<uV>" has the module search, within 1 V of the value given, the raw setting at
// which the channel switches with the input it sees now: "0,<uV>", or "1,0" when there is none
// (a stuck channel never switches); "CAL:EXT:THRESHOLD:SAV" stores two such settings with the
// inputs at which they switch. The older generations' "CAL:EXT:CHAN:THRESHOLD?" steps are
// SimThresholdSteps'. The input-resistance codes the module uses are SimInputResistance's.
//
// Replies: a deskew run answers 0 or the error code of `deskew_error`; CAL:EXT:STAT? answers
// "<factory value> <factory stamp> <customer value> <customer stamp>" in quotes. Saving the
// factory deskew sets both stamps (so no customer deskew is left), saving the customer deskew its
// own; a customer deskew is present while the stamps differ. Channel results answer
// "<flag>,<start>,<end>" in quotes (flag 0 = good).
//
// Scenario keys of the module's section (all optional): deskew_error = 0, setup_hold_error = 0,
// factory_stamp = 1600000000, customer_deskew = no (a customer deskew stored at the start),
// deskew_save = takes | ignores (the module answers a save without keeping its stamp).
// Fault: [fault.N] target = module, module = <section>, kind = restore: the restore of the factory
// deskew (CAL:EXT:ALIG:REST) leaves the customer deskew in place.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "sim/module/SimChannelMap.h"
#include "sim/module/SimModulePart.h"
#include "sim/module/SimThresholdSteps.h"

namespace sim {

class BenchContext;
class Scenario;
class SimComparator;

class SimModuleCalibration : public SimModulePart {
public:
    SimModuleCalibration(BenchContext& context, const std::string& moduleSection, const std::string& source,
                         const SimChannelMap& channels, SimComparator& comparator);

    // Whether `scenario` sets the module's restore fault, and putting that in place while the
    // bench runs (under the module's lock).
    bool ReadRestoreFault(const Scenario& scenario) const;
    void TakeRestoreFault(bool keepsCustomer) { m_restoreKeepsCustomer = keepsCustomer; }

    std::optional<bool> Handle(const SimCommand& command, std::string& answer) override;
    void Reset() override;

    struct Deskew {
        long long value = 0;
        long long stamp = 0;
    };
    const Deskew& Factory() const { return m_factory; }
    const Deskew& Customer() const { return m_customer; }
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
    // Deskew and set-up and hold.
    bool AlignClear(const SimCall& call, std::string& answer);
    bool AlignRestore(const SimCall& call, std::string& answer);
    bool AlignRun(const SimCall& call, std::string& answer);
    bool AlignSave(const SimCall& call, std::string& answer);
    bool DeskewStatus(const SimCall& call, std::string& answer);
    bool AlignReference(const SimCall& call, std::string& answer);
    bool AlignChannel(const SimCall& call, std::string& answer);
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
    // The deskew results of a channel, from where it sits.
    std::string ChannelResult(SimChannel channel, int base) const;

    static const SimHandler<SimModuleCalibration> kHandlers[];

    BenchContext& m_context;
    std::string m_moduleSection;
    std::string m_source;
    const SimChannelMap& m_map;
    SimComparator& m_comparator;
    long m_deskewError = 0;
    long m_setupHoldError = 0;
    bool m_saveIgnored = false;
    bool m_restoreKeepsCustomer = false;

    Deskew m_factory;
    Deskew m_customer;
    bool m_aligned = false;  // a deskew run gave results
    std::array<bool, 4> m_alignedProbes{};
    std::string m_reference;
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
