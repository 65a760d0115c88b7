/*
 * Runs the procedure chosen on a results page and gives the concrete procedures their shared
 * tools. The base LaunchProcedure asks the factory for the matching object, runs its override and
 * puts the outcome on the page. Fixture, module, meter and scope are fetched through that page
 * each time they are needed, so a helper checks for null where a device may be absent. Stimulus
 * helpers build a register template, load it into the fixture and read the result back with the
 * meter. Throughout these helpers StatusRunning means "succeeded, carry on", and any other status
 * is meant to end the procedure.
 */
#include "procedures/CProcedure.h"

#include <cmath>

#include "app/core/CIniReader.h"
#include "app/core/GblAppSwError.h"
#include "app/core/GblHelpers.h"
#include "fixture/CKalder.h"
#include "gpib/CDmm.h"
#include "gpib/CScope.h"
#include "module/CAcqModule.h"
#include "platform/os/Clock.h"
#include "procedures/CProcDigitalGO.h"
#include "procedures/CProcInputResistance.h"
#include "procedures/CProcDeskew.h"
#include "procedures/CProcMergeDeskew.h"
#include "procedures/CProcProbe.h"
#include "procedures/CProcRestoreDefaults.h"
#include "procedures/CProcTimebase.h"
#include "resources/ResourceIds.h"
#include "wizard/CChannelActivity.h"
#include "wizard/CWizData.h"
#include "wizard/CWizResultPage.h"

// Shared by all procedures and zero until LoadDebugFlag runs; when set, the exact-voltage walk
// logs every code it tries with its reading.
unsigned CProcedure::m_DebugFlag = 0;

namespace {

// Both limits are microvolts at the DAC output; MicroVoltsToKalderDAC clamps requests beyond them
// instead of rejecting them.
constexpr int kMinDacMicrovolts = -5000000;
constexpr int kMaxDacMicrovolts = 5000000;
// Waited after each DAC 0A write, so a step of the exact-voltage walk costs at least this plus the
// reading time.
constexpr DWORD kDacSettleMs = 150;
constexpr DWORD kMicSetupSettleMs = 2000;
constexpr DWORD kReadingSettleMsPerDivisor = 20;
// The paddle-board voltages SetExactPBvoltage can reach, in mV.
constexpr int kMinExactMillivolts = -125;
// 250 mV times the divider of 20 is 5000 mV, exactly the DAC's upper limit, so a larger target
// could only be clamped.
constexpr int kMaxExactMillivolts = 250;
// The DAC0 output is 20 times the paddle-board voltage.
constexpr int kPaddleBoardDivider = 20;
// Sized for the largest register group, the eight config registers. WriteBatch stops collecting at
// this count, so a larger group would need a larger value here.
constexpr int kMaxBatch = 8;

constexpr BYTE kDmmMuxModuleInput = 0x03;
// Care mask for the mux register: only the low three bits are changed, the others keep their
// state.
constexpr BYTE kDmmMuxSelectMask = 0x07;
constexpr BYTE kControlReadBack = 0x10;
constexpr BYTE kControlLatchDac = 0x40;
constexpr BYTE kStatusPicAttached = 0x10;
// The PIC's negative-side select: bit 7 of the routing word's third byte.
constexpr DWORD kPicNegativeSide = 0x800000;
// Passed as a channel to SelectChannel to write a routing word with no channel in it.
constexpr int kNoChannel = 255;
// Connector numbers from here up are routed with the PIC configuration, lower ones with the MIC
// configuration.
constexpr int kFirstPicConnector = 4;

// The probe channel wired to each receiver position: 17 inputs of the section's first receiver,
// then 17 of its second.
constexpr int kReceiverChannels[2 * 17] = {
    2,  3,  6,  7,  10, 11, 14, 15, 29, 28, 25, 24, 21, 20, 17, 16, 32,
    18, 19, 22, 23, 26, 27, 30, 31, 13, 12, 9,  8,  5,  4,  1,  0,  33,
};
// Splits a position in the table above: the quotient picks the first or second receiver, the
// remainder is the input on it.
constexpr int kReceiverInputs = 17;

// The module channel numbers of each section's clock or qualifier channels 32 and 33.
constexpr int kModuleClockChannels[CProcedure::kMaxSections][2] = {
    {131, 133}, {129, 130}, {128, 132}, {135, 134}};

// Inverts the table by linear search. Channels 0 to 33 appear once each, so the first match is the
// only one; anything else gives -1, which callers must test before dividing.
int ReceiverPosition(int probeChan) {
    for (int p = 0; p < 2 * kReceiverInputs; ++p) {
        if (kReceiverChannels[p] == probeChan)
            return p;
    }
    return -1;
}

bool ProbeIsOneOf(ProbeType probe, std::initializer_list<ProbeType> types) {
    for (ProbeType type : types) {
        if (probe == type)
            return true;
    }
    return false;
}

// Milliseconds as "seconds.thousandths" arguments.
int Seconds(DWORD ms) {
    return static_cast<int>(ms / 1000);
}
// The remainder is a plain number: 1005 ms gives 1 and 5, so the format string must zero-pad this
// argument to three digits to show 1.005.
int Thousandths(DWORD ms) {
    return static_cast<int>(ms % 1000);
}

}  // namespace

// Splits a code over two consecutive registers, low byte first, with full masks so that both are
// written. Code 0x1234 gives 0x34 in lowHigh[0] and 0x12 in lowHigh[1]; the pointer must have room
// for both.
void RegistersTemplate::SetDac(RegisterSetting* lowHigh, WORD code) {
    lowHigh[0] = {static_cast<BYTE>(code & 0xFF), 0xFF};
    lowHigh[1] = {static_cast<BYTE>(code >> 8), 0xFF};
}

// The page is kept as a plain pointer and used at once without a null check, so it must exist and
// outlive the procedure.
CProcedure::CProcedure(CWizResultPage* pResultsPage) : m_pResultsPage(pResultsPage) {
    m_pResultsPage->ProcedureToString(m_ProcName);
}

CProcedure::~CProcedure() = default;

void CProcedure::LoadDebugFlag() {
    m_DebugFlag = CIniReader::DebugFlag();
}

CWizData& CProcedure::WizData() const {
    return *m_pResultsPage->WizDataPtr();
}

CAcqModule* CProcedure::Module() const {
    return m_pResultsPage->Module();
}

CKalder* CProcedure::Kalder() const {
    return m_pResultsPage->Kalder();
}

int CProcedure::SectionIdx() const {
    return m_pResultsPage->SectionIdx();
}

// Builds the concrete procedure for a type; the caller owns it. Null means the type has no
// implementation here, which LaunchProcedure turns into a "not available" message. A new procedure
// class must be added to this switch to be reachable.
std::unique_ptr<CProcedure> CProcedure::CreateProcedure(ProcType type, CWizResultPage* pResultsPage) {
    switch (type) {
    case InputResistance:
        return std::make_unique<CProcInputResistance>(pResultsPage);
    case DigitalGainAndOffset:
        return std::make_unique<CProcDigitalGO>(pResultsPage);
    case Deskew:
        return std::make_unique<CProcDeskew>(pResultsPage);
    case Timebase:
        return std::make_unique<CProcTimebase>(pResultsPage);
    case MergeDeskew:
        return std::make_unique<CProcMergeDeskew>(pResultsPage);
    case RestoreDefaults:
        return std::make_unique<CProcRestoreDefaults>(pResultsPage);
    case ProbeGainAndOffset:
        return std::make_unique<CProcProbe>(pResultsPage);
    default:
        // The other procedures are not part of this version.
        return nullptr;
    }
}

// Zeroes the total and the per-device times before a run, so that ReportTimes shows this run
// alone. Devices that are absent are skipped.
void CProcedure::ClearStopwatches() {
    m_Stopwatch.ClearStopwatch();
    if (CKalder* fixture = Kalder())
        fixture->m_Stopwatch.ClearStopwatch();
    if (CAcqModule* module = Module())
        module->Stopwatch().ClearStopwatch();
    if (CDmm* dmm = m_pResultsPage->Dmm())
        dmm->m_stopwatch.ClearStopwatch();
    if (CScope* scope = m_pResultsPage->Scope())
        scope->m_stopwatch.ClearStopwatch();
}

// Stops the total stopwatch and logs it beside the time counted by each device. An absent device
// is reported as 0.000 so that the message keeps its fixed number of arguments.
void CProcedure::ReportTimes() {
    m_Stopwatch.StopStopwatch();
    const DWORD total = m_Stopwatch.GetStopwatch();
    CKalder* fixture = Kalder();
    CAcqModule* module = Module();
    CDmm* dmm = m_pResultsPage->Dmm();
    CScope* scope = m_pResultsPage->Scope();
    const DWORD kalder = fixture ? fixture->m_Stopwatch.GetStopwatch() : 0;
    const DWORD mod = module ? module->Stopwatch().GetStopwatch() : 0;
    const DWORD meter = dmm ? dmm->m_stopwatch.GetStopwatch() : 0;
    const DWORD osc = scope ? scope->m_stopwatch.GetStopwatch() : 0;
    CString text;
    text.Format(GBL_LOAD_STRING(IDS_PROC_TIMES), Seconds(total), Thousandths(total), Seconds(kalder),
                Thousandths(kalder), Seconds(mod), Thousandths(mod), Seconds(meter), Thousandths(meter),
                Seconds(osc), Thousandths(osc));
    m_pResultsPage->AddScrollMessage(text);
}

// Dispatcher for the base object; the concrete classes override it with the real work. The factory
// never returns a plain CProcedure, so the inner call cannot come back here through the base
// version.
StatusType CProcedure::LaunchProcedure() {
    ClearStopwatches();
    m_Stopwatch.StartStopwatch();
    m_pResultsPage->ShowProgressDlg(m_ProcName, "");
    m_pResultsPage->Status(StatusRunning);

    const ProcType type = m_pResultsPage->Procedure();
    // Stays an error unless a procedure really runs, so an out-of-range type or a missing
    // implementation cannot look like a success.
    StatusType result = StatusError;
    // The range check comes first because the type is also used to select an entry from the list
    // of procedure names.
    if (type >= 0 && type < kNumProcTypes) {
        if (std::unique_ptr<CProcedure> procedure = CreateProcedure(type, m_pResultsPage)) {
            result = procedure->LaunchProcedure();
            // Done after the run whatever its result, so a failed procedure also leaves a file
            // name to save under.
            procedure->SetSuggestedSaveFileName();
        } else {
            CString text;
            text.Format(GBL_LOAD_STRING(IDS_PROC_NOT_AVAILABLE),
                        GblLoadStringsAndSelect(IDS_PROC_TYPE_NAMES, ',', type).GetString());
            ErrorMessage(text);
        }
    }

    // The final status replaces the running one set above, also when no procedure could be
    // created.
    m_pResultsPage->Status(result);
    if (WizData().User() == UserManufacturing)
        ReportTimes();
    return result;
}

// Proposes a name built from module type and serial number, as pv_TYPE_SERIAL.txt. A name already
// present is kept, so later procedures do not overwrite the first proposal or one set elsewhere.
void CProcedure::SetSuggestedSaveFileName() {
    CWizData& data = WizData();
    if (!data.SuggestedSaveFileName().IsEmpty())
        return;
    CAcqModule* module = Module();
    if (!module)
        return;
    CString type;
    CString serial;
    module->GetModuleType(type);
    module->GetSerialNumber(serial);
    CString name;
    name.Format("pv_%s_%s.txt", type.GetString(), serial.GetString());
    data.SuggestedSaveFileName(name);
}

void CProcedure::ErrorMessage(const char* msg) {
    CString text;
    text.Format(GBL_LOAD_STRING(IDS_PROC_ERROR_LINE), msg);
    m_pResultsPage->AddScrollMessage(text);
}

void CProcedure::PassFailMessage(const char* msg, bool passed) {
    CString text;
    text.Format(GBL_LOAD_STRING(IDS_PROC_PASS_FAIL_LINE), msg,
                GBL_LOAD_STRING(passed ? IDS_PROC_PASS_MARK : IDS_PROC_FAIL_MARK).GetString());
    m_pResultsPage->AddScrollMessage(text);
}

void CProcedure::RecordMeasurement(MeasurementRecord measurement) {
    RecordMeasurement(std::move(measurement), Module());
}

// Completes a measurement and hands it to the run record. The procedure and section fields are
// always overwritten from the page, so a caller need only fill in what it measured; slot, model
// and serial are filled in only under the condition below.
void CProcedure::RecordMeasurement(MeasurementRecord measurement, CAcqModule* module) {
    CWizData& data = WizData();
    // A procedure whose unit is not the module (the probe on the PIC) names it itself.
    if (module && measurement.serial.empty()) {
        const results::ModuleIdentity& identity = data.ModuleIdentityOf(*module);
        measurement.slot = identity.slot;
        measurement.model = identity.model;
        measurement.serial = identity.serial;
    }
    const ProcType procedure = m_pResultsPage->Procedure();
    measurement.procedure = procedure;
    measurement.procedureName = GblLoadStringsAndSelect(IDS_PROC_TYPE_NAMES, ',', procedure).GetString();
    measurement.section = SectionIdx();
    measurement.sectionName = m_pResultsPage->SummarySectionText().GetString();
    data.RunRecord().Add(std::move(measurement), data.Mode());
}

// Fixture templates.

bool CProcedure::WriteFixtureRegister(WORD address, BYTE value, BYTE careMask) {
    CKalder* fixture = Kalder();
    return fixture && fixture->WriteRegister(address, value, careMask);
}

// Packs the settings that have a non-zero mask into one wide write. Skipped entries leave gaps in
// the addresses, not shifts: with only entries 3 and 5 set, the write goes to firstAddress + 3 and
// firstAddress + 5. Nothing to write is a success, even without a fixture.
bool CProcedure::WriteBatch(const RegisterSetting* settings, WORD firstAddress, int count) {
    WORD addresses[kMaxBatch];
    BYTE values[kMaxBatch];
    BYTE masks[kMaxBatch];
    int n = 0;
    for (int i = 0; i < count && n < kMaxBatch; ++i) {
        if (settings[i].mask == 0)
            continue;
        addresses[n] = static_cast<WORD>(firstAddress + i);
        values[n] = settings[i].value;
        masks[n] = settings[i].mask;
        ++n;
    }
    if (n == 0)
        return true;
    CKalder* fixture = Kalder();
    return fixture && fixture->WriteWideRegister(n, addresses, values, masks);
}

StatusType CProcedure::LoadRegisters(const RegistersTemplate& registers) {
    struct Group {
        const RegisterSetting* settings;
        WORD firstAddress;
        int count;
        UINT failure;
        const char* failureSymbol;
    };
    // A setting whose mask is 0 is not written, in the I2C group too: writing the IIC control
    // register with no bits to change would still send its status back as a command.
    const Group groups[] = {
        {registers.dac0, CKalder::kRegDac0, 4, IDS_PROC_DAC0_LOAD_FAILED, "IDS_PROC_DAC0_LOAD_FAILED"},
        {registers.dac1, CKalder::kRegDac1, 4, IDS_PROC_DAC1_LOAD_FAILED, "IDS_PROC_DAC1_LOAD_FAILED"},
        {registers.i2c, CKalder::kRegIicData, 2, IDS_PROC_I2C_LOAD_FAILED, "IDS_PROC_I2C_LOAD_FAILED"},
        {registers.config, CKalder::kRegPbConfig, 8, IDS_PROC_CONFIG_LOAD_FAILED,
         "IDS_PROC_CONFIG_LOAD_FAILED"},
    };
    // Groups are loaded in table order, and the first failure or abort ends the load. What was
    // written before stays in the fixture, since nothing is rolled back.
    for (const Group& group : groups) {
        bool any = false;
        for (int i = 0; i < group.count; ++i)
            any = any || group.settings[i].mask != 0;
        if (!any)
            continue;
        if (!WriteBatch(group.settings, group.firstAddress, group.count)) {
            ErrorMessage(GblLoadString(group.failure, group.failureSymbol, __FILE__, __LINE__));
            return StatusError;
        }
        // Asked after each group written, so an abort also keeps the control register below from
        // being written.
        if (m_pResultsPage->AbortedProgressDlg())
            return StatusAborted;
    }
    // The control register comes last because it carries the DAC latch bit, which must act on
    // codes that are already loaded.
    if (registers.control.mask != 0 &&
        !WriteFixtureRegister(CKalder::kRegControl, registers.control.value, registers.control.mask)) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROC_CONTROL_LOAD_FAILED));
        return StatusError;
    }
    return StatusRunning;
}

// The stimulus and its readings.

WORD CProcedure::MicroVoltsToKalderDAC(int uVolts) {
    // The clamps come before the conversion, so the subtraction below yields a positive number and
    // the cast to WORD cannot see a negative one.
    if (uVolts <= kMinDacMicrovolts)
        return 0;
    if (uVolts >= kMaxDacMicrovolts)
        return kMaxDacCode;
    // Codes count steps upwards from the negative limit, and adding 0.5 before the floor rounds to
    // the nearest: 2.4 steps above the limit gives code 2, 2.6 steps gives code 3.
    const double code = std::floor((double(uVolts) - kMinDacMicrovolts) / double(kDacStepMicrovolts) + 0.5);
    // Rounding just below the upper limit may land one past the last code, hence the second cap.
    return code > kMaxDacCode ? kMaxDacCode : static_cast<WORD>(code);
}

StatusType CProcedure::SetKalderDac0A(WORD dacVal) {
    // Value-initialised, so all masks start at zero and only the registers set below are touched.
    RegistersTemplate registers{};
    registers.dac0[0] = {static_cast<BYTE>(dacVal & 0xFF), 0xFF};
    registers.dac0[1] = {static_cast<BYTE>(dacVal >> 8), 0xFF};
    registers.control = {kControlLatchDac, kControlLatchDac};
    const StatusType status = LoadRegisters(registers);
    // The wait is taken whether or not the load succeeded; the status returned is that of the
    // load.
    plat::Sleep(kDacSettleMs);
    return status;
}

// Sets the voltage at the DAC output in microvolts, without applying the paddle-board divider; a
// caller that wants a board voltage must scale it first. The two percentages only move the
// progress bar before and after the settling time.
StatusType CProcedure::SetPaddleBoardVoltage(int uVolts, int curPercent, int targetPercent) {
    m_pResultsPage->SetProgressDlgPercent(curPercent);
    const StatusType status = SetKalderDac0A(MicroVoltsToKalderDAC(uVolts));
    m_pResultsPage->SetProgressDlgPercent(targetPercent);
    return status;
}

// Connects the meter to the module input through the mux and the read-back bit, waits, then reads.
// The result is in millivolts scaled up by the divisor, as SetExactPBvoltage relies on when it
// divides by it again.
StatusType CProcedure::GetPaddleBoardVoltage(int& inputVoltage, int divisor) {
    if (!WriteFixtureRegister(CKalder::kRegDmmMux, kDmmMuxModuleInput, kDmmMuxSelectMask) ||
        !WriteFixtureRegister(CKalder::kRegControl, kControlReadBack, kControlReadBack)) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROC_DMM_CONNECT_FAILED));
        return StatusError;
    }
    // The wait grows with the divisor: 10 gives 200 ms. Zero or a negative divisor waits as for 1.
    plat::Sleep(static_cast<DWORD>(divisor > 0 ? divisor : 1) * kReadingSettleMsPerDivisor);
    return GetMvFromDmm(inputVoltage, divisor);
}

// A missing meter and a failed reading are both logged and returned as StatusError, so callers
// need not report them again.
StatusType CProcedure::GetMvFromDmm(int& mVolts, int divisor) {
    CDmm* dmm = m_pResultsPage->Dmm();
    if (!dmm) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROC_NULL_DMM));
        return StatusError;
    }
    if (!dmm->GetDCmV(10000, 1, mVolts, divisor)) {
        ErrorMessage(dmm->GetErrorMessage());
        return StatusError;
    }
    return StatusRunning;
}

StatusType CProcedure::GetUvFromDmm(int& uVolts) {
    CDmm* dmm = m_pResultsPage->Dmm();
    if (!dmm) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROC_NULL_DMM));
        return StatusError;
    }
    if (!dmm->GetDCuV(uVolts)) {
        ErrorMessage(dmm->GetErrorMessage());
        return StatusError;
    }
    return StatusRunning;
}

// A walk of one DAC code per reading towards the wanted voltage, keeping the best code. The walk
// stays inside the DAC's codes and is bounded; Abort ends it.
StatusType CProcedure::SetExactPBvoltage(int& milliVolts, int divisor) {
    // On entry milliVolts is the wanted board voltage; on return it is the final reading, still
    // scaled by the divisor. Asking for 100 with a divisor of 10 gives back about 1000. A caller
    // that repeats the call must set it again.
    if (milliVolts < kMinExactMillivolts || milliVolts > kMaxExactMillivolts) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROC_VOLTAGE_OUT_OF_RANGE));
        return StatusError;
    }
    if (divisor <= 0)
        divisor = 1;
    // The target is in microvolts, and the DAC is asked for 20 times as much: 100 mV becomes
    // 100000 here and 2000000 at the DAC. The range check above keeps the product within an int.
    const int target = milliVolts * 1000;
    const int start = MicroVoltsToKalderDAC(target * kPaddleBoardDivider);
    int code = start;
    int bestCode = start;
    // In microvolts, so a first reading 65.535 mV or more off ends the walk at once with the
    // starting code.
    int bestError = 65535;
    int previousCode = start;
    for (int step = 0; step < kMaxExactVoltageSteps; ++step) {
        StatusType status = SetKalderDac0A(static_cast<WORD>(code));
        if (status != StatusRunning)
            return status;
        int reading = 0;
        status = GetPaddleBoardVoltage(reading, divisor);
        if (status != StatusRunning)
            return status;
        // Undoes the divisor and converts to microvolts: a reading of 1002 with divisor 10 is
        // 100200. The product is formed in long long because reading times 1000 could overflow an
        // int.
        const int measured = static_cast<int>(static_cast<long long>(reading) * 1000 / divisor);
        if (m_DebugFlag) {
            CString text;
            text.Format(GBL_LOAD_STRING(IDS_PROC_DAC_MEASURES), code, measured);
            m_pResultsPage->AddScrollMessage(text);
        }
        // Remembers the code before the current one, so that a reversal of direction is recognised
        // below.
        const int twoStepsAgo = previousCode;
        previousCode = code;
        int next = 0;
        int error = 0;
        if (measured > target) {
            error = measured - target;
            next = code - 1;
        } else {
            error = target - measured;
            next = code + 1;
        }
        // No improvement means the best code has been passed. If code 1000 is 40 low and code 1001
        // is 50 high, the walk stops here with 1000 as best and the DAC still on 1001.
        if (error >= bestError)
            break;
        bestError = error;
        bestCode = code;
        // Going back to the code just left would oscillate. If code 1000 is 40 low and code 1001
        // is 10 high, 1001 becomes best and the next step would be 1000 again, so the walk ends.
        if (measured == target || next == twoStepsAgo || next < 0 || next > kMaxDacCode)
            break;
        if (m_pResultsPage->AbortedProgressDlg())
            return StatusAborted;
        code = next;
    }
    // The DAC holds the last code measured; a tie with the best error must not leave it there.
    if (code != bestCode)
        SetKalderDac0A(static_cast<WORD>(bestCode));
    // Measured afresh, because the DAC may just have been moved back to the best code.
    const StatusType status = GetPaddleBoardVoltage(milliVolts, divisor);
    CString text;
    text.Format(GBL_LOAD_STRING(IDS_PROC_USING_DAC), bestCode,
                static_cast<int>(static_cast<long long>(milliVolts) * 1000 / divisor));
    m_pResultsPage->AddScrollMessage(text);
    return status;
}

// Fixture set-ups.

StatusType CProcedure::SetupForMICProcedure(int milliVolts, bool useModuleAnalogGnd) {
    // The routing bytes are cleared first, so SelectChannel must be called after this set-up, not
    // before. The write stands left of the && so that all three bytes are attempted even when one
    // fails.
    bool cleared = true;
    for (WORD address = CKalder::kRegPbConfig; address < CKalder::kRegPbConfig + 3; ++address)
        cleared = WriteFixtureRegister(address, 0, 0xFF) && cleared;
    if (!cleared) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROC_PBCONFIG_LOAD_FAILED));
        return StatusError;
    }
    RegistersTemplate registers{};
    // Here milliVolts is the DAC output itself, not the board voltage, so the factor of 20 is not
    // applied.
    RegistersTemplate::SetDac(&registers.dac0[0], MicroVoltsToKalderDAC(milliVolts * 1000));
    // The two values differ only in bit 3, which carries the choice of the module's analog ground.
    // Both contain the latch and read-back bits.
    registers.control = {static_cast<BYTE>(useModuleAnalogGnd ? 0xD8 : 0xD0), 0xFF};
    registers.config[3] = {0x9B, 0xFF};
    // With mask 0x80 only the top bit changes in these registers; entries 0 to 2 keep a zero mask,
    // so the routing bytes just cleared are not written again.
    registers.config[4] = {0x80, 0x80};
    registers.config[5] = {0x00, 0x80};
    registers.config[6] = {0x80, 0x80};
    registers.config[7] = {0x80, 0x80};
    const StatusType status = LoadRegisters(registers);
    plat::Sleep(kMicSetupSettleMs);
    return status;
}

StatusType CProcedure::SetupForPICProcedure(int milliVolts, bool checkPIC) {
    // The presence check is optional and reads the status register before anything is changed, so
    // a missing PIC leaves the fixture as it was.
    if (checkPIC) {
        BYTE value = 0;
        CKalder* fixture = Kalder();
        if (!fixture || !fixture->ReadRegister(CKalder::kRegStatus, value)) {
            ErrorMessage(GBL_LOAD_STRING(IDS_PROC_PIC_CHECK_FAILED));
            return StatusError;
        }
        if (!(value & kStatusPicAttached)) {
            ErrorMessage(GBL_LOAD_STRING(IDS_PROC_PIC_MISSING));
            return StatusError;
        }
        if (m_pResultsPage->AbortedProgressDlg())
            return StatusAborted;
    }
    RegistersTemplate registers{};
    // Uses the second register pair of the group, where the MIC set-up uses the first; the first
    // pair keeps its code.
    RegistersTemplate::SetDac(&registers.dac0[2], MicroVoltsToKalderDAC(milliVolts * 1000));
    registers.control = {0x50, 0xFF};
    registers.config[3] = {0x9B, 0xFF};
    registers.config[4] = {0x80, 0xFF};
    registers.config[5] = {0x00, 0xFF};
    registers.config[6] = {0x80, 0xFF};
    registers.config[7] = {0x80, 0xFF};
    return LoadRegisters(registers);
}

bool CProcedure::IsMicConnected(int section) {
    CAcqModule* module = Module();
    if (module && module->IsProbeOrFixtureConnected(section))
        return true;
    CString text;
    text.Format(GBL_LOAD_STRING(IDS_PROC_MIC_MISSING), m_ProcName.GetString(), section);
    PassFailMessage(text, false);
    return false;
}

bool CProcedure::SelectChannel(int connID, int chID, ProbeType probeType, int negativeSide) {
    DWORD word = 0;
    // Without a channel the word stays zero, so the write below clears the earlier routing.
    if (chID != kNoChannel)
        word = connID >= kFirstPicConnector ? CKalder::GetPicConfig(chID, probeType)
                                            : CKalder::GetMicConfig(connID, chID);
    // The bit is toggled, not set, so the result depends on what the PIC configuration holds:
    // 0x012345 becomes 0x812345, written as 0x45, 0x23, 0x81. It also applies when no channel is
    // selected.
    if (negativeSide == 1 && connID >= kFirstPicConnector)
        word ^= kPicNegativeSide;
    const WORD addresses[3] = {CKalder::kRegPbConfig, CKalder::kRegPbConfig + 1, CKalder::kRegPbConfig + 2};
    const BYTE values[3] = {static_cast<BYTE>(word & 0xFF), static_cast<BYTE>((word >> 8) & 0xFF),
                            static_cast<BYTE>((word >> 16) & 0xFF)};
    const BYTE masks[3] = {0xFF, 0xFF, 0xFF};
    CKalder* fixture = Kalder();
    if (!fixture || !fixture->WriteWideRegister(3, addresses, values, masks)) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROC_PBCONFIG_LOAD_FAILED));
        return false;
    }
    return true;
}

// Deskew thresholds and fixtures.

StatusType CProcedure::SetModuleDeskewThresholds(CAcqModule* pModule, int mvDelta, int* mvSent) {
    // The base threshold is stored in the fixture per probe family. A probe type in none of the
    // lists leaves read false and ends in the same error as a failed read.
    CKalder* fixture = Kalder();
    const ProbeType probe = WizData().ProbeFlavor();
    int value = 0;
    bool read = false;
    if (fixture) {
        if (ProbeIsOneOf(probe, {QX_21, QX_12, QX_13})) {
            read = fixture->GetGpDeskewThreshold(value) != 0;
        } else if (ProbeIsOneOf(probe, {QX_31, QX_32, QX_41, QX_41DBL, QX_42, QX_42DBL, QX_43, QX_14})) {
            read = fixture->GetHdDeskewThreshold(value) != 0;
        } else if (probe == QX_33) {
            read = fixture->GetDpDeskewShThreshold(value) != 0;
        } else if (ProbeIsOneOf(probe, {QX_51, QX_52})) {
            read = fixture->GetDpDeskewShThreshold(value) != 0;
            // This family uses the same stored value as QX_33 with the sign reversed. The delta is
            // added afterwards and keeps its sign: 300 stored with a delta of 50 gives -250.
            value = -value;
        }
    }
    if (!read || !pModule) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROC_THRESHOLD_NVRAM_FAILED));
        return StatusError;
    }
    const int threshold = value + mvDelta;
    pModule->SetThresholds(threshold);
    if (mvSent)
        *mvSent = threshold;
    return StatusRunning;
}

// Returns the section holding the deskew fixture that suits the probe, or -1 after logging a
// failure. The index belongs to pFixtureModule when one is given, otherwise to the page's own
// module.
int CProcedure::LocateTestFixture(CAcqModule* pFixtureModule, CAcqModule* pDataInputModule) {
    CAcqModule* module = Module();
    const int section = SectionIdx();
    const ProbeType probe = WizData().ProbeFlavor();
    CString companion;
    if (module && probe == MFG_DESKEW_FIXT) {
        int found = -1;
        if (pFixtureModule) {
            for (int s = module->NumProbes() - 1; s >= 0 && found < 0; --s) {
                if (pFixtureModule->IsTestFixture(s, companion))
                    found = s;
            }
        } else if (module->IsTestFixture(section, companion)) {
            found = section;
        }
        if (found < 0) {
            PassFailMessage(GBL_LOAD_STRING(IDS_PROC_NO_DESKEW_FIXTURE), false);
            return -1;
        }
        // A fixture that names a companion probe is the customer kind, which is refused when the
        // manufacturing fixture is wanted.
        if (!companion.IsEmpty()) {
            CString text;
            text.Format(GBL_LOAD_STRING(IDS_PROC_CUST_FIXTURE_INSTEAD), companion.GetString());
            PassFailMessage(text, false);
            return -1;
        }
        return found;
    }
    // The customer fixture depends on the probe, so a probe header is read first: from the highest
    // section of the data module that has one, or from the current section.
    if (module && probe == CUST_DESKEW_FIXT) {
        AcqProbeHeader header;
        bool present = false;
        if (pDataInputModule) {
            for (int s = pDataInputModule->NumProbes() - 1; s >= 0 && !present; --s)
                present = pDataInputModule->GetProbeHeader(s, header) == AcqPhdrOk;
        } else {
            present = module->GetProbeHeader(section, header) == AcqPhdrOk;
        }
        if (!present) {
            PassFailMessage(GBL_LOAD_STRING(IDS_PROC_NO_PROBE), false);
            return -1;
        }
        const int type = CWizData::ProbeNameToFlavor(header.probeModel);
        CAcqModule* fixtures = pFixtureModule ? pFixtureModule : module;
        // Each search resumes one past the last hit, so fixtures for other probes are passed over
        // until one names a matching companion or none is left.
        for (int s = fixtures->NextTestFixture(0, companion); s >= 0;
             s = fixtures->NextTestFixture(s + 1, companion)) {
            if (CWizData::ProbeTypeMatchesProbeCompanion(type, companion))
                return s;
        }
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_PROC_NO_MATCHING_CUST_FIXTURE), header.probeModel.GetString());
        PassFailMessage(text, false);
        return -1;
    }
    // Only the two deskew fixtures are looked for.
    PassFailMessage(GBL_LOAD_STRING(IDS_PROC_NO_PROBE), false);
    return -1;
}

// Channel activity.

void CProcedure::GetActivities(CAcqModule* pModule, int activityArray[kSectionChannels], int section,
                               int levelArray[kSectionChannels]) {
    CChannelActivity::GetActivities(pModule, activityArray, section, levelArray);
}

void CProcedure::MapHexActivyToChannels(CAcqModule* pModule, const char* hexArray, int section,
                                        int chanArray[kSectionChannels]) {
    CChannelActivity::MapHexActivyToChannels(pModule, hexArray, section, chanArray);
}

// Logs a failure for each channel without activity and returns true if there was one. All channels
// in range are checked before returning, so the log shows the full list. pModule must not be null.
bool CProcedure::StuckChannels(CAcqModule* pModule, int section) {
    int activity[kSectionChannels] = {};
    int levels[kSectionChannels] = {};
    GetActivities(pModule, activity, section, levels);

    // With the customer deskew fixture the page's type names the fixture, so the real probe type
    // is taken from the header of the probe on this section.
    ProbeType probe = WizData().ProbeFlavor();
    CString headerName;
    if (probe == CUST_DESKEW_FIXT) {
        AcqProbeHeader header;
        if (pModule->GetProbeHeader(section, header) != AcqPhdrOk) {
            CString text;
            text.Format(GBL_LOAD_STRING(IDS_PROC_NO_PROBE_ON_SECTION),
                        pModule->ProbeName(section).GetString());
            PassFailMessage(text, false);
            return false;
        }
        headerName = header.probeModel;
        probe = static_cast<ProbeType>(CWizData::ProbeNameToFlavor(header.probeModel));
    }

    // Both ends are inclusive. Probe types not listed below are checked on all the section's
    // channels; the others on a narrower range.
    int first = 0;
    int last = kSectionChannels - 1;
    if (ProbeIsOneOf(probe, {QX_42, QX_42DBL, QX_52, AUX2X})) {
        first = 16;
        last = 32;
    } else if (probe == QX_32) {
        first = 24;
        // The header name is filled in only for the customer fixture, so a QX_32 chosen directly
        // ends at channel 31.
        last = headerName.Left(8) == "QX-32+CQ" ? 32 : 31;
    } else if (probe == QX_43) {
        first = 24;
        last = section <= 1 ? 32 : 31;
    }

    bool stuck = false;
    for (int channel = first; channel <= last; ++channel) {
        if (activity[channel])
            continue;
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_PROC_CHANNEL_STUCK), m_ProcName.GetString(),
                    pModule->GetUIChannelName(section, channel).GetString(),
                    GblLoadStringsAndSelect(IDS_PROC_LEVEL_NAMES, ',', levels[channel] ? 1 : 0).GetString());
        PassFailMessage(text, false);
        stuck = true;
    }
    return stuck;
}

// Channel numberings.

int CProcedure::GetProbeRcvrChan(int probeChan) {
    // Gives the input on the receiver, 0 to 16: channel 13 is at position 25, which is input 8.
    // Channel 29 at position 8 also gives 8, so the receiver number is needed to tell them apart.
    const int position = ReceiverPosition(probeChan);
    return position < 0 ? -1 : position % kReceiverInputs;
}

// Each section has two receivers, numbered consecutively: section 2, channel 13 at position 25
// gives 2 * 2 + 1 = 5. An unknown section or channel gives -1.
int CProcedure::GetProbeRcvrNum(int probeSection, int probeChan) {
    const int position = ReceiverPosition(probeChan);
    if (probeSection < 0 || probeSection >= kMaxSections || position < 0)
        return -1;
    return probeSection * 2 + position / kReceiverInputs;
}

// Data channels run on from section to section, 32 each, so section 2, channel 5 is 69. Channels
// 32 and 33 come from a table because their numbers follow no such rule: section 1, channel 33 is
// 130.
int CProcedure::GetModuleChannelNum(int section, int channel) {
    if (section < 0 || section >= kMaxSections || channel < 0 || channel >= kSectionChannels)
        return -1;
    if (channel < 32)
        return section * 32 + channel;
    return kModuleClockChannels[section][channel - 32];
}

// Tarn modules name the channel themselves; others, or no module at all, get the decimal module
// channel number. An invalid section or channel then yields the text "-1".
CString CProcedure::AnalogMuxChannelName(int section, int channel) {
    CAcqModule* module = Module();
    if (module && module->GetInstrumentType() == InstTarn)
        return module->GetHWChannelName(section, channel);
    CString text;
    text.Format("%d", GetModuleChannelNum(section, channel));
    return text;
}
