// Deskew (channel alignment) and set-up-and-hold calibration, with their stored time stamps, and
// the deskew master/slave and test fixture switches.
#include "module/CAcqModule.h"

#include "app/core/GblAppSwError.h"
#include "app/core/KalderType.h"
#include "module/ModuleReplies.h"
#include "module/StopwatchRun_p.h"
#include "platform/os/Clock.h"

namespace {

// The channel groups a deskew error code names, by code / 8.
const char* const kDeskewGroupNames[16] = {"C0", "C1", "C2", "C3", "A0", "A1", "D0", "D1",
                                           "D2", "D3", "A2", "A3", "E0", "E1", "E2", "E3"};

// Channel-group bits used as the reference in DeskewRefChannel: bit 3, bit 10 and bit 16. They are
// compared with the probe masks by AND, so each must stay a single group bit, or the first probe
// carrying any of the groups would win.
constexpr DWORD kCK3Mask = 0x8;
constexpr DWORD kA2Mask = 0x400;
constexpr DWORD kC0Mask = 0x10000;
// Older OstraCal2 boards provide their reference on a data channel instead of CK3.
constexpr BYTE kCal2ClockReferenceVersion = 32;

// A stored time stamp: seconds since 1970 in decimal, held in 64 bits so that stamps after
// January 2038 compare as they are.
bool ParseTimeStamp(const CString& text, int64_t& stamp) {
    // Accepts an optional sign followed by decimal digits and nothing else, so blanks are refused.
    // On failure stamp is left as the caller set it.
    const char* p = text.GetString();
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // An empty text or a lone sign is no number; without this test the loop would not run and the
    // result would be 0.
    if (*p == '\0')
        return false;
    uint64_t value = 0;
    for (; *p; ++p) {
        // The limit is tested before the multiplication, so value * 10 + 9 still fits in 64 bits
        // whatever digit follows.
        if (*p < '0' || *p > '9' || value > (UINT64_MAX - 9) / 10)
            return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    stamp = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return true;
}

// Turns a stamp field into a number and reports text that does not parse under the caller's name.
// The start value 0 is what a failed parse leaves in stamp.
int64_t TimeStampField(const CString& text, const char* caller) {
    int64_t stamp = 0;
    if (!ParseTimeStamp(text, stamp)) {
        CString message;
        message.Format("%s: invalid time stamp: \"%s\"", caller, text.GetString());
        GBL_APP_SW_ERROR(message);
    }
    return stamp;
}

const char* OnOff(BOOL enable) {
    return enable ? "ON" : "OFF";
}

}  // namespace

void CAcqModule::DeskewClear() {
    SendCommand("CAL:EXT:ALIG");
}

void CAcqModule::DeskewRestore() {
    SendCommand("CAL:EXT:ALIG:REST");
}

// The longest form whose texts are all given: a data group without a reference clock is not
// sent, nor additional clocks without a data group.
LONG CAcqModule::DeskewRun(int probe, const char* referenceClock, const char* dataGroup,
                           const char* additionalClocks) {
    StopwatchRun run(m_stopwatch);
    CString command;
    command.Format("CAL:EXT:ALIG? %d", probe);
    // The first null ends the list, which keeps the arguments in the positions the command
    // expects. Probe 1 with "CK3", null and "CK0" sends CAL:EXT:ALIG? 1, "CK3" and drops the last
    // text.
    const char* texts[] = {referenceClock, dataGroup, additionalClocks};
    for (const char* text : texts) {
        if (!text)
            break;
        command.AppendFormat(", \"%s\"", text);
    }
    Write(command);
    // The query itself runs the deskew, so its reply is read with the slow retry count.
    SetReadRetries(kSlowReadRetries);
    LONG result = 0;
    Read(result);
    return result;
}

// Codes 1 to 127 split into group and bit: 85 gives 85 / 8 = 10 and 85 % 8 = 5, hence "A2[5]".
// Codes 128 to 131 become CK0 to CK3, and 132 to 135 become QL0 to QL3. Code 0 is not taken as bit
// 0 of C0; like any other code it gives "unknown".
CString CAcqModule::DeskewErrToString(LONG code) {
    CString text;
    if (code >= 1 && code <= 127)
        text.Format("%s[%d]", kDeskewGroupNames[code / 8], static_cast<int>(code % 8));
    else if (code >= 128 && code <= 131)
        text.Format("CK%d", static_cast<int>(code - 128));
    else if (code >= 132 && code <= 135)
        text.Format("QL%d", static_cast<int>(code - 132));
    else
        text = "unknown";
    return text;
}

// The reply is read as two pairs of words: number and stamp of the factory deskew, then number and
// stamp of the customer deskew. The callers run the stopwatch and check the number of fields
// before indexing them.
void CAcqModule::ReadDeskewStatus(CStringArray& fields) {
    Write("CAL:EXT:STAT?");
    CString reply;
    Read(reply);
    StripQuotes(reply);
    SplitReplyWords(reply, fields);
}

// Stores the deskew with the current time as its stamp, and checks that the module took it: the
// status must show that very stamp for the kind saved.
LONG CAcqModule::DeskewSave(BOOL factory) {
    StopwatchRun run(m_stopwatch);
    // The clock is read once, because the same value is sent and later compared with the stamp
    // read back; a second reading could differ by a second and fail the check.
    const int64_t now = plat::Time();
    CString command;
    command.Format("CAL:EXT:ALIG:%s %lld", factory ? "FACT" : "CUST", static_cast<long long>(now));
    Write(command);
    CStringArray fields;
    ReadDeskewStatus(fields);
    if (fields.GetSize() != 4)
        return -1;
    // Index of the pair for the kind saved: fields 0 and 1 for factory, 2 and 3 for customer.
    const int pair = factory ? 0 : 2;
    if (TimeStampField(fields[pair + 1], "CAcqModule::DeskewSave") != now)
        return -1;
    return NumberStringToLong(fields[pair]);
}

// A customer deskew counts as present when its stamp differs from the factory one; equal stamps
// give 0, and so does a status with fewer than four fields.
int CAcqModule::CustomerDeskewPresent() {
    StopwatchRun run(m_stopwatch);
    CStringArray fields;
    ReadDeskewStatus(fields);
    if (fields.GetSize() < 4)
        return 0;
    const int64_t factory = TimeStampField(fields[1], "CAcqModule::CustomerDeskewPresent");
    const int64_t customer = TimeStampField(fields[3], "CAcqModule::CustomerDeskewPresent");
    return factory != customer ? 1 : 0;
}

// Finds the probe and channel that carry the reference group. Probes are searched upwards, and on
// each one the clock/qualifier lines before the data sections; the first match wins.
void CAcqModule::DeskewRefChannel(KalderType boardType, BYTE boardVersion, int& probe, int& channel) {
    DWORD reference = kCK3Mask;
    // A Cal2 board of version 31 or lower uses A2 on a module with one or two probes and C0 on a
    // larger one; from version 32 on CK3 stays in force.
    if (boardType == KalderTypeCal2 && boardVersion < kCal2ClockReferenceVersion)
        reference = NumProbes() < 3 ? kA2Mask : kC0Mask;
    for (int p = 0; p < NumProbes(); ++p) {
        for (int cq = 0; cq < kProbeCQs; ++cq) {
            if (ProbeCQMask(p, cq) & reference) {
                probe = p;
                channel = 32 + cq;
                return;
            }
        }
        for (int section = 0; section < kProbeSections; ++section) {
            if (ProbeSectionMask(p, section) & reference) {
                probe = p;
                // Eight channels to a section, so this is the section's channel 0: section 2 gives
                // channel 16.
                channel = section * 8;
                return;
            }
        }
    }
    // Without a match both outputs still get a defined value, probe 0 and channel 0.
    probe = 0;
    channel = 0;
}

// The module names the reference as "A2:0" (a data channel) or "CK3".
void CAcqModule::DeskewRefChannel(KalderType boardType, BYTE boardVersion) {
    StopwatchRun run(m_stopwatch);
    int probe = 0;
    int channel = 0;
    DeskewRefChannel(boardType, boardVersion, probe, channel);
    CString name = GetUIChannelName(probe, channel);
    // Turns a name such as "A2(0)" into "A2:0"; a name without parentheses, such as "CK3", passes
    // unchanged.
    name.Replace('(', ':');
    name.Remove(')');
    CString command;
    command.Format("CAL:EXT:ALIG:REF \"%s\"", name.GetString());
    Write(command);
}

// Shared by the deskew, set-up-and-hold and merged-deskew reads, which differ only in the command.
// The format must hold exactly one %s, for the hardware channel name. Old contents of values are
// dropped first, and a reply of "12,-3,7" yields those three numbers in order.
void CAcqModule::ReadChannelData(const char* format, int probe, int channel, std::vector<LONG>& values) {
    StopwatchRun run(m_stopwatch);
    values.clear();
    CString command;
    command.Format(format, GetHWChannelName(probe, channel).GetString());
    Write(command);
    CString reply;
    Read(reply);
    StripQuotes(reply);
    CStringArray fields;
    SplitReplyFields(reply, ',', fields);
    for (int i = 0; i < fields.GetSize(); ++i)
        values.push_back(NumberStringToLong(fields[i]));
}

void CAcqModule::GetChannelDeskewData(int probe, int channel, std::vector<LONG>& values) {
    ReadChannelData("CAL:EXT:ALIG:CHAN? \"%s\"", probe, channel, values);
}

void CAcqModule::InitSetupAndHold() {
    SendCommand("CAL:EXT:SETU");
}

// The module answers 0 for success, and the result is turned round here: 1 means the check passed.
// As in DeskewRun, the query does the work and needs the slow retry count.
int CAcqModule::CheckSetupAndHold(int probe) {
    StopwatchRun run(m_stopwatch);
    CString command;
    command.Format("CAL:EXT:SETU? %d", probe);
    Write(command);
    SetReadRetries(kSlowReadRetries);
    LONG result = 0;
    Read(result);
    return result == 0 ? 1 : 0;
}

void CAcqModule::GetChannelSetupAndHoldData(int probe, int channel, std::vector<LONG>& values) {
    ReadChannelData("CAL:EXT:SETU:CHAN? \"%s\"", probe, channel, values);
}

void CAcqModule::SetDeskewClock(BOOL enable) {
    StopwatchRun run(m_stopwatch);
    Write(enable ? "SYST:CONF:DESK:CLOC ON" : "SYST:CONF:DESK:CLOC OFF");
    // Sent for both ON and OFF, so the CK3 output setting does not depend on enable.
    Write("SYST:CONF:CHAN:AOUT \"CK3\", 4");
}

void CAcqModule::SetDeskewMaster(BOOL enable) {
    SendCommand(enable ? "SYST:CONF:DESK:MAST ON" : "SYST:CONF:DESK:MAST OFF");
}

void CAcqModule::SetDeskewSlave(BOOL enable) {
    CString command;
    command.Format("SYST:CONF:DESK:SLAV %s", OnOff(enable));
    SendCommand(command);
}

void CAcqModule::SetDeskewMasterAcq(BOOL enable) {
    SendCommand(enable ? "SYST:CONF:DESK:MAST:ACQ ON" : "SYST:CONF:DESK:MAST:ACQ OFF");
}

void CAcqModule::SetDeskewSlaveAcq(BOOL enable) {
    CString command;
    command.Format("SYST:CONF:DESK:SLAV:ACQ %s", OnOff(enable));
    SendCommand(command);
}

void CAcqModule::SetTestFixture(int probe, BOOL deskew, BOOL polarity, int delay) {
    // An index outside the module is dropped silently and nothing is sent.
    if (probe < 0 || probe >= NumProbes())
        return;
    CString command;
    // The two switches are reduced to 1 or 0, since a BOOL may hold any non-zero value; delay goes
    // out as given.
    command.Format("SYST:CONF:PROB:DESK %d, %d, %d, %d", probe, deskew ? 1 : 0, polarity ? 1 : 0, delay);
    SendCommand(command);
}
