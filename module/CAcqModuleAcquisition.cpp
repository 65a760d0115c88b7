// Acquisition control and read-back: start and stop, trigger, counters, time stamps, sample
// vectors, channel activity, the word recognizers and the sample copy.
#include "module/CAcqModule.h"

#include "module/ChannelGroupBits_p.h"
#include "module/StopwatchRun_p.h"

namespace {

// The 136-bit words the module reports: 32 data digits and 2 clock/qualifier digits.
constexpr int kActivityDigits = 34;

// Word recognizer data words: the channel groups of bytes 3, 2, 1 and 0, filled only on a
// module with more than `moreProbesThan` probes. Each word is one probe's sections; D4, probe
// 0, carries the A groups instead of C0 and C1 on a module with one or two probes.
struct WordLayout {
    int moreProbesThan;
    int groups[4];
};
constexpr WordLayout kD1 = {3, {E3, E2, E1, E0}};
constexpr WordLayout kD2 = {2, {A3, A2, D3, D2}};
constexpr WordLayout kD3 = {1, {A1, A0, D1, D0}};
constexpr WordLayout kD4Wide = {-1, {C3, C2, C1, C0}};
constexpr WordLayout kD4Narrow = {-1, {C3, C2, A3, A2}};

DWORD RecognizerWord(const WordLayout& layout, DWORD mask, int probes) {
    if (probes <= layout.moreProbesThan)
        return 0;
    DWORD word = 0;
    for (int byte = 0; byte < 4; ++byte) {
        if (mask & (1u << layout.groups[byte]))
            word |= 0xFFu << (8 * (3 - byte));
    }
    return word;
}

}  // namespace

void CAcqModule::StartAcq() {
    SendCommand("STAR:INT");
}

void CAcqModule::StopAcq() {
    SendCommand("CLE");
}

LONG CAcqModule::Query(const char* command) {
    Write(command);
    LONG value = 0;
    Read(value);
    return value;
}

int CAcqModule::Triggered() {
    StopwatchRun run(m_stopwatch);
    return Query("STAT:MON:TRIG?") != 0 ? 1 : 0;
}

LONG CAcqModule::TriggerPosition() {
    StopwatchRun run(m_stopwatch);
    if (Query("STAT:FIN:TRIG?") != 1)
        return -1;
    return Query("STAT:FIN:TRIG:POS?");
}

LONG CAcqModule::NumberOfSamplesAcquired() {
    StopwatchRun run(m_stopwatch);
    return Query("STAT:FIN:SAMP:NUMB?");
}

CString CAcqModule::GetRunStateString() {
    StopwatchRun run(m_stopwatch);
    Write("STAT:ACQ?");
    CString state;
    Read(state);
    StripQuotes(state);
    return state;
}

int64_t CAcqModule::GetCntr(int counter, int mode) {
    StopwatchRun run(m_stopwatch);
    CString command;
    command.Format("STAT:%s:CTIM%d?", mode == 0 ? "MON" : "FIN", counter);
    Write(command);
    uint64_t value = 0;
    Read(value);
    return static_cast<int64_t>(value);
}

// The module's time stamps are 50-bit two's complement numbers; a negative one comes with bits
// 50 and up set, and is widened to all of them.
int64_t CAcqModule::GetRawTimestamp(LONG sample) {
    StopwatchRun run(m_stopwatch);
    CString command;
    command.Format("SAMP:NUMB? %ld", static_cast<long>(sample));
    Write(command);
    uint64_t value = 0;
    Read(value);
    constexpr uint64_t kSignBits = ~((uint64_t{1} << 50) - 1);
    if (value & kSignBits)
        value |= kSignBits;
    return static_cast<int64_t>(value);
}

void CAcqModule::GetVectorString(CString& text, LONG sample, BOOL violation) {
    StopwatchRun run(m_stopwatch);
    CString command;
    command.Format(violation ? "SAMP:VIOL? \"ALL\", %ld" : "SAMP:DATA? \"ALL\", %ld",
                   static_cast<long>(sample));
    Write(command);
    Read(text);
    StripQuotes(text);
}

int CAcqModule::GetTrigVectorString(CString& text, BOOL violation) {
    LONG position = TriggerPosition();
    if (position < 0) {
        text.Empty();
        return 0;
    }
    GetVectorString(text, position, violation);
    return 1;
}

void CAcqModule::ReadChannelWord(const char* command, CString& text) {
    StopwatchRun run(m_stopwatch);
    Write(command);
    Read(text);
    StripQuotes(text);
    text = text.Left(kActivityDigits);
}

void CAcqModule::GetChannelActivities(CString& text) {
    ReadChannelWord("STAT:MON:CACT:ACT? DEF", text);
}

void CAcqModule::GetChannelLevels(CString& text) {
    ReadChannelWord("STAT:MON:CACT:STAT? DEF", text);
}

DWORD CAcqModule::MaskToWRec(DWORD mask, DWORD& d1, DWORD& d2, DWORD& d3, DWORD& d4, BYTE& clockQual) {
    const DWORD m = mask & ModuleMask();
    const int probes = NumProbes();
    d1 = RecognizerWord(kD1, m, probes);
    d2 = RecognizerWord(kD2, m, probes);
    d3 = RecognizerWord(kD3, m, probes);
    d4 = RecognizerWord(probes > 2 ? kD4Wide : kD4Narrow, m, probes);
    clockQual = static_cast<BYTE>(m & 0xFF);
    return m;
}

DWORD CAcqModule::SendWordRecognizer(const char* prefix, int number, DWORD mask) {
    StopwatchRun run(m_stopwatch);
    DWORD d1 = 0, d2 = 0, d3 = 0, d4 = 0;
    BYTE clockQual = 0;
    const DWORD m = MaskToWRec(mask, d1, d2, d3, d4, clockQual);
    CString command;
    command.Format(prefix, number);
    command.AppendFormat("#H%08X, #H%08X, #H%08X, #H%08X, #H%02X", d1, d2, d3, d4, clockQual);
    Write(command);
    return m;
}

DWORD CAcqModule::WRecComp(int number, DWORD mask) {
    return SendWordRecognizer("REC:WORD%d:COMP ", number, mask);
}

DWORD CAcqModule::WRecEnab(int number, DWORD mask) {
    return SendWordRecognizer("REC:WORD%d:ENAB ", number, mask);
}

void CAcqModule::BCopySamples(const BYTE* source, BYTE* destination, LONG count, int size, int sourceSkip,
                              int destinationSkip, BOOL reverse) {
    for (LONG sample = 0; sample < count; ++sample) {
        for (int i = 0; i < size; ++i)
            destination[i] = reverse ? source[size - 1 - i] : source[i];
        source += size + sourceSkip;
        destination += size + destinationSkip;
    }
}
