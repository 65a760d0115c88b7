/*
 * Measures the receivers' input resistance through the multimeter, either to verify it or to
 * adjust it by searching for codes. LaunchProcedure resets the module and picks the path by wizard
 * mode and module type. Each path walks the module's sections, reads the reference resistor first
 * and then compares the section's channels with that reading. The helpers hand a StatusType back:
 * StatusRunning means carry on, and anything else ends the procedure at once. Both adjustments
 * count failures and sum the passing codes, whose rounded average goes to the further stages.
 * Older modules are adjusted in millivolts, Tarn in microvolts.
 */
#include "procedures/CProcInputResistance.h"

#include <cstdlib>

#include "app/core/GblAppSwError.h"
#include "module/CAcqModule.h"
#include "platform/os/Clock.h"
#include "resources/ResourceIds.h"
#include "wizard/CWizData.h"
#include "wizard/CWizResultPage.h"

namespace {

// The distance between these two limits, 235 - 215 = 20 mV, also serves VerifyInputResistance as
// the largest spread allowed among one channel's readings.
constexpr int kMinReferenceMv = 215;
constexpr int kMaxReferenceMv = 235;
constexpr int kTolerance = 3;
constexpr int kTarnTolerance = 8;
// Seeds the minimum with +6000000 and the maximum with -6000000, so the first reading replaces
// both as long as it lies between them.
constexpr int kReadingStart = 6000000;
// Probe channel 2 is served by a section's first receiver.
constexpr int kFirstReceiverChannel = 2;
// The Tarn module's names of its further stages and of a probe's inputs.
constexpr const char* kTarnStages = "STAGE2";
constexpr const char* kTarnProbeGroup = "PROBE%d";
constexpr const char* kAllChannels = "ALL";
constexpr int kTarnThresholdsOutOfTheWay = -2000000;

// Fills the fields that verification and adjustment records share. The caller decides the verdict,
// so it can judge by whole millivolts while the value keeps its fraction; an adjustment adds phase
// and codeWritten afterwards.
MeasurementRecord Judged(const char* quantity, const CString& channel, double value, double lower,
                         double upper, bool passed) {
    MeasurementRecord measurement;
    measurement.quantity = quantity;
    measurement.channel = channel.GetString();
    measurement.unit = "mV";
    measurement.value = value;
    measurement.lower = lower;
    measurement.upper = upper;
    measurement.verdict = passed ? MeasurementVerdict::Pass : MeasurementVerdict::Fail;
    return measurement;
}

}  // namespace

// The type is ignored here and in MaxIrEMV: one pair of limits holds for every module.
int CProcInputResistance::MinIrEMV(InstrumentType) {
    return kMinReferenceMv;
}

int CProcInputResistance::MaxIrEMV(InstrumentType) {
    return kMaxReferenceMv;
}

// Tarn channels may lie 8 mV from the reference, those of other modules 3 mV.
int CProcInputResistance::IrTolerance(InstrumentType type) {
    return type == InstTarn ? kTarnTolerance : kTolerance;
}

InstrumentType CProcInputResistance::ModuleType() const {
    return Module()->GetInstrumentType();
}

// Doubling both sides keeps the half in integer arithmetic: sum 31 over 2 codes gives (62 + 2) / 4
// = 16, where plain division gives 15. The count must not be zero and the sum must not be
// negative; both callers check the count first.
int CProcInputResistance::RoundedAverage(int sum, int count) {
    return (2 * sum + count) / (2 * count);
}

// A module without sections has a total of 0 and shows 100 percent instead of dividing by zero.
void CProcInputResistance::SetPercent(int done, int total) {
    m_pResultsPage->SetProgressDlgPercent(total > 0 ? done * 100 / total : 100);
}

void CProcInputResistance::Log(const char* text) {
    m_pResultsPage->AddScrollMessage(text);
}

// Puts the connector number into the quantity, as in "MIC0 75-ohm reference", and leaves the
// channel empty because the resistor belongs to no module channel. Verification passes no phase;
// the adjustments pass AsFound.
void CProcInputResistance::RecordReference(int connector, double value, double lower, double upper,
                                           bool passed, const char* quantity,
                                           std::optional<MeasurementPhase> phase) {
    CString name;
    name.Format("MIC%d %s", connector, quantity);
    MeasurementRecord measurement = Judged(name, CString(), value, lower, upper, passed);
    measurement.phase = phase;
    RecordMeasurement(std::move(measurement));
}

// The null check must stay ahead of everything else, since ModuleType and the paths below use the
// module unchecked. The reset happens before the mode is examined, so an unsupported mode also
// resets the module before it returns StatusError.
StatusType CProcInputResistance::LaunchProcedure() {
    CAcqModule* module = Module();
    if (!module)
        return StatusError;
    m_pResultsPage->SetProgressDlgMessage(m_ProcName);
    m_pResultsPage->SetProgressDlgPercent(0);
    module->ResetModule();
    switch (WizData().Mode()) {
    case ModeAdjustment:
        return ModuleType() == InstTarn ? AdjustTarnInputResistance() : AdjustInputResistance();
    case ModeVerification:
        return VerifyInputResistance();
    default:
        return StatusError;
    }
}

// Routes the channel, waits for it to settle and takes the readings one by one, looking for an
// abort before each. The three results are complete only when StatusRunning comes back; after any
// other status the average is still 0 and the extremes cover only the readings taken so far.
StatusType CProcInputResistance::MinMaxAvg(int connector, int channel, int& minimum, int& maximum,
                                           int& average) {
    minimum = kReadingStart;
    maximum = -kReadingStart;
    average = 0;
    if (!SelectChannel(connector, channel, WizData().ProbeFlavor(), 0))
        return StatusError;
    plat::Sleep(kChannelSettleMs);
    int sum = 0;
    for (int i = 0; i < kReadingsPerChannel; ++i) {
        if (m_pResultsPage->AbortedProgressDlg())
            return StatusAborted;
        int reading = 0;
        const StatusType status = GetMvFromDmm(reading, 1);
        if (status != StatusRunning)
            return status;
        sum += reading;
        minimum = reading < minimum ? reading : minimum;
        maximum = reading > maximum ? reading : maximum;
    }
    // Integer division drops the fraction: readings of 224, 225, 225, 226 and 226 sum to 1126 and
    // give 225.
    average = sum / kReadingsPerChannel;
    return StatusRunning;
}

// Changes no codes. A failed section or channel only sets the failed flag and the walk goes on, so
// one run reports on the whole module; only a status other than StatusRunning ends it early.
StatusType CProcInputResistance::VerifyInputResistance() {
    CAcqModule* module = Module();
    const InstrumentType type = ModuleType();
    const int sections = module->NumProbes();
    const int total = sections * kSectionChannels;
    int done = 0;
    bool failed = false;
    StatusType status = SetupForMICProcedure(kMicSetupMillivolts, false);
    if (status != StatusRunning)
        return status;
    for (int s = 0; s < sections; ++s) {
        // A section without a MIC cable fails as a whole. Its channels still count as done, or the
        // progress would never reach 100 percent.
        if (!IsMicConnected(s)) {
            failed = true;
            done += kSectionChannels;
            SetPercent(done, total);
            continue;
        }
        int refMin = 0;
        int refMax = 0;
        int expected = 0;
        // The average of the reference readings becomes the expected value for this section alone;
        // the next section measures its own.
        status = MinMaxAvg(s, kReferenceChannel, refMin, refMax, expected);
        if (status != StatusRunning)
            return status;
        const bool minPasses = refMin >= MinIrEMV(type);
        const bool maxPasses = refMax <= MaxIrEMV(type);
        RecordReference(s, refMin, MinIrEMV(type), MaxIrEMV(type), minPasses, "75-ohm reference minimum",
                        std::nullopt);
        RecordReference(s, refMax, MinIrEMV(type), MaxIrEMV(type), maxPasses, "75-ohm reference maximum",
                        std::nullopt);
        // Without a valid reference there is nothing to compare the channels with, so the section
        // is skipped after both extremes have been recorded.
        if (!minPasses || !maxPasses) {
            CString text;
            text.Format(GBL_LOAD_STRING(IDS_IR_REFERENCE_LIMITS), s, refMin, refMax);
            PassFailMessage(text, false);
            failed = true;
            done += kSectionChannels;
            SetPercent(done, total);
            continue;
        }
        for (int c = 0; c < kSectionChannels; ++c) {
            int minimum = 0;
            int maximum = 0;
            int average = 0;
            status = MinMaxAvg(s, c, minimum, maximum, average);
            if (status != StatusRunning)
                return status;
            const CString name = module->GetUIChannelName(s, c);
            const int tolerance = IrTolerance(type);
            const int spreadLimit = MaxIrEMV(type) - MinIrEMV(type);
            // Two independent tests: the average must be near the reference and the readings must
            // agree among themselves. With 225 expected on an older module, an average of 228 is
            // close and 229 is not; readings from 215 to 235 are steady, from 214 to 235 they are
            // not.
            const bool close = std::abs(expected - average) <= tolerance;
            const bool steady = maximum - minimum <= spreadLimit;
            CString text;
            text.Format(GBL_LOAD_STRING(IDS_IR_VERIFY_LINE), s, name.GetString(), expected, minimum, average,
                        maximum);
            PassFailMessage(text, close && steady);
            const CString hardware = module->GetHWChannelName(s, c);
            // Each test gets its own record and verdict, though the message above shows them as
            // one result.
            RecordMeasurement(Judged("input resistance deviation", hardware, average - expected, -tolerance,
                                     tolerance, close));
            RecordMeasurement(
                Judged("input resistance spread", hardware, maximum - minimum, 0, spreadLimit, steady));
            failed = failed || !close || !steady;
            ++done;
            SetPercent(done, total);
        }
    }
    return failed ? StatusFail : StatusPass;
}

// Binary search over codes 0 to 31, relying on the reading rising with the code. It ends on an
// exact match or when the range is empty, after six readings at most. If a reading fails, the code
// tried last stays set in the receiver.
StatusType CProcInputResistance::SearchReceiverCode(int device, int input, int target, int& bestCode,
                                                    int& bestReading) {
    CAcqModule* module = Module();
    // Starts at the difference that a reading of 0 would have. If no code does better, the middle
    // code and a reading of 0 come back, and the caller's tolerance test then fails the channel.
    int bestDifference = target;
    bestCode = kMiddleCode;
    bestReading = 0;
    int low = 0;
    int high = kMaxCode;
    int lastCode = -1;
    while (low <= high && bestDifference != 0) {
        // Rounds the middle up, so the first code tried is (0 + 31 + 1) / 2 = 16. With a target of
        // 225 and a reading of 230 the range becomes 0 to 15 and code 8 is next; a reading of 221
        // there makes it 9 to 15, and code 12 follows.
        const int code = (low + high + 1) / 2;
        CAcqModule::SetAmInputRes(device, input, static_cast<BYTE>(code));
        module->AmDigSetup(device);
        lastCode = code;
        int reading = 0;
        const StatusType status = GetMvFromDmm(reading, 1);
        if (status != StatusRunning)
            return status;
        int difference = 0;
        if (reading > target) {
            difference = reading - target;
            high = code - 1;
        } else {
            difference = target - reading;
            low = code + 1;
        }
        // Strictly smaller, so of two codes equally far from the target the one tried first is
        // kept.
        if (difference < bestDifference) {
            bestDifference = difference;
            bestCode = code;
            bestReading = reading;
        }
    }
    // The last code tried need not be the best one, so the best is written back before the
    // receiver is left. This also writes the middle code when a target of 0 kept the loop from
    // running.
    if (lastCode != bestCode) {
        CAcqModule::SetAmInputRes(device, input, static_cast<BYTE>(bestCode));
        module->AmDigSetup(device);
    }
    return StatusRunning;
}

// Gives every input of every further stage the same code, the average of the channels that passed.
// The good count must be above zero; AdjustInputResistance calls this only from
// kMinPassesForStages upwards.
void CProcInputResistance::ProgramStages(int sum, int good) {
    CAcqModule* module = Module();
    const int average = RoundedAverage(sum, good);
    CString text;
    text.Format(GBL_LOAD_STRING(IDS_IR_STAGES_AVERAGE), sum, good, average);
    Log(text);
    for (int stage = kFirstStage; stage <= kLastStage; ++stage) {
        // The codes are set between AmDigRegInit and AmDigSetup, and the stage is stored last so
        // that the stored values include them.
        module->AmDigRegInit(stage);
        for (int input = 0; input < kReceiverInputs; ++input)
            CAcqModule::SetAmInputRes(stage, input, static_cast<BYTE>(average));
        module->AmDigSetup(stage);
        module->StorePrbRcvrDigitalRegVals(stage);
    }
}

// Handles the module types other than Tarn. A channel out of tolerance is counted and the run goes
// on, but a bad reference ends it, unlike in verification, where only the section is skipped.
StatusType CProcInputResistance::AdjustInputResistance() {
    CAcqModule* module = Module();
    const InstrumentType type = ModuleType();
    const ProbeType probe = WizData().ProbeFlavor();
    const int sections = module->NumProbes();
    const int total = sections * kSectionChannels;
    int done = 0;
    StatusType status = SetupForMICProcedure(kMicSetupMillivolts, false);
    if (status != StatusRunning)
        return status;
    int failures = 0;
    int sum = 0;
    for (int s = 0; s < sections; ++s) {
        if (!IsMicConnected(s)) {
            failures += kSectionChannels;
            done += kSectionChannels;
            SetPercent(done, total);
            continue;
        }
        if (!SelectChannel(s, kReferenceChannel, probe, 0))
            return StatusError;
        plat::Sleep(kChannelSettleMs);
        // One reading of the reference is the target for all of this section's searches.
        int target = 0;
        status = GetMvFromDmm(target, 1);
        if (status != StatusRunning)
            return status;
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_IR_TARGET_MV), s, target);
        Log(text);
        const bool targetPasses = target >= MinIrEMV(type) && target <= MaxIrEMV(type);
        // Recorded before the range check acts on it, so a rejected reference still leaves its
        // value in the results.
        RecordReference(s, target, MinIrEMV(type), MaxIrEMV(type), targetPasses, "75-ohm reference",
                        MeasurementPhase::AsFound);
        if (!targetPasses) {
            Log(GBL_LOAD_STRING(IDS_IR_TARGET_OUT_OF_RANGE));
            return StatusError;
        }
        // A section's channels are spread over two consecutive receivers. Both are initialised
        // once, before the channel loop, because the searches then set their inputs one after
        // another.
        const int firstReceiver = GetProbeRcvrNum(s, kFirstReceiverChannel);
        module->AmDigRegInit(firstReceiver);
        module->AmDigRegInit(firstReceiver + 1);
        for (int c = 0; c < kSectionChannels; ++c) {
            const CString name = module->GetUIChannelName(s, c);
            text.Format(GBL_LOAD_STRING(IDS_IR_PROGRESS_CHANNEL), m_ProcName.GetString(), s,
                        name.GetString());
            m_pResultsPage->SetProgressDlgMessage(text);
            if (!SelectChannel(s, c, probe, 0))
                return StatusError;
            if (m_pResultsPage->AbortedProgressDlg())
                return StatusAborted;
            int bestCode = 0;
            int bestReading = 0;
            status =
                SearchReceiverCode(GetProbeRcvrNum(s, c), GetProbeRcvrChan(c), target, bestCode, bestReading);
            if (status != StatusRunning)
                return status;
            const int difference = std::abs(bestReading - target);
            const bool passed = difference <= IrTolerance(type);
            // Only passing codes enter the sum; a failed channel would distort the average meant
            // for the further stages.
            if (passed)
                sum += bestCode;
            else
                ++failures;
            text.Format(GBL_LOAD_STRING(IDS_IR_CODE_MV), c, name.GetString(), bestCode, bestReading);
            PassFailMessage(text, passed);
            MeasurementRecord measurement =
                Judged("input resistance deviation", module->GetHWChannelName(s, c), bestReading - target,
                       -IrTolerance(type), IrTolerance(type), passed);
            measurement.phase = MeasurementPhase::AsLeft;
            measurement.codeWritten = bestCode;
            RecordMeasurement(std::move(measurement));
            ++done;
            SetPercent(done, total);
            if (m_pResultsPage->AbortedProgressDlg())
                return StatusAborted;
        }
        // Once a channel failed, no receiver's codes are made permanent.
        if (failures == 0 || m_DebugFlag) {
            // The failure count runs across sections, so a failed channel or a missing MIC cable
            // in an earlier section also holds back this one, while sections stored before it stay
            // stored. The debug flag stores regardless.
            module->StorePrbRcvrDigitalRegVals(firstReceiver);
            module->StorePrbRcvrDigitalRegVals(firstReceiver + 1);
        }
    }
    // Each channel either added its code to the sum or raised the failure count, those of
    // unconnected sections included, so the difference is exactly the number of codes in the sum.
    const int good = sections * kSectionChannels - failures;
    if (good >= kMinPassesForStages)
        ProgramStages(sum, good);
    return failures > 0 ? StatusFail : StatusPass;
}

// Codes tie when their differences agree in whole millivolts: the lower code is kept.
StatusType CProcInputResistance::SearchTarnCode(int channel, const CString& uiName, const CString& hwName,
                                                int target, int& bestCode, int& bestReading,
                                                int& bestDifference) {
    // The same binary search as SearchReceiverCode, over codes 0 to 7 and in microvolts, so at
    // most four readings. The best code is not written back here; the caller saves it.
    CAcqModule* module = Module();
    // Target and readings are compared by size, without their sign.
    const int targetSize = std::abs(target);
    bestDifference = targetSize;
    bestCode = kTarnMiddleCode;
    bestReading = 0;
    int low = 0;
    int high = kTarnMaxCode;
    while (low <= high && bestDifference != 0) {
        const int code = (low + high + 1) / 2;
        module->UseBrin04InputResistance(hwName, static_cast<BYTE>(code));
        int reading = 0;
        const StatusType status = GetUvFromDmm(reading);
        if (status != StatusRunning)
            return status;
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_IR_TRYING_UV), channel, uiName.GetString(), code, reading);
        Log(text);
        const int readingSize = std::abs(reading);
        int difference = 0;
        if (readingSize > targetSize) {
            difference = readingSize - targetSize;
            high = code - 1;
        } else {
            difference = targetSize - readingSize;
            low = code + 1;
        }
        if (difference < bestDifference) {
            bestDifference = difference;
            bestCode = code;
            bestReading = reading;
        }
        // With a target of 225000, code 4 reading 226200 is 1200 off and code 2 reading 223100 is
        // 1900 off. Both are 1 in whole millivolts, so code 2 is taken. bestDifference stays at
        // 1200, which gives the caller's whole-millivolt test the same result.
        if (bestDifference / 1000 == difference / 1000 && code < bestCode) {
            bestCode = code;
            bestReading = reading;
        }
    }
    return StatusRunning;
}

// Follows AdjustInputResistance section by section, but works through the module's named
// calibration commands, and saves each channel's code as soon as it is found.
StatusType CProcInputResistance::AdjustTarnInputResistance() {
    CAcqModule* module = Module();
    const InstrumentType type = ModuleType();
    const ProbeType probe = WizData().ProbeFlavor();
    const int sections = module->NumProbes();
    const int total = sections * kSectionChannels;
    int done = 0;
    StatusType status = SetupForMICProcedure(kMicSetupMillivolts, false);
    if (status != StatusRunning)
        return status;
    int failures = 0;
    int sum = 0;
    // Sent for all channels once, ahead of the first reading.
    module->UseBrin04DigitalGainOffset(kAllChannels, kTarnThresholdsOutOfTheWay);
    // The further stages sit at the middle code while the channels are measured; their average can
    // be saved only after the last section.
    module->UseBrin04InputResistance(kTarnStages, kTarnMiddleCode);
    for (int s = 0; s < sections; ++s) {
        if (!IsMicConnected(s)) {
            failures += kSectionChannels;
            done += kSectionChannels;
            SetPercent(done, total);
            continue;
        }
        if (!SelectChannel(s, kReferenceChannel, probe, 0))
            return StatusError;
        plat::Sleep(kChannelSettleMs);
        int target = 0;
        status = GetUvFromDmm(target);
        if (status != StatusRunning)
            return status;
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_IR_TARGET_UV), s, target);
        Log(text);
        // Whole millivolts are judged, with the fraction dropped: 235900 microvolts count as 235
        // and pass, 214900 count as 214 and fail.
        const int targetMv = target / 1000;
        const bool targetPasses = targetMv >= MinIrEMV(type) && targetMv <= MaxIrEMV(type);
        RecordReference(s, target / 1000.0, MinIrEMV(type), MaxIrEMV(type), targetPasses, "75-ohm reference",
                        MeasurementPhase::AsFound);
        if (!targetPasses) {
            Log(GBL_LOAD_STRING(IDS_IR_TARGET_OUT_OF_RANGE));
            return StatusError;
        }
        CString group;
        // Tarn numbers its probes from one: section 0 is PROBE1.
        group.Format(kTarnProbeGroup, s + 1);
        // The whole probe is put at the middle code, in use and saved, before the channels' own
        // codes; done after the loop, it would come on top of their results.
        module->UseBrin04InputResistance(group, kTarnMiddleCode);
        module->SaveBrin04InputResistance(group, kTarnMiddleCode, 0.0f);
        for (int c = 0; c < kSectionChannels; ++c) {
            const CString name = module->GetUIChannelName(s, c);
            text.Format(GBL_LOAD_STRING(IDS_IR_PROGRESS_CHANNEL), m_ProcName.GetString(), s,
                        name.GetString());
            m_pResultsPage->SetProgressDlgMessage(text);
            if (!SelectChannel(s, c, probe, 0))
                return StatusError;
            if (m_pResultsPage->AbortedProgressDlg())
                return StatusAborted;
            const CString hardware = module->GetHWChannelName(s, c);
            int bestCode = 0;
            int bestReading = 0;
            int bestDifference = 0;
            status = SearchTarnCode(c, name, hardware, target, bestCode, bestReading, bestDifference);
            if (status != StatusRunning)
                return status;
            // The fraction is dropped here too: a difference of 8999 microvolts counts as 8 mV and
            // passes.
            const bool passed = bestDifference / 1000 <= IrTolerance(type);
            if (passed)
                sum += bestCode;
            else
                ++failures;
            // The range check above leaves the target at 215000 or more, so the divisor cannot be
            // zero. A reading of 223875 against 225000 gives 0.995.
            const float ratio = static_cast<float>(bestReading) / static_cast<float>(target);
            // Saved whether or not the channel passed; the failure shows only in the message, the
            // record and the final status.
            module->SaveBrin04InputResistance(hardware, static_cast<BYTE>(bestCode), ratio);
            text.Format(GBL_LOAD_STRING(IDS_IR_CODE_UV), c, name.GetString(), bestCode, bestReading,
                        static_cast<double>(ratio));
            PassFailMessage(text, passed);
            MeasurementRecord measurement =
                Judged("input resistance deviation", hardware, (bestReading - target) / 1000.0,
                       -IrTolerance(type), IrTolerance(type), passed);
            measurement.phase = MeasurementPhase::AsLeft;
            measurement.codeWritten = bestCode;
            RecordMeasurement(std::move(measurement));
            ++done;
            SetPercent(done, total);
            if (m_pResultsPage->AbortedProgressDlg())
                return StatusAborted;
        }
    }
    const int good = sections * kSectionChannels - failures;
    // One good channel is enough here, but at least one is needed, since RoundedAverage divides by
    // the count.
    if (good > 0) {
        const int average = RoundedAverage(sum, good);
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_IR_STAGES_AVERAGE), sum, good, average);
        Log(text);
        module->SaveBrin04InputResistance(kTarnStages, static_cast<BYTE>(average), 0.0f);
    }
    return failures > 0 ? StatusFail : StatusPass;
}
