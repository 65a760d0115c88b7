#pragma once
// The base of every calibration procedure and, at the same time, the dispatcher that runs one of
// them: the results page has a plain CProcedure launch the page's current procedure, which
// constructs the concrete class, runs it, lets it suggest a result file name and destroys it.
//
// The base also carries the toolkit every procedure shares: batches of fixture registers, the
// fixture's paddle-board stimulus set and measured with the multimeter, one fixture channel
// routed into the stimulus and multimeter path, deskew thresholds, finding a deskew test fixture
// on a module, channel activity and stuck channels, the channel numberings of probes, receivers
// and modules, and the error and pass/fail lines of the results.
//
// Status convention: a step that succeeded returns StatusRunning (no verdict yet, carry on);
// StatusError is an instrument or fixture failure (its line is logged); StatusAborted the
// technician's Abort. A finished procedure returns Pass, Fail, Error or Aborted (Not Run for a
// section it does not test).
//
// Everything runs on the user-interface thread and blocks while it waits on instruments. The
// fixed waits are part of the measurement method and go through plat::Sleep, so a test's clock
// can shorten them.
#include <memory>

#include "app/core/CStopwatch.h"
#include "app/core/ProbeType.h"
#include "platform/os/CString.h"
#include "platform/os/WinTypes.h"
#include "wizard/MeasurementRecord.h"
#include "wizard/WizTypes.h"

class CAcqModule;
class CKalder;
class CWizData;
class CWizResultPage;

// One fixture register setting of a template: the bits of `mask` become those of `value`; a
// mask of 0 leaves the register alone.
struct RegisterSetting {
    BYTE value = 0;
    BYTE mask = 0;
};

// The whole fixture set-up LoadRegisters writes. Built zeroed on the caller's stack (every mask
// 0); the caller fills only the settings it needs.
struct RegistersTemplate {
    RegisterSetting dac0[4];    // 0x6000..0x6003: channel A low, A high, B low, B high
    RegisterSetting dac1[4];    // 0x6800..0x6803
    RegisterSetting i2c[2];     // 0x7000, 0x7001
    RegisterSetting control;    // 0x8000
    RegisterSetting config[8];  // 0xA000..0xA007: the routing word (low byte first), the DMM mux, ...

    // A 12-bit DAC code into a channel's low and high byte (full masks).
    static void SetDac(RegisterSetting* lowHigh, WORD code);
};

class CProcedure {
public:
    // Channels of one probe section: 0 to 31 data, 32 and 33 the clock or qualifier channels.
    static constexpr int kSectionChannels = 34;
    static constexpr int kMaxSections = 4;
    // Fixture DAC codes: 12 bits spanning -5 V to +5 V.
    static constexpr WORD kMaxDacCode = 0xFFF;
    static constexpr int kDacStepMicrovolts = 2442;
    // SetExactPBvoltage moves one code per reading, at most this many times.
    static constexpr int kMaxExactVoltageSteps = 256;

    explicit CProcedure(CWizResultPage* pResultsPage);
    virtual ~CProcedure();
    CProcedure(const CProcedure&) = delete;
    CProcedure& operator=(const CProcedure&) = delete;

    // The base class: runs the results page's current procedure, times it and records its
    // status. Concrete procedures: run themselves.
    virtual StatusType LaunchProcedure();
    // Proposes "pv_<module type>_<serial>.txt" when the wizard has no suggestion yet.
    virtual void SetSuggestedSaveFileName();

    // The concrete procedure of `type`, or none for a procedure this build does not have.
    static std::unique_ptr<CProcedure> CreateProcedure(ProcType type, CWizResultPage* pResultsPage);

    // Read from the configuration at program start ("Operator"/"DebugFlag"): non-zero adds
    // diagnostic lines to the results.
    static unsigned m_DebugFlag;
    static void LoadDebugFlag();

    // Logging: "\tError: <msg>", and "<msg> (PASS)" or "<msg> (FAIL)".
    void ErrorMessage(const char* msg);
    void PassFailMessage(const char* msg, bool passed);
    // Records one judged quantity in the run's record, beside the text line that reports it: the
    // framework fills in the module (unless the procedure named its own unit, as the probe
    // procedure does), the procedure and the section (and the phase, when the procedure leaves it
    // open); the procedure gives the rest.
    void RecordMeasurement(MeasurementRecord measurement);
    // The same for another module than the wizard's (one of a merged set).
    void RecordMeasurement(MeasurementRecord measurement, CAcqModule* module);

    // Writes a template group by group (DAC0, DAC1, I2C, configuration, CONTROL); a setting whose
    // mask is 0 is not written. Notices Abort after each batch group.
    StatusType LoadRegisters(const RegistersTemplate& registers);

    // The stimulus and its readings.
    static WORD MicroVoltsToKalderDAC(int uVolts);
    StatusType SetKalderDac0A(WORD dacVal);
    StatusType SetPaddleBoardVoltage(int uVolts, int curPercent, int targetPercent);
    StatusType GetPaddleBoardVoltage(int& inputVoltage, int divisor);
    StatusType GetMvFromDmm(int& mVolts, int divisor);
    StatusType GetUvFromDmm(int& uVolts);
    StatusType SetExactPBvoltage(int& milliVolts, int divisor);

    // Fixture set-ups of the MIC and PIC procedures.
    StatusType SetupForMICProcedure(int milliVolts, bool useModuleAnalogGnd);
    StatusType SetupForPICProcedure(int milliVolts, bool checkPIC);
    bool IsMicConnected(int section);

    // Routes one channel: connID 0 to 3 a MIC connector, 4 or more the PIC; chID 255 none.
    bool SelectChannel(int connID, int chID, ProbeType probeType, int negativeSide);

    // Sets every channel of `pModule` to the fixture's deskew threshold for the probe in use
    // plus mvDelta.
    StatusType SetModuleDeskewThresholds(CAcqModule* pModule, int mvDelta, int* mvSent = nullptr);
    // The section holding the deskew test fixture, or -1 after a failing line.
    int LocateTestFixture(CAcqModule* pFixtureModule, CAcqModule* pDataInputModule);

    // Channel activity (1: the channel toggled, or is high).
    static void GetActivities(CAcqModule* pModule, int activityArray[kSectionChannels], int section,
                              int levelArray[kSectionChannels] = nullptr);
    static void MapHexActivyToChannels(CAcqModule* pModule, const char* hexArray, int section,
                                       int chanArray[kSectionChannels]);
    // Logs every channel of the probe's tested range that shows no activity; true if any.
    bool StuckChannels(CAcqModule* pModule, int section);

    // Channel numberings.
    static int GetProbeRcvrChan(int probeChan);
    static int GetProbeRcvrNum(int probeSection, int probeChan);
    static int GetModuleChannelNum(int section, int channel);
    CString AnalogMuxChannelName(int section, int channel);

protected:
    CWizResultPage* ResultsPage() const { return m_pResultsPage; }
    CWizData& WizData() const;
    CAcqModule* Module() const;
    CKalder* Kalder() const;
    int SectionIdx() const;
    // Writes one register; false without a fixture or on a failed write.
    bool WriteFixtureRegister(WORD address, BYTE value, BYTE careMask);

    CStopwatch m_Stopwatch;
    CWizResultPage* m_pResultsPage;
    CString m_ProcName;

private:
    // One group of a template as a batch of at most 8 registers; false when the write failed.
    bool WriteBatch(const RegisterSetting* settings, WORD firstAddress, int count);
    void ClearStopwatches();
    void ReportTimes();
};
