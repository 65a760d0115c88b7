// The two-point calibration of every channel's threshold on Tarn modules: at two reference
// levels the channel's ideal value (the threshold setting) and the input at which the channel
// switches, found by the fixture's search over its DAC (QuickFuzzBand) or, with FastDGOAdjust, by
// the module's search of its own threshold. A channel is calibrated only when both levels
// completed; a failing channel never stops the procedure, an abort does.
//
// Once a level has a reason to fail, nothing more is done for it: the first reason is the one
// reported, and no value computed from a failed step reaches the module.
#include <cstdlib>
#include <string>

#include "app/core/GblAppSwError.h"
#include "module/CAcqModule.h"
#include "platform/os/Clock.h"
#include "procedures/CProcDigitalGO.h"
#include "resources/ResourceIds.h"
#include "wizard/CWizData.h"
#include "wizard/CWizResultPage.h"

namespace {

// All in µV: the search reaches 1 V to either side of the target, cut off at -2 V and 4.5 V.
constexpr int kQuickSpan = 1000000;
constexpr int kQuickLowest = -2000000;
constexpr int kQuickHighest = 4500000;
constexpr int kMaxReferenceErrorPercent = 50;
// The module's own search starts from its threshold out of the way.
constexpr int kModuleSearchStart = -2000000;
// In mV, unlike the search start above, which is in µV.
constexpr int kModuleSearchThresholdMv = 1500;

}  // namespace

// The limits are applied in µV before the conversion, so neither code can stand for a voltage
// outside them. A target of -1000000 gives -2000000 to 0, just touching the lower limit; 2000000
// gives 1000000 to 3000000.
void CProcDigitalGO::QuickFuzzBandCodes(int uVtarget, WORD& lowCode, WORD& highCode) {
    const int low = uVtarget - kQuickSpan;
    const int high = uVtarget + kQuickSpan;
    lowCode = MicroVoltsToKalderDAC(low > kQuickLowest ? low : kQuickLowest);
    highCode = MicroVoltsToKalderDAC(high < kQuickHighest ? high : kQuickHighest);
}

// Each test is approached from the edge's own side: below for the lower edge, above for the
// upper one.
StatusType CProcDigitalGO::SearchQuickEdge(int mic, int chan, WORD lowCode, WORD highCode, bool lower,
                                           int& uVedge) {
    // A binary search over DAC codes. For the lower edge, found is the highest code tested that
    // still read low; for the upper edge, the lowest tested that still read high. Example for the
    // lower edge between 0 and 15, with the channel high from 8 up: 7 reads low and is kept, 11
    // and 9 read high, and the search ends with 7.
    CAcqModule* module = Module();
    int lo = lowCode;
    int hi = highCode;
    int found = 0;
    // A search that never saw both states has not crossed the threshold, and found may then still
    // be its initial 0.
    bool sawHigh = false;
    bool sawLow = false;
    StatusType status = SetKalderDac0A(static_cast<WORD>(lower ? lo : hi));
    if (status != StatusRunning)
        return status;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        status = SetKalderDac0A(static_cast<WORD>(mid));
        if (status != StatusRunning)
            return status;
        int activity[kSectionChannels] = {};
        int levels[kSectionChannels] = {};
        GetActivities(module, activity, mic, levels);
        // Judged by the level alone; the activity that FindBandEdge also accepts is not used here.
        const bool high = levels[chan] != 0;
        sawHigh = sawHigh || high;
        sawLow = sawLow || !high;
        if (lower) {
            if (high) {
                hi = mid - 1;
                // The test went past the edge, so the DAC returns to the near end of the range and
                // the next code is again approached from below. After a low reading this is not
                // needed, as the DAC already stands below the next code.
                status = SetKalderDac0A(static_cast<WORD>(lo));
            } else {
                lo = mid + 1;
                found = mid;
            }
        } else {
            if (!high) {
                lo = mid + 1;
                // The mirror of the lower case: the input fell below the edge and goes back up to
                // hi before the next test.
                status = SetKalderDac0A(static_cast<WORD>(hi));
            } else {
                hi = mid - 1;
                found = mid;
            }
        }
        if (status != StatusRunning)
            return status;
    }
    // A channel stuck high or low ends here, as does an empty code range, before a meaningless
    // code could be measured as an edge.
    if (!sawHigh || !sawLow)
        return StatusFail;
    // The last code tested need not be the one kept, so the DAC is set to it again before the
    // multimeter reads the edge.
    status = SetKalderDac0A(static_cast<WORD>(found));
    if (status != StatusRunning)
        return status;
    return ReadTimes20(uVedge);
}

// Finds both edges around the target and returns them in µV on the threshold scale. On a status
// other than StatusRunning the outputs may be half filled and must not be used.
StatusType CProcDigitalGO::QuickFuzzBand(int uVtarget, int& uVlow, int& uVhigh, int mic, int chan,
                                         int begPercent, int endPercent) {
    WORD lowCode = 0;
    WORD highCode = 0;
    QuickFuzzBandCodes(uVtarget, lowCode, highCode);
    m_pResultsPage->SetProgressDlgPercent(begPercent);
    StatusType status = SearchQuickEdge(mic, chan, lowCode, highCode, true, uVlow);
    if (status != StatusRunning)
        return status;
    m_pResultsPage->SetProgressDlgPercent((begPercent + endPercent) / 2);
    status = SearchQuickEdge(mic, chan, lowCode, highCode, false, uVhigh);
    if (status != StatusRunning)
        return status;
    // A channel with hysteresis switches higher on the way up than on the way down, so the edge
    // found from below can be the larger one. The swap keeps uVlow <= uVhigh for the caller.
    if (uVlow > uVhigh) {
        const int swap = uVlow;
        uVlow = uVhigh;
        uVhigh = swap;
    }
    m_pResultsPage->SetProgressDlgPercent(endPercent);
    return StatusRunning;
}

StatusType CProcDigitalGO::AdjustTarnDigitalGainAndOffset() {
    const int sections = Module()->NumProbes();
    // Progress counts reference levels, two for each channel.
    const int total = sections * kSectionChannels * 2;
    int done = 0;
    bool failed = false;
    const StatusType status = InitTarnKalder();
    if (status != StatusRunning)
        return status;
    for (int mic = 0; mic < sections; ++mic) {
        // A section without its cable fails the procedure, but the others are still calibrated.
        if (!IsMicConnected(mic)) {
            failed = true;
            done += 2 * kSectionChannels;
            continue;
        }
        for (int channel = 0; channel < kSectionChannels; ++channel) {
            const StatusType result = TarnChannel(mic, channel, false, done, total, failed);
            // TarnChannel reports a failing channel through failed, so a status other than
            // StatusRunning means the user aborted.
            if (result != StatusRunning)
                return result;
        }
    }
    return failed ? StatusFail : StatusPass;
}

StatusType CProcDigitalGO::AdjustTarnDigitalGainAndOffsetViaModule() {
    CAcqModule* module = Module();
    const int sections = module->NumProbes();
    const int total = sections * kSectionChannels * 2;
    int done = 0;
    bool failed = false;
    const StatusType status = InitTarnKalder();
    if (status != StatusRunning)
        return status;
    // The whole module gets one common threshold before any channel is searched; the fixture's
    // route has no such step, as it sets each channel's threshold at each level.
    module->SetThresholds(kModuleSearchThresholdMv);
    for (int mic = 0; mic < sections; ++mic) {
        if (!IsMicConnected(mic)) {
            failed = true;
            done += 2 * kSectionChannels;
            continue;
        }
        for (int channel = 0; channel < kSectionChannels; ++channel) {
            const StatusType result = TarnChannel(mic, channel, true, done, total, failed);
            if (result != StatusRunning)
                return result;
        }
    }
    return failed ? StatusFail : StatusPass;
}

// StatusRunning, or StatusAborted; a failing channel only sets `failed`.
StatusType CProcDigitalGO::TarnChannel(int mic, int channel, bool viaModule, int& done, int total,
                                       bool& failed) {
    CAcqModule* module = Module();
    const CString uiName = module->GetUIChannelName(mic, channel);
    // A channel that cannot be routed is reported as failed and skipped without measurement
    // records. Both its levels are counted, which keeps done in step with total.
    if (!SelectChannel(mic, channel, WizData().ProbeFlavor(), 0)) {
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_DGO_CHANNEL), mic, uiName.GetString());
        PassFailMessage(text, false);
        failed = true;
        done += 2;
        return StatusRunning;
    }
    const CString hwName = module->GetHWChannelName(mic, channel);
    const int* levels = viaModule ? kTarnModuleLevels : kTarnFixtureLevels;
    int ideal[2] = {};
    int actual[2] = {};
    int completed = 0;
    CString reason;
    // The loop stops at the first reason, so a failure at the first level means the second is not
    // tried.
    for (int i = 0; i < 2 && reason.IsEmpty(); ++i) {
        const StatusType status =
            TarnLevel(mic, channel, hwName, uiName, levels[i], viaModule, done * 100 / total,
                      (done + 1) * 100 / total, ideal[i], actual[i], reason);
        // Leaves before the save and the records below, so an aborted channel changes no stored
        // calibration here.
        if (status == StatusAborted)
            return status;
        if (reason.IsEmpty()) {
            ++completed;
            done += 1;
        } else {
            failed = true;
            // Counts the failed level and any not tried: 2 when the first fails, 1 when the second
            // does. Each channel thus adds exactly 2 to done.
            done += 2 - i;
        }
    }
    CString text;
    if (reason.IsEmpty()) {
        // Sent only with both levels complete, because a gain and an offset need two points. All
        // four values are in µV.
        module->SaveBrin04DigitalGainOffset(hwName, ideal[0], actual[0], ideal[1], actual[1]);
        text.Format(GBL_LOAD_STRING(IDS_DGO_TARGET_ACTUAL), mic, uiName.GetString(), ideal[0], actual[0],
                    ideal[1], actual[1]);
        PassFailMessage(text, true);
    } else {
        text.Format(GBL_LOAD_STRING(IDS_DGO_REASON_LINE), mic, uiName.GetString(), reason.GetString());
        PassFailMessage(text, false);
    }
    // Both levels are recorded even if the second was not tried. The verdict belongs to the
    // channel: when only the second level fails, the first keeps its measured value but is marked
    // Fail too.
    for (int i = 0; i < 2; ++i) {
        MeasurementRecord measurement;
        measurement.channel = hwName.GetString();
        measurement.quantity = "threshold switching input at " + std::to_string(levels[i]) + " mV";
        measurement.unit = "mV";
        if (i < completed)
            measurement.value = actual[i] / 1000.0;
        measurement.verdict = reason.IsEmpty() ? MeasurementVerdict::Pass : MeasurementVerdict::Fail;
        measurement.phase = MeasurementPhase::AsFound;
        // The ideal value is recorded as written only if the save above took place.
        if (reason.IsEmpty())
            measurement.codeWritten = ideal[i];
        RecordMeasurement(std::move(measurement));
    }
    return StatusRunning;
}

// One reference level of one channel: `ideal` the threshold setting, `actual` the input at which
// the channel switches there (µV), or a reason. StatusAborted ends the procedure; anything else
// is StatusRunning, with or without a reason.
StatusType CProcDigitalGO::TarnLevel(int mic, int channel, const CString& hwName, const CString& uiName,
                                     int level, bool viaModule, int percent, int endPercent, int& ideal,
                                     int& actual, CString& reason) {
    CWizResultPage& page = *m_pResultsPage;
    CAcqModule* module = Module();
    // The level is given in mV and set in µV. The status is kept through the wait below and judged
    // after it, abort first, so that an abort is not turned into a channel failure.
    StatusType status = SetPaddleBoardVoltage(level * 1000, percent, percent);
    if (viaModule)
        plat::Sleep(kModuleSearchSettleMs);
    if (status == StatusAborted)
        return status;
    if (status != StatusRunning) {
        reason = GBL_LOAD_STRING(IDS_DGO_NO_REFERENCE);
        return StatusRunning;
    }
    // On the module's route this comes before the reference is read. On the fixture's route the
    // same call comes later, since its setting is the reading itself.
    if (viaModule)
        module->UseBrin04DigitalGainOffset(hwName, kModuleSearchStart);
    int input = 0;
    status = ReadTimes20(input);
    if (status == StatusAborted)
        return status;
    if (status != StatusRunning) {
        reason = GBL_LOAD_STRING(IDS_DGO_NO_DMM);
        return StatusRunning;
    }

    // The reference read back must lie within half the level of it.
    int error = 0;
    // Both forms divide by the level, so a reference level must not be 0. The percentage is cut to
    // a whole number: at 2000 mV an input of 990 mV gives 50 and passes, while 980 mV gives 51 and
    // fails.
    if (viaModule) {
        const long long target = level * 1000LL;
        // Worked in 64 bits, as a wild reading in µV times 100 can pass the int range: a target of
        // 2500000 with an input of -20000000 gives 2250000000.
        error = static_cast<int>(std::llabs((target - input) * 100 / target));
        if (error > kMaxReferenceErrorPercent)
            reason.Format(GBL_LOAD_STRING(IDS_DGO_REFERENCE_ERROR_UV), level * 1000, input, error);
    } else {
        error = std::abs((level - input / 1000) * 100 / level);
        if (error > kMaxReferenceErrorPercent)
            reason.Format(GBL_LOAD_STRING(IDS_DGO_REFERENCE_ERROR_MV), level, input / 1000, error);
    }
    MeasurementRecord measurement;
    measurement.channel = hwName.GetString();
    measurement.quantity = "threshold reference error at " + std::to_string(level) + " mV";
    measurement.unit = "%";
    measurement.value = error;
    measurement.upper = kMaxReferenceErrorPercent;
    measurement.verdict = reason.IsEmpty() ? MeasurementVerdict::Pass : MeasurementVerdict::Fail;
    measurement.phase = MeasurementPhase::AsFound;
    RecordMeasurement(std::move(measurement));
    // Placed after the record, so a rejected reference is still documented, and before the search,
    // so it is never used for one.
    if (!reason.IsEmpty())
        return StatusRunning;

    CString text;
    text.Format(GBL_LOAD_STRING(IDS_DGO_PROGRESS_IDEAL), mic, uiName.GetString(), input);
    page.SetProgressDlgMessage(text);
    if (viaModule) {
        // The module searches the band with its own threshold at this input.
        int found = 0;
        const BOOL searched = module->GetBrin04DigitalGainOffset(hwName, input, found);
        // Looked at before the search result, so that a search cut short by the user counts as an
        // abort and not as a missing band.
        if (page.AbortedProgressDlg())
            return StatusAborted;
        if (!searched) {
            reason = GBL_LOAD_STRING(IDS_DGO_NO_BAND_MODULE);
            return StatusRunning;
        }
        // Here the input stays fixed and the threshold is searched, so the result is the ideal and
        // the measured input is the actual.
        ideal = found;
        actual = input;
        return StatusRunning;
    }
    // Here the threshold stays fixed at the measured reference and the input is searched. The
    // setting must be in place before QuickFuzzBand looks for the edges around it.
    ideal = input;
    module->UseBrin04DigitalGainOffset(hwName, ideal);
    int low = 0;
    int high = 0;
    status = QuickFuzzBand(level * 1000, low, high, mic, channel, percent, endPercent);
    if (status == StatusAborted)
        return status;
    // A channel that never switched and a fixture or multimeter error end alike: the channel gets
    // a reason and the procedure goes on.
    if (status != StatusRunning) {
        reason = GBL_LOAD_STRING(IDS_DGO_NO_BAND_FIXTURE);
        return StatusRunning;
    }
    // The switching point is the middle of the band: edges at 1990000 and 2014000 µV give 2002000.
    actual = (low + high) / 2;
    return StatusRunning;
}
