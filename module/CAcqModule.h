#pragma once
// One acquisition module of the logic analyzer, opened as a VISA instrument resource. Every
// exchange with a module goes through this object: text commands and replies, binary blocks,
// the per-module transcript "PVALog<frame>Slot<slot>.txt" in the current directory, identity and
// place in the mainframe. Any VISA failure, short transfer or unparsable reply is a fatal
// internal error (GblAppSwError); there are no soft failures in the transport.
//
// Modules are created only by CAcqModuleArray, which owns them; everyone else borrows pointers.
// A module is used from one thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/core/InstrumentType.h"
#include "module/AcqProbeChannels.h"
#include "module/AcqProbeHeader.h"
#include "app/core/CStopwatch.h"
#include "app/core/KalderType.h"
#include "module/WeldCalTypes.h"
#include "platform/os/CString.h"
#include "platform/os/TranscriptFile.h"
#include "platform/visa/Visa.h"

class CMergeGroup;
struct HeaderParse;

class CAcqModule {
public:
    // The default receive buffer of every module.
    static constexpr ViUInt32 kReadBufSize = 1024;
    // Extra reads a time-out may cause; a slow query raises it for its one read.
    static constexpr int kDefaultReadRetries = 6;
    static constexpr int kSlowReadRetries = 150;
    static constexpr ViUInt32 kDeviceTimeoutMs = 100000;
    // A place in the frame that could not be read.
    static constexpr int kUnknownPlace = -1;

    // Connects, opens the transcript, clears the module and builds its channel map. Any VISA
    // failure ends the program.
    CAcqModule(const char* resourceName, InstrumentType type);
    virtual ~CAcqModule();

    CAcqModule(const CAcqModule&) = delete;
    CAcqModule& operator=(const CAcqModule&) = delete;

    // Sessions.
    void TargetModule(const char* resourceName);
    void CreateFDC(ViUInt32 channel, ViUInt32 mode, ViUInt32 timeoutMs);
    void CreateSFDC(ViUInt32 channel, ViUInt32 mode, ViUInt32 timeoutMs);
    // Hooks around session opening; a module has no lock of its own.
    void LockSessions() {}
    void UnlockSessions() {}

    // Transport.
    virtual void Write(const char* command);
    void SendCommand(const char* command);
    void VxiWriteBlock(const BYTE* bytes, ViUInt32 count);
    ViUInt32 Read(ViSession session, ViPBuf buffer, ViUInt32 length);
    // The same, with the read's final status (a success status: VI_SUCCESS_MAX_CNT when the
    // message goes on beyond the buffer).
    ViUInt32 Read(ViSession session, ViPBuf buffer, ViUInt32 length, ViStatus& finalStatus);
    void Read(CString& text, ViPBuf buffer = nullptr, ViUInt32 length = 0);
    void Read(LONG& value);
    void Read(uint64_t& value);
    // Copies the reply into a caller's 15-byte buffer; a longer reply is cut to 14 characters.
    static constexpr int kResponseBufSize = 15;
    void GetResponse(char* buffer);
    void AssertViSuccess(ViStatus status, const char* message);
    // The next raw read may wait through this many time-outs (it then falls back to 6).
    void SetReadRetries(int retries) { m_readRetries = retries; }

    static void StripQuotes(CString& text);
    static void StripTermChar(CString& text);
    static void LongToCString(LONG value, CString& text, int radix);
    LONG NumberStringToLong(const char* text);

    // Transcript.
    void LogOpen(const char* fileName);
    void LogClose();
    void LogEnable(int enable) { m_logEnable = enable; }
    int LogEnable() const { return m_logEnable; }
    void LogMsg(const char* text);

    // Identity and place.
    InstrumentType GetInstrumentType() const { return m_instType; }
    void GetSerialNumber(CString& serial);
    void GetModuleType(CString& moduleType);
    void GetSwVersion(CString& version);
    // The module's whole answer to *IDN?.
    void GetIdentity(CString& identity);
    int IsVisaStubResponse();
    int IsVisaStub() const { return m_isVisaStub; }
    int GetSlotNumber();
    int GetFrameNumber();
    void GetSlots(CString& slots);
    const CString& ResourceName() const { return m_resourceName; }
    void ResetModule();
    CStopwatch& Stopwatch() { return m_stopwatch; }

    // Analog outputs.
    int NumAnalogOutputs() const;
    void SetFeed(int output, const char* feed, BOOL probeCompensation);
    void SetAnalogAttenuation(int factor);

    // Deskew (channel alignment) calibration.
    void DeskewClear();
    void DeskewRestore();
    // 0 on success, else a code DeskewErrToString names. Each text may be null.
    LONG DeskewRun(int probe, const char* referenceClock, const char* dataGroup,
                   const char* additionalClocks);
    static CString DeskewErrToString(LONG code);
    // The module's result for the stored deskew, or -1 when the module did not take it.
    LONG DeskewSave(BOOL factory);
    int CustomerDeskewPresent();
    // The channel that carries the fixture board's deskew reference, and telling the module.
    void DeskewRefChannel(KalderType boardType, BYTE boardVersion, int& probe, int& channel);
    void DeskewRefChannel(KalderType boardType, BYTE boardVersion);
    void GetChannelDeskewData(int probe, int channel, std::vector<LONG>& values);

    // Set-up and hold.
    void InitSetupAndHold();
    int CheckSetupAndHold(int probe);
    void GetChannelSetupAndHoldData(int probe, int channel, std::vector<LONG>& values);

    // Thresholds and their digital gain/offset, in microvolts unless said otherwise.
    void SetThresholds(int millivolts);
    void UseBrin04DigitalGainOffset(const char* channel, int idealMicrovolts);
    BOOL GetBrin04DigitalGainOffset(const char* channel, int idealMicrovolts, int& actualMicrovolts);
    void SaveBrin04DigitalGainOffset(const char* channel, int ideal1, int actual1, int ideal2, int actual2);
    void UseBrin04InputResistance(const char* channel, BYTE code);
    void SaveBrin04InputResistance(const char* channel, BYTE code, float ratio);
    void UseBrin04Gain(int stage, int output, int dac);
    void UseBrin04Offset(int stage, int output, int dac);
    void SaveBrin04Gain(const char* channel, int output1, int output2, int output3, int output4);
    void SaveBrin04Offset(const char* channel, int output1, int output2, int output3, int output4);

    // Probe-receiver register images (module/ProbeReceiverImages.h). The static operations
    // change the images only; AmAnaSetup and AmDigSetup send them, the Store operations make
    // values permanent in the module. A device, input or output outside the images is fatal.
    static constexpr int kAnalogStoreBytes = 1088;
    void AmDeviceInit(int device);
    void AmDigRegInit(int device);
    void ResetFrontEnd();
    static void DisableChipOutputs(int device);
    void DisableAllOutputs();
    static void Setup1AnOut(int device, int input, int output);
    static void SetAmOutputGain(int device, int output, BYTE code);
    static void SetAmOutputOffset(int device, int output, BYTE code);
    static void SetAmInputRes(int device, int input, BYTE code);
    static int GetAmInputNum(int device, int output);
    void AmAnaSetup(int device);
    void AmDigSetup(int device);
    void StorePrbRcvrDigitalRegVals(int device);
    // Kind 0 to 3: gain DAC codes, offset DAC codes, gain ranges, offset ranges; 1088 bytes.
    void StorePrbRcvrAnalogValues(int kind, const BYTE* values);

    // Deskew master/slave and the probe connectors' test fixtures.
    void SetDeskewClock(BOOL enable);
    void SetDeskewMaster(BOOL enable);
    void SetDeskewSlave(BOOL enable);
    void SetDeskewMasterAcq(BOOL enable);
    void SetDeskewSlaveAcq(BOOL enable);
    void SetTestFixture(int probe, BOOL deskew, BOOL polarity, int delay);

    // Probe channel map.
    void InitProbeChannels();
    int NumProbes();
    DWORD ModuleMask() const { return m_moduleMask; }
    DWORD ProbeMask(int probe) const;
    CString ProbeName(int probe) const;
    DWORD ProbeSectionMask(int probe, int section) const;
    CString ProbeSectionName(int probe, int section) const;
    DWORD ProbeCQMask(int probe, int cq) const;
    CString ProbeCQName(int probe, int cq) const;
    CString SectionCQMaskToName(DWORD mask) const;
    CString GetUIChannelName(int probe, int channel) const;
    CString GetHWChannelName(int probe, int channel) const;
    int SectionToPell(int section);

    // Acquisition control and read-back.
    void StartAcq();
    void StopAcq();
    int Triggered();
    // The trigger's sample number, or -1 without a trigger.
    LONG TriggerPosition();
    LONG NumberOfSamplesAcquired();
    CString GetRunStateString();
    // Counter/timer `counter`: mode 0 its running value, any other mode its final value.
    int64_t GetCntr(int counter, int mode);
    int64_t GetRawTimestamp(LONG sample);
    void GetVectorString(CString& text, LONG sample, BOOL violation);
    int GetTrigVectorString(CString& text, BOOL violation);
    void GetChannelActivities(CString& text);
    void GetChannelLevels(CString& text);
    // The word recognizer values of a channel-group mask: a data word per probe (3, 2, 1, 0) and
    // the clock/qualifier byte. Returns the mask limited to the module's own groups.
    DWORD MaskToWRec(DWORD mask, DWORD& d1, DWORD& d2, DWORD& d3, DWORD& d4, BYTE& clockQual);
    DWORD WRecComp(int number, DWORD mask);
    DWORD WRecEnab(int number, DWORD mask);
    // Copies `count` samples of `size` bytes, skipping bytes after each; `reverse` turns each
    // sample's bytes around.
    virtual void BCopySamples(const BYTE* source, BYTE* destination, LONG count, int size, int sourceSkip,
                              int destinationSkip, BOOL reverse);

    // Acquisition set-ups: set-up and hold, pulse width (Tarn modules take their own sequence),
    // timebase. Each sends its commands in order and reads nothing.
    void LoadCommonSetupAndHold();
    void LoadTwoEdgeSHClocking(int clockA, int clockB, BOOL aRising, BOOL bRising);
    void LoadOneEdgeSHClocking(int clock, BOOL rising);
    void StartPulseWidthAcquisition(int probe, int channel, BOOL highPulse);
    void StartTarnPulseWidthAcquisition(int probe, int channel, BOOL highPulse);
    void EnableTarnWR(int probe, int channel, int recognizer, BOOL aPath);
    void StartTimebaseAccuracyAcquistion();
    void StartTarnTimebaseAccuracyAcquistion();

    // Probe and test fixture headers.
    int ProbeHeadersReadable() const;
    int IsProbeOrFixtureConnected(int probe);
    AcqPhdrStatus GetProbeHeader(int probe, AcqProbeHeader& header);
    AcqPhdrStatus GetTestFixtureHeader(int probe, FixtureHeader& header);
    int IsTestFixture(int probe, CString& companion);
    int NextTestFixture(int start, CString& companion);
    int GetTestFixtureCal(int probe, CString& date, LONG& value);
    int GetTestFixtureThreshold(int probe, LONG& millivolts);

    // Weld connectors and weld mode.
    void GetLeftRightWeldConnectors(int& left, int& right);
    void EnableWeldMode(LONG position, LONG numCards);
    void DisableWeldMode();
    BOOL TestTarnWeldSuccess(int position);

    // Weld calibration.
    void BeginWeldCal();
    void EndWeldCal();
    int NumWeldCalSteps() const { return 18; }
    int WeldCalGroups(const WeldCalGroupRoles** groups) const;
    LONG DoWeldCalStep(int step, WeldCalPosition position, const char* groupName);
    void SendWeldSCPVValue(LONG value, WeldCalPosition position, const char* groupName);

    // Merged deskew.
    int MergeDeskewMaxModules() const { return 5; }
    void MergeDeskewClearDelay();
    LONG MergeDeskewDelay();
    LONG MergeDeskewDelay(int probe, int startOffset, const char* channelGroup);
    void MergeDeskewSave(int position, int delay, int dateTime);
    void MergeDeskewSave(BOOL factory, const DWORD* delays, int count);
    BOOL MergeDeskewSave();
    void MergeDeskewStartAcq(const CMergeGroup& group);
    void MergeDeskewStopAcq(const CMergeGroup& group);
    // A channel's merged deskew data (pass flag, minimum, maximum, mean), read as the deskew
    // channel data is: "CAL:WELD:EXT:ALIG:CHAN? "<hardware name>"".
    void GetChannelMergeDeskewData(int probe, int channel, std::vector<LONG>& values);

private:
    void OpenExtraSession(ViSession& session, int& isOpen, ViUInt32 channel, ViUInt32 mode,
                          ViUInt32 timeoutMs, const char* op, const char* name);
    void CloseSession(ViSession& session, int& isOpen, const char* message);
    CString QueryIdentity();
    void FormatProbeName(AcqProbeChannels& probe) const;
    bool IsProbeIndex(int probe);
    LONG Query(const char* command);
    void ReadChannelWord(const char* command, CString& text);
    DWORD SendWordRecognizer(const char* prefix, int number, DWORD mask);
    void ReadDeskewStatus(CStringArray& fields);
    void ReadChannelData(const char* format, int probe, int channel, std::vector<LONG>& values);
    void WriteBlock(const std::vector<BYTE>& block);
    void WriteSequence(const char* const* commands, size_t count);
    template <size_t N> void WriteSequence(const char* const (&commands)[N]) { WriteSequence(commands, N); }
    void WriteChannelAlignment();
    void WritePerProbe(const char* format);
    CString QueryHeader(int probe);
    AcqPhdrStatus TakeHeader(int probe, const HeaderParse& parse);
    // GetTestFixtureHeader, with what the parse found (the threshold's validity).
    AcqPhdrStatus ReadFixtureHeader(int probe, FixtureHeader& header, HeaderParse& parse);

    CStopwatch m_stopwatch;
    plat::TranscriptFile m_logFile;
    int m_logEnable = 0;
    CString m_lastCommand;
    CString m_resourceName;
    ViSession m_rmSession = 0;
    ViSession m_devSession = 0;
    ViSession m_fdcSession = 0;
    ViSession m_sfdcSession = 0;
    int m_sfdcOpen = 0;
    int m_fdcOpen = 0;
    int m_devOpen = 0;
    std::unique_ptr<BYTE[]> m_readBuf;
    int m_isVisaStub = 0;
    int m_numProbes = 0;
    int m_readRetries = kDefaultReadRetries;
    AcqProbeChannels m_probes[kMaxProbes];
    CStringArray m_groupNames;
    DWORD m_moduleMask = 0;
    InstrumentType m_instType;
};
