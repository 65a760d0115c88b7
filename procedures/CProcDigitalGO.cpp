/*
 * Calibrates or checks the threshold comparators of a module's channels, and holds the entry
 * point, fixture set-up and multimeter scaling that the Tarn routes also use. LaunchProcedure
 * resets the module and picks one route by mode and instrument type. Each route walks the
 * connected sections, routes a channel, sets a level, reads it back and reports to the results
 * page and the measurement records. Between helpers StatusRunning means carry on; a StatusFail is
 * remembered so that the remaining channels still run, while other statuses end the route at once.
 */
#include "procedures/CProcDigitalGO.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "app/core/GblAppSwError.h"
#include "app/core/GblHelpers.h"
#include "module/CAcqModule.h"
#include "platform/os/Clock.h"
#include "resources/ResourceIds.h"
#include "wizard/CWizData.h"
#include "wizard/CWizResultPage.h"

namespace {

// The fixture's CONTROL for the verification and for the Tarn calibration.
constexpr BYTE kControlVerify = 0x90;
constexpr BYTE kControlTarn = 0x98;
// The precision-resistor check: every threshold out of the way, the paddle board at 0 mV read to
// 0.01 mV, and at most 200 µV off.
constexpr const char* kThresholdsOutOfTheWay = "SYST:CONF:THR \"ALL\", 4.5";
// The arguments are section, channel, measured input in µV and step type.
constexpr const char* kChannelStepCommand = "CAL:EXT:CHAN:THRESHOLD? %d, %d, %d, %d";
constexpr int kResistorDivisor = 100;
// Counted in the divisor's units of 10 µV, so 20 stands for 200 µV.
constexpr int kResistorLimit = 20;
// The channels' inputs are read to 0.1 mV.
constexpr int kInputDivisor = 10;
// The levels a verification can test, mV.
constexpr int kMinVerifyLevel = -2000;
constexpr int kMaxVerifyLevel = 5000;
// These two are in µV, unlike the mV limits above: the band search sets no DAC point beyond ±5 V.
constexpr int kBandDacLowest = -5000000;
constexpr int kBandDacHighest = 5000000;

// "Gain" when the type without bit 2 is 1 or 3, else "Offset"; the input is measured on types
// 1, 5 and 3.
bool IsGainStep(int calType) {
    // Clearing bit 2 folds 5 onto 1 and 7 onto 3, so types 1, 3, 5 and 7 are gain steps, while 4,
    // 6 and 8 (which become 0, 2 and 8) are offset steps.
    const int kind = calType & ~4;
    return kind == 1 || kind == 3;
}
// Type 7 is a gain step but is not measured: it folds to 3, so type 3 has to be compared without
// the folding.
bool IsMeasuredStep(int calType) {
    return (calType & ~4) == 1 || calType == 3;
}

}  // namespace

// The order matters: the index is the step number in the reports, type 1 comes first because it
// brings the resistor check with it, and the last entry is the one whose result is recorded as
// as-left.
const CProcDigitalGO::dgoParamStruct CProcDigitalGO::kAdjustStepTable[kAdjustSteps] = {
    {0, 1}, {4000, 5}, {4000, 3}, {0, 7}, {0, 6}, {0, 4}, {0, 8},
};

// The tolerance is 1 % of the measured level plus 35 mV, while the window is centred on the
// nominal DAC level. For 4000 mV on both, the tolerance is 40000 + 35000 = 75000 µV, and with the
// margin the search runs from 3895708 to 4104292 µV.
CProcDigitalGO::BandWindow CProcDigitalGO::FuzzBandWindow(int levelMv, int testDacMv) {
    BandWindow window;
    window.tolerance = std::abs(levelMv * 1000) / 100 + 35000;
    window.first = testDacMv * 1000 - window.tolerance - kBandMargin;
    window.last = testDacMv * 1000 + window.tolerance + kBandMargin;
    return window;
}

// The one place where a missing module is caught; the routes it starts use Module() without
// testing it again, so they must be entered from here. The reset comes before the choice of route,
// so each of them starts from a freshly reset module.
StatusType CProcDigitalGO::LaunchProcedure() {
    CAcqModule* module = Module();
    if (!module)
        return StatusError;
    m_pResultsPage->SetProgressDlgMessage(m_ProcName);
    m_pResultsPage->SetProgressDlgPercent(0);
    module->ResetModule();
    const CWizData& data = WizData();
    switch (data.Mode()) {
    case ModeAdjustment:
        if (module->GetInstrumentType() != InstTarn)
            return AdjustDigitalGainAndOffset();
        return data.FastDGOAdjust() ? AdjustTarnDigitalGainAndOffsetViaModule()
                                    : AdjustTarnDigitalGainAndOffset();
    case ModeVerification:
        return VerifyDigitalGainAndOffset();
    default:
        // Certification has nothing to do here.
        return StatusError;
    }
}

// Only the CONTROL byte differs between the two set-ups. The settling wait is taken whatever the
// load returned, and the load's status is passed on for the caller to test before it drives any
// level.
StatusType CProcDigitalGO::InitFixture(BYTE control) {
    RegistersTemplate registers{};
    registers.control = {control, 0xFF};
    registers.config[0] = {0x00, 0xFF};
    registers.config[1] = {0x00, 0xFF};
    registers.config[2] = {0x00, 0xFF};
    registers.config[3] = {0x9B, 0xFF};
    registers.config[4] = {0x80, 0x80};
    registers.config[5] = {0x00, 0x80};
    registers.config[6] = {0x80, 0x80};
    registers.config[7] = {0x80, 0x80};
    const StatusType status = LoadRegisters(registers);
    plat::Sleep(kKalderSettleMs);
    return status;
}

StatusType CProcDigitalGO::InitKalder() {
    return InitFixture(kControlVerify);
}

StatusType CProcDigitalGO::InitTarnKalder() {
    return InitFixture(kControlTarn);
}

// Brings a paddle-board reading back to the threshold scale: 75000 µV at the multimeter becomes
// 1500000 µV. The output is written even when the read failed, so callers must test the status
// before using it.
StatusType CProcDigitalGO::ReadTimes20(int& microvolts) {
    int reading = 0;
    const StatusType status = GetUvFromDmm(reading);
    microvolts = reading * 20;
    return status;
}

// --- the older generations' seven steps --------------------------------------------------------

StatusType CProcDigitalGO::AdjustDigitalGainAndOffset() {
    const int sections = Module()->NumProbes();
    // Progress counts steps, not channels. With two sections the total is 14, and the fourth step
    // (done = 3) moves the bar from 21 to 28 %.
    const int total = kAdjustSteps * sections;
    int done = 0;
    bool failed = false;
    for (int mic = 0; mic < sections; ++mic) {
        // A section without its MIC cable fails the procedure but does not stop it; its seven
        // steps are counted as done so that the bar stays in line.
        if (!IsMicConnected(mic)) {
            failed = true;
            done += kAdjustSteps;
            continue;
        }
        for (int step = 0; step < kAdjustSteps; ++step) {
            const dgoParamStruct& entry = kAdjustStepTable[step];
            const StatusType status = DigitalCalProcedure(entry.milliVolts, entry.calType, step, mic,
                                                          done * 100 / total, (done + 1) * 100 / total);
            ++done;
            // A failed step does not keep the later steps from running. An error or an abort is
            // neither Fail nor Pass and ends the adjustment here.
            if (status == StatusFail)
                failed = true;
            else if (status != StatusPass)
                return status;
        }
    }
    return failed ? StatusFail : StatusPass;
}

StatusType CProcDigitalGO::CheckPrecisionResistor(int micNum) {
    CAcqModule* module = Module();
    if (!SelectChannel(micNum, kResistorChannel, WizData().ProbeFlavor(), 0))
        return StatusError;
    // Sent after the channel is selected and before the voltage is trimmed, so that no comparator
    // threshold lies near the 0 mV being measured.
    module->SendCommand(kThresholdsOutOfTheWay);
    int reading = 0;
    const StatusType status = SetExactPBvoltage(reading, kResistorDivisor);
    if (status != StatusRunning)
        return status;
    CString text;
    // The reading is in units of 0.01 mV, so times 10 gives µV: 15 is shown as 150 µV and passes,
    // 21 is 210 µV and does not.
    text.Format(GBL_LOAD_STRING(IDS_DGO_RESISTOR_VOLTAGE), micNum, reading * 10);
    m_pResultsPage->AddScrollMessage(text);
    const bool passed = reading >= -kResistorLimit && reading <= kResistorLimit;
    MeasurementRecord measurement;
    measurement.quantity = "MIC" + std::to_string(micNum) + " 75-ohm resistor at 0 mV";
    measurement.unit = "uV";
    measurement.value = reading * 10.0;
    measurement.lower = -kResistorLimit * 10.0;
    measurement.upper = kResistorLimit * 10.0;
    measurement.verdict = passed ? MeasurementVerdict::Pass : MeasurementVerdict::Fail;
    measurement.phase = MeasurementPhase::AsFound;
    RecordMeasurement(std::move(measurement));
    // StatusError, not StatusFail: the caller goes on after a Fail, and this result has to end the
    // whole adjustment before any step command is sent for the section. The measurement has been
    // recorded by then.
    if (!passed) {
        m_pResultsPage->AddScrollMessage(GBL_LOAD_STRING(IDS_DGO_TARGET_OUT_OF_RANGE));
        return StatusError;
    }
    return StatusRunning;
}

// Runs one step of the table on all channels of one section. Returns StatusPass or StatusFail once
// every channel has been tried, and any other status as soon as a helper reports it or the user
// aborts.
StatusType CProcDigitalGO::DigitalCalProcedure(int milliVolts, int calType, int calStep, int micNum,
                                               int begPercent, int endPercent) {
    CWizResultPage& page = *m_pResultsPage;
    CAcqModule* module = Module();
    page.SetProgressDlgPercent(begPercent);
    StatusType status = SetupForMICProcedure(milliVolts, false);
    if (status != StatusRunning)
        return status;
    // Type 1 occurs once in the table, as the first step, so the check runs once for each
    // connected section.
    if (calType == 1) {
        status = CheckPrecisionResistor(micNum);
        if (status != StatusRunning)
            return status;
    }
    const bool measured = IsMeasuredStep(calType);
    const CString kind = GblLoadStringsAndSelect(IDS_DGO_STEP_KINDS, ',', IsGainStep(calType) ? 0 : 1);
    bool failed = false;
    for (int c = 0; c < kSectionChannels; ++c) {
        const CString name = module->GetUIChannelName(micNum, c);
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_DGO_PROGRESS_CHANNEL), m_ProcName.GetString(), micNum,
                    name.GetString());
        page.SetProgressDlgMessage(text);
        // Stays 0 on the steps that are not measured, and 0 is then what the module is sent.
        int input = 0;
        if (measured) {
            if (!SelectChannel(micNum, c, WizData().ProbeFlavor(), 0))
                return StatusError;
            if (page.AbortedProgressDlg())
                return StatusAborted;
            // The newly routed channel needs this wait before its voltage is read; the abort test
            // comes first so that a cancelled run does not sit through it.
            plat::Sleep(kChannelSettleMs);
            status = GetPaddleBoardVoltage(input, kInputDivisor);
            if (status != StatusRunning)
                return status;
        }
        CString command;
        // Tenths of a millivolt times 100 give µV. At the 4000 mV level the paddle board carries
        // about 200 mV, which is read as 2000 and sent as 200000.
        command.Format(kChannelStepCommand, micNum, c, input * 100, calType);
        module->SendCommand(command);
        char reply[CAcqModule::kResponseBufSize] = {};
        module->GetResponse(reply);
        const int code = static_cast<int>(module->NumberStringToLong(reply));
        // Only bit 15 decides the verdict. A reply of 0x8003 fails and 0x0003 passes; the whole
        // code is shown and recorded either way.
        const bool passed = (code & kStepFailedBit) == 0;
        failed = failed || !passed;
        text.Format(GBL_LOAD_STRING(IDS_DGO_STEP_LINE), c, name.GetString(), input / 10.0, calStep,
                    kind.GetString(), code);
        PassFailMessage(text, passed);

        MeasurementRecord measurement;
        measurement.channel = module->GetHWChannelName(micNum, c).GetString();
        measurement.quantity = "threshold calibration step " + std::to_string(calStep);
        measurement.unit = "mV";
        // Without a measured input the value is left unset, so that the 0 sent to the module is
        // not recorded as a reading.
        if (measured)
            measurement.value = input / 10.0;
        measurement.verdict = passed ? MeasurementVerdict::Pass : MeasurementVerdict::Fail;
        // The last step stores the channel's correction.
        measurement.phase =
            calStep == kAdjustSteps - 1 ? MeasurementPhase::AsLeft : MeasurementPhase::AsFound;
        measurement.codeWritten = code;
        RecordMeasurement(std::move(measurement));

        // Uses c + 1, so the last channel lands exactly on endPercent, where the next step begins.
        page.SetProgressDlgPercent(begPercent + (endPercent - begPercent) * (c + 1) / kSectionChannels);
        // Tested for every channel, because the steps without a measurement skip the abort test
        // above.
        if (page.AbortedProgressDlg())
            return StatusAborted;
    }
    return failed ? StatusFail : StatusPass;
}

// --- the verification --------------------------------------------------------------------------

StatusType CProcDigitalGO::VerifyDigitalGainAndOffset() {
    const int sections = Module()->NumProbes();
    const int total = sections * kVerifyLevels * kSectionChannels;
    int test = 0;
    bool failed = false;
    // The fixture is set up once for the whole verification; the loops below only reroute channels
    // and change levels.
    const StatusType status = InitKalder();
    if (status != StatusRunning)
        return status;
    for (int mic = 0; mic < sections; ++mic) {
        if (!IsMicConnected(mic)) {
            failed = true;
            // total / sections is one section's share, three levels for each channel. The division
            // is reached only inside the loop, where sections is at least 1.
            test += total / sections;
            continue;
        }
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_DGO_VERIFY_MIC), mic);
        m_pResultsPage->AddScrollMessage(text);
        m_pResultsPage->AddScrollMessage(GBL_LOAD_STRING(IDS_DGO_VERIFY_LEVELS));
        m_pResultsPage->AddScrollMessage(GBL_LOAD_STRING(IDS_DGO_VERIFY_HEADING1));
        m_pResultsPage->AddScrollMessage(GBL_LOAD_STRING(IDS_DGO_VERIFY_HEADING2));
        for (int channel = 0; channel < kSectionChannels; ++channel) {
            for (int level : kVerifyLevelTable) {
                // A passed level comes back as StatusRunning. Fail is noted and the next level is
                // tried; anything else ends the verification.
                const StatusType result = GetThreshMicFuzzBand(mic, channel, level, test, total);
                if (result == StatusFail)
                    failed = true;
                else if (result != StatusRunning)
                    return result;
                ++test;
            }
        }
    }
    return failed ? StatusFail : StatusPass;
}

// Walks the DAC through the window in 4882 µV steps until the channel reacts. Finding no edge is
// not an error: the result is StatusRunning with found false and edgeMv untouched, so callers must
// look at found first.
StatusType CProcDigitalGO::FindBandEdge(int mic, int channel, const BandWindow& window, bool rising,
                                        bool& found, int& edgeMv) {
    CAcqModule* module = Module();
    found = false;
    // The DAC first goes to the far end on the side the search starts from, which puts the input
    // well clear of the threshold and makes the edge be met from the intended direction.
    StatusType status = SetKalderDac0A(MicroVoltsToKalderDAC(rising ? kBandDacLowest : kBandDacHighest));
    if (status != StatusRunning)
        return status;
    const int step = rising ? kBandStep : -kBandStep;
    for (int uv = rising ? window.first : window.last; rising ? uv <= window.last : uv >= window.first;
         uv += step) {
        // Keeps the DAC conversion within its ±5 V range. The points are skipped rather than
        // ending the loop, since a window that starts outside may still run back inside.
        if (uv < kBandDacLowest || uv > kBandDacHighest)
            continue;
        status = SetKalderDac0A(MicroVoltsToKalderDAC(uv));
        if (status != StatusRunning)
            return status;
        int activity[kSectionChannels] = {};
        int levels[kSectionChannels] = {};
        GetActivities(module, activity, mic, levels);
        // From below the channel is expected low, so high means it has switched; from above it is
        // the reverse. Activity alone also counts, as the input has then reached the band.
        const bool switched = rising ? levels[channel] != 0 : levels[channel] == 0;
        if (activity[channel] || switched) {
            int microvolts = 0;
            // The edge is what the multimeter reads at this point, not the DAC value asked for, so
            // an error of the DAC does not enter the result.
            status = ReadTimes20(microvolts);
            if (status != StatusRunning)
                return status;
            edgeMv = microvolts / 1000;
            found = true;
            return StatusRunning;
        }
    }
    return StatusRunning;
}

StatusType CProcDigitalGO::GetThreshMicFuzzBand(int curMic, int channel, int test_DACmv, int curTest,
                                                int totalTests) {
    CWizResultPage& page = *m_pResultsPage;
    CAcqModule* module = Module();
    const CString name = module->GetUIChannelName(curMic, channel);
    CString text;
    text.Format(GBL_LOAD_STRING(IDS_DGO_PROGRESS_LEVEL), m_ProcName.GetString(), curMic, name.GetString(),
                test_DACmv);
    page.SetProgressDlgMessage(text);
    if (!SelectChannel(curMic, channel, WizData().ProbeFlavor(), 0))
        return StatusError;
    const int percent = totalTests > 0 ? curTest * 100 / totalTests : 0;
    StatusType status = SetPaddleBoardVoltage(test_DACmv * 1000, percent, percent);
    if (status != StatusRunning)
        return status;
    int microvolts = 0;
    status = ReadTimes20(microvolts);
    if (status != StatusRunning)
        return status;
    // The measured level, not the nominal one, becomes the threshold and the centre of the limits.
    // A nominal 4000 mV that reads 4002 mV is judged against 4002.
    const int level = microvolts / 1000;

    MeasurementRecord measurement;
    measurement.channel = module->GetHWChannelName(curMic, channel).GetString();
    measurement.quantity = "threshold band centre at " + std::to_string(test_DACmv) + " mV";
    measurement.unit = "mV";
    // Starts as Fail so that the early return below records a failed measurement without a value.
    measurement.verdict = MeasurementVerdict::Fail;
    // Tested before the threshold is set, so a level outside -2000 to 5000 mV never reaches the
    // module.
    if (level < kMinVerifyLevel || level > kMaxVerifyLevel) {
        RecordMeasurement(std::move(measurement));
        return StatusFail;
    }
    module->SetThresholds(level);

    const BandWindow window = FuzzBandWindow(level, test_DACmv);
    bool risingFound = false;
    bool fallingFound = false;
    int rising = 0;
    int falling = 0;
    status = FindBandEdge(curMic, channel, window, true, risingFound, rising);
    if (status != StatusRunning)
        return status;
    status = FindBandEdge(curMic, channel, window, false, fallingFound, falling);
    if (status != StatusRunning)
        return status;

    const bool both = risingFound && fallingFound;
    // The sum of two mV edges times 500 is their centre in µV. With level 4002 and edges 3990 and
    // 4020 the centre is 4005000, which is 3000 µV off against a tolerance of 75020, a pass. A
    // missing edge fails whatever the other one is.
    const bool passed = both && std::abs(level * 1000 - (rising + falling) * 500) <= window.tolerance;
    text.Format(GBL_LOAD_STRING(IDS_DGO_BAND_LINE), curMic, name.GetString(), level,
                level - window.tolerance / 1000, level + window.tolerance / 1000);
    CString part;
    // The order, rising then falling, is the order of the columns in the report line.
    for (const auto& [found, edge] : {std::pair{risingFound, rising}, std::pair{fallingFound, falling}}) {
        if (found)
            part.Format(GBL_LOAD_STRING(IDS_DGO_BAND_EDGE), edge);
        else
            part = GBL_LOAD_STRING(IDS_DGO_BAND_NO_EDGE);
        text += part;
    }
    if (both) {
        part.Format(GBL_LOAD_STRING(IDS_DGO_BAND_EDGE), (rising + falling) / 2);
        text += part;
    }
    part.Format(GBL_LOAD_STRING(IDS_DGO_BAND_VERDICT),
                GBL_LOAD_STRING(passed ? IDS_PROC_PASS_MARK : IDS_PROC_FAIL_MARK).GetString());
    text += part;
    page.AddScrollMessage(text);

    // Divided by 2.0 to keep the half millivolt that the report line drops: edges 3990 and 4021
    // show 4005 but record 4005.5.
    if (both)
        measurement.value = (rising + falling) / 2.0;
    // Computed in µV and then scaled, so the recorded limits keep their fraction: 3926.98 to
    // 4077.02 mV for a level of 4002.
    measurement.lower = (level * 1000 - window.tolerance) / 1000.0;
    measurement.upper = (level * 1000 + window.tolerance) / 1000.0;
    measurement.verdict = passed ? MeasurementVerdict::Pass : MeasurementVerdict::Fail;
    RecordMeasurement(std::move(measurement));
    return passed ? StatusRunning : StatusFail;
}
