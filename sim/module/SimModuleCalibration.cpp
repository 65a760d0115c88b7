/*
 * Answers the calibration commands of a simulated bench module. Handle passes a command to
 * SimDispatch with kHandlers, and the handler chosen parses the arguments and appends any reply to
 * the answer. Trial settings and saved ones sit in separate members, so Reset can drop the first
 * and leave the second. Threshold values are not kept here: they go to the shared comparator,
 * which also supplies the stuck flag and the input a channel sees. The results of set-up-and-hold
 * runs are computed from the scenario and the channel's position, not measured.
 */
#include "sim/module/SimModuleCalibration.h"

#include <cmath>

#include "platform/os/Locale.h"
#include "sim/core/BenchContext.h"
#include "sim/core/SimText.h"
#include "sim/module/SimComparator.h"

namespace sim {
namespace {

// Passes a failed parse on as nullopt, so that a handler can refuse the command with one test and
// still accept 0 as a value.
std::optional<long> Integer(const std::string& text) {
    std::optional<long long> value = SimParseInteger(text);
    if (!value)
        return std::nullopt;
    return long(*value);
}

// How far from the value given the module's own threshold search goes.
constexpr double kSearchSpanVolts = 1.0;

// A name accepted here skips the channel-list parser in InputResistance. Case does not matter, so
// "probe1" passes, while "PROBE5" does not and must then parse as a list.
bool IsStageOrProbe(const std::string& name) {
    std::string upper = ToUpper(name);
    return upper == "STAGE2" || upper == "PROBE1" || upper == "PROBE2" || upper == "PROBE3" ||
           upper == "PROBE4";
}

}  // namespace

// Where several commands share a handler, the handler tells them apart by the header:
// InputResistance by its "SAV" ending, AnalogSave by ":AGAI:", while AnalogUse and Switch file the
// value under the header itself. A new entry for one of these must keep to that pattern.
const SimHandler<SimModuleCalibration> SimModuleCalibration::kHandlers[] = {
    {"CAL:EXT:SETU", &SimModuleCalibration::SetupInit},
    {"CAL:EXT:SETU?", &SimModuleCalibration::SetupRun},
    {"CAL:EXT:SETU:CHAN?", &SimModuleCalibration::SetupChannel},
    {"SYST:CONF:THR", &SimModuleCalibration::Thresholds},
    {"CAL:EXT:THRESHOLD:USE", &SimModuleCalibration::ThresholdUse},
    {"CAL:EXT:THRESHOLD:USE?", &SimModuleCalibration::ThresholdQuery},
    {"CAL:EXT:THRESHOLD:SAV", &SimModuleCalibration::ThresholdSave},
    {"CAL:EXT:CHAN:THRESHOLD?", &SimModuleCalibration::ChannelThreshold},
    {"CAL:EXT:INP:USE", &SimModuleCalibration::InputResistance},
    {"CAL:EXT:INP:SAV", &SimModuleCalibration::InputResistance},
    {"CAL:EXT:AGAI:USE", &SimModuleCalibration::AnalogUse},
    {"CAL:EXT:AOF:USE", &SimModuleCalibration::AnalogUse},
    {"CAL:EXT:AGAI:SAV", &SimModuleCalibration::AnalogSave},
    {"CAL:EXT:AOF:SAV", &SimModuleCalibration::AnalogSave},
    {"PROB:ATT", &SimModuleCalibration::Attenuation},
    {"SYST:CONF:DESK:CLOC", &SimModuleCalibration::Switch},
    {"SYST:CONF:DESK:MAST", &SimModuleCalibration::Switch},
    {"SYST:CONF:DESK:SLAV", &SimModuleCalibration::Switch},
    {"SYST:CONF:DESK:MAST:ACQ", &SimModuleCalibration::Switch},
    {"SYST:CONF:DESK:SLAV:ACQ", &SimModuleCalibration::Switch},
    {"SYST:CONF:CHAN:AOUT", &SimModuleCalibration::ChannelOutput},
    {"PROBE:ANAL", &SimModuleCalibration::AnalogImageBlock},
    {"PROBE:DIG", &SimModuleCalibration::DigitalImageBlock},
    {"CAL:EXT:DIG:STORE", &SimModuleCalibration::DigitalStoreBlock},
    {"CAL:EXT:STORE:AGDAC", &SimModuleCalibration::AnalogStoreBlock},
    {"CAL:EXT:STORE:AODAC", &SimModuleCalibration::AnalogStoreBlock},
    {"CAL:EXT:STORE:AGRANGE", &SimModuleCalibration::AnalogStoreBlock},
    {"CAL:EXT:STORE:AORANGE", &SimModuleCalibration::AnalogStoreBlock},
};

SimModuleCalibration::SimModuleCalibration(BenchContext& context, const std::string& moduleSection,
                                           const std::string& source, const SimChannelMap& channels,
                                           SimComparator& comparator)
    : m_context(context), m_moduleSection(moduleSection), m_source(source), m_map(channels),
      m_comparator(comparator), m_steps(comparator) {
    const Scenario& scenario = context.scenario();
    m_setupHoldError = long(scenario.Integer(moduleSection, "setup_hold_error", 0, INT32_MIN, INT32_MAX));
    // No image has been stored yet, so this fills the receivers with the default bytes before the
    // first command can read them.
    Reset();
}

bool SimModuleCalibration::DeskewClockOn() const {
    // Switch files its state under the command header, so this text must stay the same as the one
    // in kHandlers. A switch not set since the last Reset has no entry and counts as off.
    auto found = m_switches.find("SYST:CONF:DESK:CLOC");
    return found != m_switches.end() && found->second;
}

std::optional<bool> SimModuleCalibration::Handle(const SimCommand& command, std::string& answer) {
    return SimDispatch(*this, kHandlers, command, answer);
}

// Leaves m_savedInput, m_savedCodes, m_savedAnalog, m_storedDigital and m_storedArrays alone.
// Anything new that is to outlive a reset must stay out of this list.
void SimModuleCalibration::Reset() {
    m_setupHoldInit = false;
    m_trialInput.clear();
    m_trialCodes = {};
    m_trialAnalog.clear();
    m_attenuation = 1;
    m_switches.clear();
    m_steps.Reset();
    for (int device = 0; device < kDevices; ++device) {
        // 17 zero bytes and 8 bytes of 0x3F make the 25 bytes of an analog image. The count
        // constructor is needed because a literal would end at its first zero byte.
        m_analog[size_t(device)] = std::string(17, '\0') + std::string(8, '\x3F');
        std::string& digital = m_digital[size_t(device)];
        digital = m_storedDigital[size_t(device)];
        // An empty string means that no image was stored for this device. The default is then
        // three bytes for each of 17 inputs, 51 in all.
        if (digital.empty()) {
            for (int input = 0; input < 17; ++input)
                digital += "\x0F\x3F\x3F";
        }
    }
}

int SimModuleCalibration::DigitalCode(int device, int input) const {
    // An input that does not exist reads as 15, the same code that the default image gives (0x0F).
    if (device < 0 || device >= kDevices || input < 0 || input >= 17)
        return 15;
    // The receivers take five bits of the input-resistance entry.
    return static_cast<unsigned char>(m_digital[size_t(device)][size_t(input) * 3]) & 0x1F;
}

std::optional<int> SimModuleCalibration::InputCode(SimChannel channel) const {
    const size_t index = size_t(channel.probe * SimChannelMap::kChannelsPerProbe + channel.channel);
    // Tests whether a trial code is present, not its value: a trial code of 0 still hides a saved
    // 5, and the 5 returns once Reset has cleared the trial. The channel is not range-checked, so
    // it must be one that fits the arrays.
    return m_trialCodes[index] ? m_trialCodes[index] : m_savedCodes[index];
}

bool SimModuleCalibration::Channels(const std::string& quoted, std::vector<SimChannel>& channels) const {
    std::optional<std::string> list = SimUnquote(quoted);
    return list && m_map.ParseList(*list, channels);
}

// --- set-up and hold ---------------------------------------------------------------------------

std::string SimModuleCalibration::ChannelResult(SimChannel channel, int base) const {
    // The window is made up from the position, so it is the same on every query. With base 300,
    // channel 2 of probe 1 starts at 300 + 6 + 17 = 323 and ends at 363.
    const int start = base + 3 * channel.channel + 17 * channel.probe;
    return plat::FormatC("\"%d,%d,%d\"", m_comparator.IsStuck(channel) ? 1 : 0, start, start + 40);
}

bool SimModuleCalibration::SetupInit(const SimCall& call, std::string&) {
    m_setupHoldInit = true;
    return call.command.args.empty();
}

bool SimModuleCalibration::SetupRun(const SimCall& call, std::string& answer) {
    std::optional<long> probe = Integer(std::string(call.command.args));
    if (!probe || *probe < 0 || *probe >= m_map.Probes())
        return false;
    // A missing set-up is only reported in the transcript; the run still answers. The flag is not
    // cleared by a run, so one CAL:EXT:SETU serves several runs until the next Reset.
    if (!m_setupHoldInit)
        m_context.transcript().Error(m_source, "CAL:EXT:SETU? without CAL:EXT:SETU");
    answer += std::to_string(m_setupHoldError);
    return true;
}

bool SimModuleCalibration::SetupChannel(const SimCall& call, std::string& answer) {
    std::vector<SimChannel> channels;
    // The reply has room for one channel's result, so a list naming several is refused.
    if (!Channels(std::string(call.command.args), channels) || channels.size() != 1)
        return false;
    answer += ChannelResult(channels[0], 300);
    return true;
}

// --- thresholds, input resistance, analog codes ------------------------------------------------

// SYST:CONF:THR "<list>",<volts>
bool SimModuleCalibration::Thresholds(const SimCall& call, std::string&) {
    std::vector<std::string> args = call.Arguments();
    std::vector<SimChannel> channels;
    if (args.size() != 2 || !Channels(args[0], channels))
        return false;
    std::optional<double> volts = SimParseFraction(args[1]);
    if (!volts)
        return false;
    // Both arguments have been parsed by now, so a bad voltage leaves the thresholds of all listed
    // channels as they were.
    for (SimChannel channel : channels)
        m_comparator.SetThreshold(channel, *volts);
    return true;
}

// CAL:EXT:THRESHOLD:USE "<list>",<uV>: a raw threshold, without the stored correction.
bool SimModuleCalibration::ThresholdUse(const SimCall& call, std::string&) {
    std::vector<std::string> args = call.Arguments();
    std::vector<SimChannel> channels;
    if (args.size() != 2 || !Channels(args[0], channels))
        return false;
    std::optional<long> microvolts = Integer(args[1]);
    if (!microvolts)
        return false;
    // The command counts in microvolts and the comparator in volts: 1250000 becomes 1.25.
    for (SimChannel channel : channels)
        m_comparator.SetTrial(channel, double(*microvolts) / 1e6);
    return true;
}

// The module's own search: the raw setting at which the channel switches with the input it sees,
// within 1 V of the value given, "0,<uV>"; "1,0" when there is none there.
bool SimModuleCalibration::ThresholdQuery(const SimCall& call, std::string& answer) {
    std::vector<std::string> args = call.Arguments();
    std::vector<SimChannel> channels;
    if (args.size() != 2 || !Channels(args[0], channels) || channels.size() != 1)
        return false;
    std::optional<long> microvolts = Integer(args[1]);
    if (!microvolts)
        return false;
    const SimChannel channel = channels[0];
    const double input = m_comparator.Input(channel, m_context.world().Stimulus());
    // There is no stepping through settings: the comparator works out the switching point directly
    // from the input, and the value given only decides whether that point is near enough.
    const double raw = m_comparator.RawFor(channel, input);
    // If the channel switches at 1.25 V, a request of 1200000 is 0.05 V away and gets "0,1250000",
    // while 100000 is 1.15 V away and gets "1,0". Finding nothing is a valid reply, hence the
    // return of true.
    if (m_comparator.IsStuck(channel) || std::fabs(raw - double(*microvolts) / 1e6) > kSearchSpanVolts) {
        answer += "\"1,0\"";
        return true;
    }
    answer += "\"0," + std::to_string(std::lround(raw * 1e6)) + "\"";
    return true;
}

bool SimModuleCalibration::ThresholdSave(const SimCall& call, std::string&) {
    std::vector<std::string> args = call.Arguments();
    std::vector<SimChannel> channels;
    if (args.size() != 5 || !Channels(args[0], channels))
        return false;
    double values[4];
    for (size_t i = 0; i < 4; ++i) {
        std::optional<long> value = Integer(args[i + 1]);
        if (!value)
            return false;
        // All four values are converted before the first correction is stored, so one bad number
        // changes no channel. They reach StoreCorrection in the order sent.
        values[i] = double(*value) / 1e6;
    }
    for (SimChannel channel : channels)
        m_comparator.StoreCorrection(channel, values[0], values[1], values[2], values[3]);
    return true;
}

// CAL:EXT:CHAN:THRESHOLD? mic, channel, uV, type: the older modules carry out a calibration step
// themselves; bit 15 of the reply marks a failure.
bool SimModuleCalibration::ChannelThreshold(const SimCall& call, std::string& answer) {
    std::vector<std::string> args = call.Arguments();
    if (args.size() != 4)
        return false;
    std::optional<long> values[4];
    for (size_t i = 0; i < 4; ++i) {
        values[i] = Integer(args[i]);
        if (!values[i])
            return false;
    }
    // Probe and channel come as plain numbers here, not through the channel map, so their ranges
    // have to be checked before Step gets them.
    if (*values[0] < 0 || *values[0] >= m_map.Probes() || *values[1] < 0 || *values[1] > 33)
        return false;
    long reply = 0;
    if (!m_steps.Step({int(*values[0]), int(*values[1])}, *values[2], *values[3],
                      m_context.world().Stimulus(), reply))
        return false;
    answer += std::to_string(reply);
    return true;
}

// CAL:EXT:INP:USE|SAV "<channels, STAGE2 or PROBEn>",<code>[,<ratio>]
bool SimModuleCalibration::InputResistance(const SimCall& call, std::string&) {
    const bool save = call.command.header.ends_with("SAV");
    std::vector<std::string> args = call.Arguments();
    if (args.size() != (save ? 3u : 2u))
        return false;
    std::optional<std::string> name = SimUnquote(args[0]);
    std::vector<SimChannel> channels;
    // For a stage or probe name the channel list stays empty, so only the entry by name is written
    // below and InputCode does not see the code.
    if (!name || (!IsStageOrProbe(*name) && !m_map.ParseList(*name, channels)))
        return false;
    std::optional<long> code = Integer(args[1]);
    // The ratio of the SAV form has to be a number, but it is not kept.
    if (!code || *code < 0 || *code > 7 || (save && !SimParseFraction(args[2])))
        return false;
    (save ? m_savedInput : m_trialInput)[*name] = *code;
    // The code is also filed per channel, so that InputCode finds it however the list was spelled.
    // A later list that overlaps an earlier one replaces only the codes of its own channels.
    for (SimChannel channel : channels)
        (save ? m_savedCodes
              : m_trialCodes)[size_t(channel.probe * SimChannelMap::kChannelsPerProbe + channel.channel)] =
            int(*code);
    return true;
}

// CAL:EXT:AGAI|AOF:USE stage, output (-1 every one), DAC code
bool SimModuleCalibration::AnalogUse(const SimCall& call, std::string&) {
    std::vector<std::string> args = call.Arguments();
    if (args.size() != 3)
        return false;
    std::vector<long> values;
    for (const std::string& arg : args) {
        std::optional<long> value = Integer(arg);
        if (!value)
            return false;
        values.push_back(*value);
    }
    // Outputs count from 1, so 0 is refused.
    if (values[1] != -1 && (values[1] < 1 || values[1] > 4))
        return false;
    // Keyed by header, so gain and offset trials do not disturb each other, but a second USE of
    // the same kind replaces the first, even for another stage or output.
    m_trialAnalog[call.command.header] = values;
    return true;
}

// CAL:EXT:AGAI|AOF:SAV "<channel>",<code of output 1>..<code of output 4>
bool SimModuleCalibration::AnalogSave(const SimCall& call, std::string&) {
    std::vector<std::string> args = call.Arguments();
    if (args.size() != 5)
        return false;
    std::optional<std::string> name = SimUnquote(args[0]);
    std::vector<SimChannel> channels;
    // The parse only proves that the name is valid; the codes are filed under the text as sent.
    if (!name || !m_map.ParseList(*name, channels))
        return false;
    std::vector<long> codes;
    for (size_t i = 1; i < 5; ++i) {
        std::optional<long> code = Integer(args[i]);
        if (!code)
            return false;
        codes.push_back(*code);
    }
    const bool gain = call.command.header.find(":AGAI:") != std::string::npos;
    // Sending "A3[5]" with the gain command gives the key "gain A3[5]"; index 0 of the codes is
    // output 1.
    m_savedAnalog[(gain ? "gain " : "offset ") + *name] = codes;
    return true;
}

bool SimModuleCalibration::Attenuation(const SimCall& call, std::string&) {
    std::optional<long> factor = Integer(std::string(call.command.args));
    // Zero and negative factors are refused, so m_attenuation stays at 1 or more.
    if (!factor || *factor <= 0)
        return false;
    m_attenuation = *factor;
    return true;
}

bool SimModuleCalibration::Switch(const SimCall& call, std::string&) {
    std::string value = ToUpper(TrimSpace(call.command.args));
    if (value != "ON" && value != "OFF")
        return false;
    // Each header is a switch of its own: turning the master on leaves the slave as it was.
    m_switches[call.command.header] = value == "ON";
    return true;
}

// SYST:CONF:CHAN:AOUT "<channel>", <output>: the deskew clock's channel on an analog output.
bool SimModuleCalibration::ChannelOutput(const SimCall& call, std::string&) {
    std::vector<std::string> args = call.Arguments();
    std::vector<SimChannel> channels;
    // Checks the arguments and records nothing. The number is tested for being present, so output
    // 0 passes.
    return args.size() == 2 && Channels(args[0], channels) && channels.size() == 1 && Integer(args[1]);
}

}  // namespace sim
