/*
 * Turns set-up commands into the state that decides what the next acquisition does. Handle finds
 * the handler in kHandlers, the handler checks the arguments and updates the mode, words,
 * violations, period or memory depth, and Handle then files the arguments under the header.
 * Several handlers write the one m_mode, so the last command to choose a mode wins. Word values
 * are parsed in full before a recognizer is changed, so a malformed word command leaves it as it
 * was.
 */
#include "sim/module/SimModuleSetup.h"

#include <sstream>

#include "sim/core/SimText.h"

namespace sim {
namespace {

// A number that needs more than 32 bits is refused, not cut down to its low word.
std::optional<uint32_t> Word32(const std::string& text) {
    std::optional<uint64_t> value = SimParseNumber(text);
    if (!value || *value > UINT32_MAX)
        return std::nullopt;
    return uint32_t(*value);
}

// The 64-bit value of "#H<high>, #H<low>".
std::optional<uint64_t> Pair(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return std::nullopt;
    std::optional<uint32_t> high = Word32(args[0]);
    std::optional<uint32_t> low = Word32(args[1]);
    if (!high || !low)
        return std::nullopt;
    // The high word is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // "#H00000000, #H000F4241" gives 1000001.
    return uint64_t(*high) << 32 | *low;
}

// Takes either case and also 1 and 0. nullopt means neither, which callers must tell apart from a
// plain OFF.
std::optional<bool> OnOff(const std::string& text) {
    std::string upper = ToUpper(text);
    if (upper == "ON" || upper == "1")
        return true;
    if (upper == "OFF" || upper == "0")
        return false;
    return std::nullopt;
}

// A probe's clock/qualifier channels in the Tarn forms: bit 2 for channel 32, bit 3 for 33.
constexpr uint32_t kTarnClockBits[2] = {4, 8};

}  // namespace

// Commands that only set the machine up are taken in and kept; the rest shape the acquisition.
const SimHandler<SimModuleSetup> SimModuleSetup::kHandlers[] = {
    {"TSM:CLE", &SimModuleSetup::StateMachineClear},
    {"TSM:STOR:INIT", &SimModuleSetup::Record},
    {"TSM:STOR:VIOL", &SimModuleSetup::Record},
    {"TSM:STOR:STR", &SimModuleSetup::Record},
    {"TSM:STOR:BACK", &SimModuleSetup::Record},
    {"TSM:CLE:STOR", &SimModuleSetup::Record},
    {"TSM:CLE:STAT#", &SimModuleSetup::Record},
    {"TSM:POST", &SimModuleSetup::Record},
    {"TSM:POST:HRES", &SimModuleSetup::Record},
    {"TSM:POST:MAIN", &SimModuleSetup::Record},
    {"TSM:PREF:MAIN", &SimModuleSetup::Record},
    {"TSM:CTIM#:MODE", &SimModuleSetup::Record},
    {"TSM:CTIM#:MOD", &SimModuleSetup::Record},
    {"TSM:CTIM#:VAL", &SimModuleSetup::CounterValue},
    {"TSM:STAT#:STER#", &SimModuleSetup::Record},
    {"TSM:STAT#:CLA", &SimModuleSetup::Record},
    {"SOUR:CLOC:MOD", &SimModuleSetup::ClockMode},
    {"SOUR:CLOC:PER", &SimModuleSetup::ClockPeriod},
    {"SOUR:FLCV#:EDET#", &SimModuleSetup::EdgeDetect},
    {"SOUR:BIN#:ACQ", &SimModuleSetup::Record},
    {"SOUR:MAST:DIST", &SimModuleSetup::Record},
    {"SOUR:FLED", &SimModuleSetup::Record},
    {"SOUR:EDET", &SimModuleSetup::Record},
    {"CSM:CLE:STAT#", &SimModuleSetup::Record},
    {"CSM:CLE:FLED", &SimModuleSetup::Record},
    {"CSM:CLE:QCR", &SimModuleSetup::Record},
    {"CSM:STAT#:CLA", &SimModuleSetup::Record},
    {"CSM:STAT#:BACK", &SimModuleSetup::Record},
    {"CSM:QCR:CLA", &SimModuleSetup::Record},
    {"CSM:RES:QMUX", &SimModuleSetup::Record},
    {"CSM:QMUX#", &SimModuleSetup::Record},
    {"CSM:RES:CGCD", &SimModuleSetup::Record},
    {"CSM:RES:CGCD:CGR", &SimModuleSetup::Record},
    {"CSM:RES:CGCD:CGR:MOD", &SimModuleSetup::Record},
    {"CSM:RES:CGCD:CGR:COUN", &SimModuleSetup::Record},
    {"CSM:CGCD#", &SimModuleSetup::Record},
    {"CSM:CGCD#:CGR", &SimModuleSetup::Record},
    {"CSM:CGCD#:CGR:MOD", &SimModuleSetup::Record},
    {"CSM:CGCD#:CGR:COUN", &SimModuleSetup::Record},
    {"CSM:LOG#", &SimModuleSetup::Record},
    {"SYST:CONF:ALIG", &SimModuleSetup::Alignment},
    {"SYST:CONF:CURR:SPE", &SimModuleSetup::Record},
    {"SYST:CONF:CHAN:CLOC", &SimModuleSetup::Record},
    {"SYST:CONF:MAGN:SSP", &SimModuleSetup::Record},
    {"SYST:CONF:MEM", &SimModuleSetup::Memory},
    {"REC:RES", &SimModuleSetup::RecognizerReset},
    {"REC:VIOL:RES", &SimModuleSetup::Record},
    {"REC:VIOL:MOD", &SimModuleSetup::Record},
    {"REC:VIOL:ENAB", &SimModuleSetup::ViolationEnable},
    {"REC:WORD#:COMP", &SimModuleSetup::WordValues},
    {"REC:WORD#:ENAB", &SimModuleSetup::WordValues},
    {"REC:WORD#:COMP#", &SimModuleSetup::TarnWordValues},
    {"REC:WORD#:ENAB#", &SimModuleSetup::TarnWordValues},
};

// Arguments are filed only once the handler has returned true, so Settings() never shows a refused
// or malformed command. A repeated header overwrites its earlier arguments.
std::optional<bool> SimModuleSetup::Handle(const SimCommand& command, std::string& answer) {
    std::optional<bool> handled = SimDispatch(*this, kHandlers, command, answer);
    if (handled && *handled)
        m_settings[command.header] = std::string(command.args);
    return handled;
}

// The values here must stay in step with the member initializers in the header, such as the 4 ns
// period, so that a reset module equals a new one.
void SimModuleSetup::Reset() {
    m_mode = Mode::Plain;
    m_words = {};
    m_violations = {};
    m_pulseChannel.reset();
    m_periodNs = 4.0;
    m_memory = 0;
    m_settings.clear();
}

// Word 1 is looked up at the time of the call, so it may be sent before or after the command that
// picks the pulse channel. Without a pulse channel the answer is false.
bool SimModuleSetup::PulseHigh() const {
    return m_pulseChannel && m_map.Get(m_words[0].compare, *m_pulseChannel);
}

bool SimModuleSetup::Record(const SimCall& call, std::string&) {
    // Every one of these takes arguments except the resets and clears.
    const std::string& header = call.command.header;
    // The match is on any part of the header, so CSM:RES:QMUX and TSM:CLE:STOR both pass without
    // arguments, while an empty TSM:POST is malformed.
    bool bare = header.find(":CLE") != std::string::npos || header.find(":RES") != std::string::npos;
    return bare || !TrimSpace(call.command.args).empty();
}

// The probe a Tarn per-probe command names, as its argument `text`: it must be one the module has.
bool SimModuleSetup::ProbeOfModule(const std::string& text, long long& probe) {
    // Tells two failures apart. Text that is no number from 0 to 3 is malformed and leaves no
    // reason; a probe from 0 to 3 that the module lacks also calls Refuse. On a module of two
    // probes, probe 2 gives "probe 2 is beyond the module's 2 probes", and probe 4 gives nothing.
    std::optional<long long> value = SimParseInteger(text);
    if (!value || *value < 0 || *value > 3)
        return false;
    probe = *value;
    if (probe < m_map.Probes())
        return true;
    Refuse("probe " + std::to_string(probe) + " is beyond the module's " + std::to_string(m_map.Probes()) +
           (m_map.Probes() == 1 ? " probe" : " probes"));
    return false;
}

// "\"ALL\",-875", or the Tarn form #H<data>,#H<clock bits>,<probe>,<alignment>.
bool SimModuleSetup::Alignment(const SimCall& call, std::string& answer) {
    // The argument count picks the form: four is the per-probe one, and other counts only need to
    // be non-empty, as in Record. The probe is checked last, so a refusal is noted only when the
    // other three arguments are well formed.
    std::vector<std::string> args = call.Arguments();
    long long probe = 0;
    if (args.size() == 4)
        return Word32(args[0]) && Word32(args[1]) && SimParseInteger(args[3]) &&
               ProbeOfModule(args[2], probe);
    return Record(call, answer);
}

// Only the mode goes back; words, violations and the pulse channel stay. A command that selects a
// mode therefore has to come after the clear.
bool SimModuleSetup::StateMachineClear(const SimCall&, std::string&) {
    m_mode = Mode::Plain;
    return true;
}

bool SimModuleSetup::ClockMode(const SimCall& call, std::string&) {
    std::string mode = ToUpper(TrimSpace(call.command.args));
    if (mode != "INT" && mode != "EXT")
        return false;
    // EXT leaves the mode alone, because EdgeDetect is what selects set-up and hold.
    if (mode == "INT")
        m_mode = Mode::Plain;
    return true;
}

// "4 NSEC", "1250 PSEC".
bool SimModuleSetup::ClockPeriod(const SimCall& call, std::string&) {
    // Value and unit are split at white space, so "4NSEC" leaves the unit empty and is refused.
    std::istringstream in{std::string(call.command.args)};
    std::string value;
    std::string unit;
    in >> value >> unit;
    std::optional<double> number = SimParseFraction(value);
    unit = ToUpper(unit);
    // The scale converts to nanoseconds, with 0.0 marking an unknown unit: "1250 PSEC" becomes
    // 1250 x 0.001 = 1.25.
    double scale = unit == "NSEC" ? 1.0 : unit == "PSEC" ? 1e-3 : unit == "USEC" ? 1e3 : 0.0;
    if (!number || scale == 0.0 || *number <= 0)
        return false;
    m_periodNs = *number * scale;
    return true;
}

bool SimModuleSetup::EdgeDetect(const SimCall& call, std::string&) {
    std::string edge = ToUpper(TrimSpace(call.command.args));
    if (edge != "RIS" && edge != "FALL")
        return false;
    // numbers[0] is the number after FLCV, the first '#' of the pattern. Edges for other FLCV
    // numbers are checked and filed but leave the mode as it is.
    if (call.numbers[0] == 0)
        m_mode = Mode::SetupHold;
    return true;
}

bool SimModuleSetup::CounterValue(const SimCall& call, std::string&) {
    std::optional<uint64_t> value = Pair(call.Arguments());
    if (!value)
        return false;
    // Both the counter and the count must match. Any other valid value is accepted without
    // touching the mode, so it does not end a timebase set-up.
    if (call.numbers[0] == 1 && *value == 1000001)
        m_mode = Mode::Timebase;
    return true;
}

bool SimModuleSetup::Memory(const SimCall& call, std::string&) {
    std::optional<long long> depth = SimParseInteger(call.command.args);
    // Zero is refused as well, since a depth of 0 stands for "not set".
    if (!depth || *depth <= 0)
        return false;
    m_memory = long(*depth);
    return true;
}

bool SimModuleSetup::RecognizerReset(const SimCall&, std::string&) {
    // Clears the compare and enable values of all 16 recognizers; the violation channels are not
    // touched.
    m_words = {};
    return true;
}

// Five values: the data words of probes 3, 2, 1, 0 and the clock/qualifier byte.
bool SimModuleSetup::WordValues(const SimCall& call, std::string&) {
    const long n = call.numbers[0];
    std::vector<std::string> args = call.Arguments();
    if (n < 1 || n > 16 || args.size() != 5)
        return false;
    SimWord word;
    for (size_t i = 0; i < 5; ++i) {
        std::optional<uint32_t> value = Word32(args[i]);
        if (!value || (i == 4 && *value > 0xFF))
            return false;
        // The first argument is the highest probe: i = 0 fills data[3] and i = 3 fills data[0].
        if (i < 4)
            word.data[3 - i] = *value;
        else
            word.cq = uint8_t(*value);
    }
    // Recognizers count from 1 in the commands and from 0 in the array. Both the COMP and ENAB
    // headers lead here, so the header decides which half is replaced.
    Recognizer& recognizer = m_words[size_t(n - 1)];
    (call.command.header.find(":COMP") != std::string::npos ? recognizer.compare : recognizer.enable) = word;
    return true;
}

// The Tarn form: one quoted list of four probe slots in the order 0, 3, 2, 1, each
// "<clock bits> <channels 16-31> <channels 0-15>" in hexadecimal.
bool SimModuleSetup::TarnWordValues(const SimCall& call, std::string&) {
    const long n = call.numbers[0];
    // The four slots sit inside one quoted string, so the list is unquoted first and then split
    // like ordinary arguments.
    std::optional<std::string> list = SimUnquote(call.command.args);
    if (n < 1 || n > 16 || !list)
        return false;
    std::vector<std::string> slots = SimArguments(*list);
    if (slots.size() != 4)
        return false;
    SimWord word;
    constexpr int kSlotProbe[4] = {0, 3, 2, 1};
    for (size_t i = 0; i < 4; ++i) {
        std::istringstream in(slots[i]);
        std::string parts[3];
        in >> parts[0] >> parts[1] >> parts[2];
        std::optional<uint32_t> values[3];
        for (int k = 0; k < 3; ++k) {
            // The parts come without a prefix, so "#H" is put in front for the number parser. A
            // slot with fewer than three parts leaves an empty one and fails the whole command.
            values[k] = Word32("#H" + parts[k]);
            if (parts[k].empty() || !values[k])
                return false;
        }
        const int probe = kSlotProbe[i];
        // Slots for probes the module lacks must still be well formed, but their values are
        // dropped without a refusal, as the list always has four slots.
        if (probe >= m_map.Probes())
            continue;
        // For example, "4 00FF 1234" gives data 00FF1234, with channel 32 set and channel 33
        // clear.
        word.data[size_t(probe)] = (*values[1] & 0xFFFF) << 16 | (*values[2] & 0xFFFF);
        for (int c = 0; c < 2; ++c)
            m_map.Set(word, {probe, 32 + c}, (*values[0] & kTarnClockBits[c]) != 0);
    }
    Recognizer& recognizer = m_words[size_t(n - 1)];
    (call.command.header.find(":COMP") != std::string::npos ? recognizer.compare : recognizer.enable) = word;
    return true;
}

// "<channel list>",ON|OFF or the Tarn form #H<data>,#H<clock bits>,<probe>,ON|OFF.
bool SimModuleSetup::ViolationEnable(const SimCall& call, std::string&) {
    // Channels are gathered first and applied only when every argument has passed, so a bad
    // command changes nothing.
    std::vector<std::string> args = call.Arguments();
    std::vector<SimChannel> channels;
    std::optional<bool> on;
    if (args.size() == 2) {
        std::optional<std::string> list = SimUnquote(args[0]);
        on = OnOff(args[1]);
        if (!list || !on || !m_map.ParseList(*list, channels))
            return false;
    } else if (args.size() == 4) {
        std::optional<uint32_t> data = Word32(args[0]);
        std::optional<uint32_t> clocks = Word32(args[1]);
        long long probe = 0;
        on = OnOff(args[3]);
        if (!data || !clocks || !on || !ProbeOfModule(args[2], probe))
            return false;
        // Bit c of the data word is channel c of the named probe.
        for (int c = 0; c < 32; ++c) {
            if (*data & (1u << c))
                channels.push_back({int(probe), c});
        }
        for (int c = 0; c < 2; ++c) {
            if (*clocks & kTarnClockBits[c])
                channels.push_back({int(probe), 32 + c});
        }
    } else {
        return false;
    }
    // Only the named channels change, so enables add up over several commands until they are
    // switched off or reset.
    for (SimChannel channel : channels)
        m_map.Set(m_violations, channel, *on);
    // Switching others off until one channel remains does not select pulse width; the command
    // itself must switch on exactly one.
    if (*on && channels.size() == 1)
        UpdatePulseChannel();
    return true;
}

// Glitch detection on one channel alone sets the module up for a pulse-width acquisition.
void SimModuleSetup::UpdatePulseChannel() {
    // Counts over all channels, not just those of the last command: with channel 3 already on,
    // enabling channel 5 gives two, and the mode and any earlier pulse channel stay as they were.
    std::optional<SimChannel> only;
    int count = 0;
    for (SimChannel channel : m_map.AllChannels()) {
        if (m_map.Get(m_violations, channel)) {
            only = channel;
            ++count;
        }
    }
    if (count != 1)
        return;
    m_pulseChannel = only;
    m_mode = Mode::PulseWidth;
}

}  // namespace sim
