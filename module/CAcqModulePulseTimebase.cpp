// The acquisition set-ups for pulse width (the internal clock and glitch detection on one
// channel) and timebase (samples a million reference clocks apart), for the older families and
// for the Tarn generation, which names its probes by number and lists them from the highest down.
#include "module/CAcqModule.h"

namespace {

constexpr const char* kPulseStart[] = {
    "SOUR:CLOC:MOD INT", "SOUR:CLOC:PER 4 NSEC", "SYST:CONF:ALIG \"ALL\",0", "TSM:STOR:STR OFF",
    "TSM:STOR:VIOL ON",  "REC:VIOL:MOD GLIT",    "REC:VIOL:ENAB \"ALL\",ON", "TSM:POST:HRES 8168",
    "REC:RES",           "REC:VIOL:RES 1",
};

constexpr const char* kPulseCounters[] = {
    "TSM:CTIM1:MOD CACC", "TSM:CTIM2:MOD TACC",
    "TSM:CTIM2:MOD TIM",  "TSM:CTIM2:VAL #H00000000, #H00000007",
    "REC:VIOL:MOD GLIT",  "REC:VIOL:ENAB \"ALL\",OFF",
};

constexpr const char* kPulseStorage[] = {
    "TSM:CLE:STOR",      "TSM:STOR:INIT OFF",      "TSM:STOR:BACK \"SSMPL\"",
    "TSM:PREF:MAIN OFF", "SYST:CONF:MAGN:SSP 500",
};

// Timer 2 measures how long word 1 holds; a glitch (violation recognizer 1) triggers, a pulse
// the timer outlasts counts as missed.
constexpr const char* kPulseStateMachine[] = {
    "TSM:CLE:STAT0",
    "TSM:STAT0:CLA \"ELSE TM2STRT , NS1\"",
    "TSM:CLE:STAT1",
    "TSM:STAT1:STER0 \"!WR1\"",
    "TSM:STAT1:CLA \"ELSEIF !STER0 THEN TM2RST\"",
    "TSM:STAT1:STER1 \"!VR1\"",
    "TSM:STAT1:CLA \"ELSEIF !STER1 THEN TM2RST , MT , HT\"",
    "TSM:STAT1:CLA \"ELSEIF  TC2 THEN CM1INC , TM2RST\"",
};

constexpr const char* kTarnPulseStart[] = {"SOUR:CLOC:MOD INT", "SOUR:CLOC:PER 1250 PSEC"};
constexpr const char* kTarnPulseStorageStart[] = {"TSM:STOR:STR OFF", "TSM:STOR:VIOL ON",
                                                  "REC:VIOL:MOD GLIT"};
constexpr const char* kTarnPulseReset[] = {"REC:RES", "REC:VIOL:RES 1"};
constexpr const char* kTarnPulseCounters[] = {
    "TSM:CTIM1:MOD CACC", "TSM:CTIM2:MOD TACC", "TSM:CTIM2:MOD TIM", "TSM:CTIM2:VAL #H00000000, #H00000004",
    "REC:VIOL:MOD GLIT",
};
constexpr const char* kTarnPulseStorage[] = {
    "TSM:CLE:STOR",      "TSM:STOR:INIT OFF",     "TSM:STOR:BACK \"SSMPL\"",
    "TSM:PREF:MAIN OFF", "SYST:CONF:MAGN:SSP 20",
};

constexpr const char* kTimebaseClocking[] = {
    "SOUR:CLOC:MOD EXT",
    "CSM:STAT0:CLA \"ORIF CSM4 THEN LOG0\"",
    "CSM:QCR:CLA \"ORIF !BEC3 * AEC3 THEN CSM4\"",
    "SOUR:FLCV0:EDET3 RIS",
};
constexpr const char* kTimebaseMemory[] = {
    "TSM:STOR:STR OFF", "SYST:CONF:MEM 4096", "TSM:POST:MAIN 2048", "TSM:POST:HRES 8168", "REC:RES",
};
// The Tarn generation takes no high-resolution post-fill here.
constexpr const char* kTarnTimebaseMemory[] = {
    "TSM:STOR:STR OFF",
    "SYST:CONF:MEM 4096",
    "TSM:POST:MAIN 2048",
    "REC:RES",
};
constexpr const char* kTarnTimebaseClocking[] = {"SOUR:FLED 0, 35, 0, 0, ON", "SOUR:EDET 35, 0, 0, 1, 1"};
// Counter 1 counts 1000001 reference clocks between the two samples.
constexpr const char* kTimebaseCounter[] = {
    "TSM:CTIM1:MOD CACC",
    "TSM:CTIM1:MOD COUN",
    "TSM:CTIM1:VAL #H00000000, #H000F4241",
};
constexpr const char* kTimebaseStateMachine[] = {
    "TSM:CLE:STOR",
    "TSM:STOR:INIT OFF",
    "TSM:CLE:STAT0",
    "TSM:STAT0:CLA \"ELSE SSMPL , NS1\"",
    "TSM:CLE:STAT1",
    "TSM:STAT1:CLA \"ELSEIF  TC1 THEN SSMPL , MT , HT\"",
    "TSM:STAT1:CLA \"ELSE CM1INC\"",
};

// The data word bit of channel `channel`: unsigned, since channel 31 is the word's top bit.
DWORD ChannelBit(int channel) {
    return DWORD{1} << channel;
}

}  // namespace

// The Tarn commands name every probe of the module, from the highest down.
void CAcqModule::WritePerProbe(const char* format) {
    const int probes = NumProbes();
    CString command;
    for (int probe = kMaxProbes - 1; probe >= 0; --probe) {
        if (probe >= 2 && probes <= probe)
            continue;
        command.Format(format, probe);
        Write(command);
    }
}

void CAcqModule::StartPulseWidthAcquisition(int probe, int channel, BOOL highPulse) {
    if (m_instType == InstTarn) {
        StartTarnPulseWidthAcquisition(probe, channel, highPulse);
        return;
    }
    WriteSequence(kPulseStart);
    Write(highPulse ? "REC:WORD1:COMP #HFFFFFFFF,#HFFFFFFFF,#HFFFFFFFF,#HFFFFFFFF,#HFF"
                    : "REC:WORD1:COMP #H00000000,#H00000000,#H00000000,#H00000000,#H00");
    // Word 1 watches the one channel: a data word per probe, 3 to 0, then the clock/qualifier
    // byte, whose bit is the channel's group bit (CK3 0x08, QL1 0x20).
    CString command = "REC:WORD1:ENAB ";
    for (int slot = kMaxProbes - 1; slot >= 0; --slot)
        command.AppendFormat("#H%08X,", slot == probe && channel < 32 ? ChannelBit(channel) : 0u);
    BYTE clockQual = 0;
    if (channel == 32 || channel == 33) {
        const CString name = GetUIChannelName(probe, channel);
        if (name.GetLength() >= 3 && name[2] >= '0' && name[2] <= '3')
            clockQual = static_cast<BYTE>(1u << ((name[2] - '0') + (name[0] == 'Q' ? 4 : 0)));
    }
    command.AppendFormat("#H%02X", clockQual);
    Write(command);
    WriteSequence(kPulseCounters);
    command.Format("REC:VIOL:ENAB \"%s\",ON", GetHWChannelName(probe, channel).GetString());
    Write(command);
    WriteSequence(kPulseStorage);
    WriteSequence(kPulseStateMachine);
    StartAcq();
}

void CAcqModule::StartTarnPulseWidthAcquisition(int probe, int channel, BOOL highPulse) {
    WriteSequence(kTarnPulseStart);
    WritePerProbe("SYST:CONF:ALIG #HFFFFFFFF,#HF,%d,0");
    WriteSequence(kTarnPulseStorageStart);
    WritePerProbe("REC:VIOL:ENAB #HFFFFFFFF,#HF,%d,ON");
    WriteSequence(kTarnPulseReset);
    Write(highPulse ? "REC:WORD1:COMP1 \"FF FFFF FFFF, FF FFFF FFFF, FF FFFF FFFF, FF FFFF FFFF\""
                    : "REC:WORD1:COMP1 \"00 0000 0000, 00 0000 0000, 00 0000 0000, 00 0000 0000\"");
    EnableTarnWR(probe, channel, 1, TRUE);
    WriteSequence(kTarnPulseCounters);
    WritePerProbe("REC:VIOL:ENAB #HFFFFFFFF,#HF,%d,OFF");
    CString command;
    if (channel == 32 || channel == 33)
        command.Format("REC:VIOL:ENAB #H00000000,#H%01x,%1d,ON", 4u << (channel - 32), probe);
    else
        command.Format("REC:VIOL:ENAB #H%08x,#H0,%1d,ON", ChannelBit(channel), probe);
    Write(command);
    WriteSequence(kTarnPulseStorage);
    WriteSequence(kPulseStateMachine);
    StartAcq();
}

// A Tarn word recognizer lists the probe slots in the order 0, 3, 2, 1, each as the clock bits,
// channels 16 to 31 and channels 0 to 15.
void CAcqModule::EnableTarnWR(int probe, int channel, int recognizer, BOOL aPath) {
    CString command;
    command.Format("REC:WORD%d:ENAB%d \"", recognizer, aPath ? 1 : 2);
    const int section = SectionToPell(probe);
    const int slots[kMaxProbes] = {0, 3, 2, 1};
    for (int i = 0; i < kMaxProbes; ++i) {
        unsigned clocks = 0;
        unsigned high = 0;
        unsigned low = 0;
        if (slots[i] == section) {
            if (channel == 32 || channel == 33)
                clocks = static_cast<unsigned>(channel - 32 + 1) * 4;
            else if (channel >= 16 && channel <= 31)
                high = 1u << (channel - 16);
            else if (channel >= 0 && channel <= 15)
                low = 1u << channel;
        }
        command.AppendFormat("%s%02X %04X %04X", i ? ", " : "", clocks, high, low);
    }
    command += "\"";
    Write(command);
}

void CAcqModule::StartTimebaseAccuracyAcquistion() {
    WriteSequence(kTimebaseClocking);
    WriteChannelAlignment();
    WriteSequence(kTimebaseMemory);
    WriteSequence(kTimebaseCounter);
    WriteSequence(kTimebaseStateMachine);
    Write("STAR:INT");
}

void CAcqModule::StartTarnTimebaseAccuracyAcquistion() {
    const int probes = NumProbes();
    Write("SOUR:CLOC:MOD EXT");
    Write("SOUR:BIN0:ACQ 0,1");
    Write("SOUR:MAST:DIST LOC,0");
    if (probes > 2)
        Write("SOUR:MAST:DIST LOC,2");
    if (probes > 3)
        Write("SOUR:MAST:DIST LOC,3");
    WriteSequence(kTarnTimebaseClocking);
    WritePerProbe("SYST:CONF:ALIG #HFFFFFFFF,#HF,%d,0");
    WriteSequence(kTarnTimebaseMemory);
    WriteSequence(kTimebaseCounter);
    WriteSequence(kTimebaseStateMachine);
    Write("STAR:INT");
}
