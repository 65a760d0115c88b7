/*
 * Checks a module's timebase by having it acquire a clock and comparing the difference between its
 * first two raw timestamps with limits. LaunchProcedure admits the section, sets up the fixture's
 * registers for modules other than Tarn, and hands over to CheckModuleTimebase, which prepares the
 * module, waits for the acquisition and judges it. A Tarn module uses its deskew clock and a test
 * fixture that must be located first. Failures found along the way go through NotMeasured, so the
 * record still shows the limits that applied; an abort records nothing.
 */
#include "procedures/CProcTimebase.h"

#include "app/core/GblAppSwError.h"
#include "fixture/CKalder.h"
#include "module/CAcqModule.h"
#include "platform/os/Clock.h"
#include "resources/ResourceIds.h"
#include "wizard/CWizData.h"
#include "wizard/CWizResultPage.h"

namespace {

// The fixture board's CONTROL while it clocks the module: DMM ground, read-back, clock enable.
constexpr BYTE kControlClocking = 0x98;
// The DMM mux's routing of the reference clock to the probes that need it.
constexpr BYTE kDmmMuxClockRouting = 0x40;
// Boards of the second model below this version are the old ones.
constexpr BYTE kNewerBoardVersion = 0x20;

}  // namespace

StatusType CProcTimebase::LaunchProcedure() {
    CWizData& data = WizData();
    CAcqModule* module = Module();
    if (data.Mode() != ModeVerification || !module)
        return StatusError;
    // A section whose probe mask lacks this clock bit is reported as not run, before anything is
    // set up or recorded.
    if (!(module->ProbeMask(SectionIdx()) & kClockCK3))
        return StatusNotRun;
    m_pResultsPage->SetProgressDlgMessage(m_ProcName);
    m_pResultsPage->SetProgressDlgPercent(0);
    const bool tarn = module->GetInstrumentType() == InstTarn;
    if (!tarn) {
        const StatusType status = KalderTimebaseSetup();
        // StatusRunning means the set-up succeeded and the procedure goes on; any other status
        // ends it here.
        if (status != StatusRunning)
            return status;
    }
    m_pResultsPage->SetProgressDlgPercent(20);
    const StatusType result = CheckModuleTimebase(20, 100);
    // CheckModuleTimebase turns this clock on and has many early returns, so it is turned off
    // here, once, for all of them.
    if (tarn)
        module->SetDeskewClock(FALSE);
    return result;
}

// "Newer" boards are every board but the second model's old versions.
StatusType CProcTimebase::KalderTimebaseSetup() {
    CWizData& data = WizData();
    CKalder* fixture = Kalder();
    // Without a fixture object the board counts as a newer one.
    const bool oldBoard = fixture && fixture->GetBoardType() == KalderTypeCal2 &&
                          fixture->GetBoardVersion() < kNewerBoardVersion;
    const ProbeType probe = data.ProbeFlavor();
    // The probes that need the routed clock depend on the board: QX_21 alone on an old one, QX_33,
    // QX_51 and QX_52 on the others.
    const bool routeClock = oldBoard ? probe == QX_21 : (probe == QX_33 || probe == QX_51 || probe == QX_52);

    RegistersTemplate registers{};
    registers.control = {kControlClocking, 0xFF};
    registers.config[0] = {0x00, 0xFF};
    registers.config[1] = {0x00, 0xFF};
    registers.config[2] = {0x00, 0xFF};
    registers.config[3] = {static_cast<BYTE>(routeClock ? kDmmMuxClockRouting : 0x00), 0xFF};
    registers.config[4] = {0x80, 0x80};
    registers.config[5] = {0x00, 0xFF};
    registers.config[6] = {0x80, 0xFF};
    registers.config[7] = {0x80, 0xFF};
    const StatusType status = LoadRegisters(registers);
    // The fixture gets its settling time before the caller starts on the module, whatever status
    // the load returned.
    plat::Sleep(kFixtureSettleMs);
    return status;
}

StatusType CProcTimebase::CheckModuleTimebase(int begPercent, int endPercent) {
    CWizResultPage& page = *m_pResultsPage;
    CAcqModule* module = Module();
    const int section = SectionIdx();
    // The steps between are fractions of this span: from 20 to 100 it is 80, so the bar shows 40,
    // 60 and 80 on the way.
    const int d = endPercent - begPercent;

    module->ResetModule();
    page.SetProgressDlgPercent(begPercent);
    if (page.AbortedProgressDlg())
        return StatusAborted;

    // These limits hold for modules other than Tarn. The Tarn branch replaces them only at its
    // end, so its early returns name their own limits.
    int64_t low = kOlderLow;
    int64_t high = kOlderHigh;
    if (module->GetInstrumentType() == InstTarn) {
        module->SetDeskewClock(TRUE);
        const int fixtureSection = LocateTestFixture(nullptr, nullptr);
        if (fixtureSection < 0) {
            // The line the search logged says which fixture it found wanting.
            const CStringArray& lines = WizData().ProcedureStrings(m_pResultsPage->Procedure(), section);
            // The last logged line becomes the record's reason without its seven-character verdict
            // suffix: "No fixture (FAIL)" becomes "No fixture". With no lines logged the reason is
            // empty.
            CString reason = lines.GetSize() > 0 ? lines[lines.GetSize() - 1] : CString();
            if (reason.GetLength() > 7 && reason.Right(7) == " (FAIL)")
                reason = reason.Left(reason.GetLength() - 7);
            return NotMeasured(reason, kTarnLow, kTarnHigh);
        }
        CString date;
        LONG calibration = 0;
        if (!module->GetTestFixtureCal(fixtureSection, date, calibration)) {
            PassFailMessage(GBL_LOAD_STRING(IDS_TB_NO_FIXTURE_CAL), false);
            return NotMeasured(GBL_LOAD_STRING(IDS_TB_NO_FIXTURE_CAL), kTarnLow, kTarnHigh);
        }
        // The calibration and then the threshold read from the located fixture section are handed
        // to the module before the acquisition starts; if either cannot be read, nothing is
        // measured.
        module->SetTestFixture(fixtureSection, TRUE, TRUE, static_cast<int>(calibration));
        LONG threshold = 0;
        if (!module->GetTestFixtureThreshold(fixtureSection, threshold)) {
            PassFailMessage(GBL_LOAD_STRING(IDS_TB_NO_FIXTURE_THRESHOLD), false);
            return NotMeasured(GBL_LOAD_STRING(IDS_TB_NO_FIXTURE_THRESHOLD), kTarnLow, kTarnHigh);
        }
        module->SetThresholds(static_cast<int>(threshold));
        page.SetProgressDlgPercent(begPercent + d / 4);
        // Its lines are for the technician; the timebase verdict does not depend on them.
        StuckChannels(module, section);
        module->StartTarnTimebaseAccuracyAcquistion();
        low = kTarnLow;
        high = kTarnHigh;
    } else {
        const StatusType status = SetModuleDeskewThresholds(module, 0);
        page.SetProgressDlgPercent(begPercent + d / 4);
        if (status != StatusRunning)
            return status;
        AcqProbeHeader header;
        // The probe's absence can only be detected on modules that can read probe headers; on
        // others the check is skipped and the run continues.
        if (module->ProbeHeadersReadable() && module->GetProbeHeader(section, header) == AcqPhdrNone) {
            PassFailMessage(GBL_LOAD_STRING(IDS_TB_NO_PROBE), false);
            return NotMeasured(GBL_LOAD_STRING(IDS_TB_NO_PROBE), low, high);
        }
        StuckChannels(module, section);
        module->StartTimebaseAccuracyAcquistion();
    }

    page.SetProgressDlgPercent(begPercent + d / 2);
    if (page.AbortedProgressDlg())
        return StatusAborted;

    bool completed = false;
    bool aborted = false;
    // The wait is bounded by kRunStatePolls rounds. A state starting with 'C' ends it as
    // completed; the empty test must come first because the first character is read. An abort is
    // looked for after each sleep.
    for (int poll = 0; poll < kRunStatePolls && !completed && !aborted; ++poll) {
        const CString state = module->GetRunStateString();
        if (!state.IsEmpty() && state[0] == 'C') {
            completed = true;
            break;
        }
        plat::Sleep(kRunStatePollMs);
        aborted = page.AbortedProgressDlg() != FALSE;
    }
    // The acquisition is stopped before the outcome is examined, so completion, abort and timeout
    // all leave the module stopped.
    module->StopAcq();
    page.SetProgressDlgPercent(begPercent + 3 * d / 4);
    if (aborted)
        return StatusAborted;
    if (!completed) {
        page.AddScrollMessage(GBL_LOAD_STRING(IDS_TB_NO_TRIGGER));
        return NotMeasured(GBL_LOAD_STRING(IDS_TB_NO_TRIGGER), low, high);
    }

    const LONG samples = module->NumberOfSamplesAcquired();
    // The delta needs timestamps 0 and 1, so fewer than two samples cannot be judged. The sample
    // count and a counter reading go into both the message and the record.
    if (samples < 2) {
        PassFailMessage(GBL_LOAD_STRING(IDS_TB_TOO_FEW_SAMPLES), false);
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_TB_SAMPLES_AND_COUNTER), static_cast<int>(samples),
                    static_cast<long long>(module->GetCntr(1, 1)));
        page.AddScrollMessage(text);
        return NotMeasured(GBL_LOAD_STRING(IDS_TB_TOO_FEW_SAMPLES) + " " + text, low, high);
    }

    const int64_t first = module->GetRawTimestamp(0);
    const int64_t second = module->GetRawTimestamp(1);
    const int64_t delta = second - first;
    CString text;
    text.Format(GBL_LOAD_STRING(IDS_TB_TIMESTAMPS), static_cast<long long>(first),
                static_cast<long long>(second), static_cast<long long>(delta));
    page.SetProgressDlgPercent(endPercent);
    // Both limits are inclusive. Timestamps of 1000 and 1500, for example, give a delta of 500,
    // which passes when low is at most 500 and high at least 500.
    const bool passed = low <= delta && delta <= high;
    PassFailMessage(text, passed);
    RecordDelta(delta, low, high, passed ? MeasurementVerdict::Pass : MeasurementVerdict::Fail);
    return passed ? StatusPass : StatusFail;
}

void CProcTimebase::RecordDelta(std::optional<int64_t> delta, int64_t low, int64_t high,
                                MeasurementVerdict verdict, const CString& note) {
    MeasurementRecord measurement;
    measurement.quantity = "timebase delta";
    measurement.unit = "counts";
    // Without a delta the value stays unset, which keeps a missing measurement distinct from a
    // measured 0.
    if (delta)
        measurement.value = static_cast<double>(*delta);
    measurement.lower = static_cast<double>(low);
    measurement.upper = static_cast<double>(high);
    measurement.verdict = verdict;
    measurement.note = note.GetString();
    RecordMeasurement(std::move(measurement));
}

// Records the reason with the limits and returns StatusFail, so a caller can leave in one
// statement. It shows no message; callers do that themselves where one is wanted.
StatusType CProcTimebase::NotMeasured(const CString& reason, int64_t low, int64_t high) {
    RecordDelta(std::nullopt, low, high, MeasurementVerdict::NotMeasured, reason);
    return StatusFail;
}
