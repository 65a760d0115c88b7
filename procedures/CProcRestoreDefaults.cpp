/*
 * Clears a Tarn module's customer deskew and then writes a zero merged delay to each merge
 * position, recording each result as it goes. LaunchProcedure runs the steps in order and stops at
 * the first one the module does not bear out. A module without customer deskew passes at once,
 * with nothing written to it.
 */
#include "procedures/CProcRestoreDefaults.h"

#include "app/core/GblAppSwError.h"
#include "module/CAcqModule.h"
#include "platform/os/Clock.h"
#include "resources/ResourceIds.h"
#include "wizard/CWizData.h"
#include "wizard/CWizResultPage.h"

StatusType CProcRestoreDefaults::LaunchProcedure() {
    CAcqModule* module = Module();
    if (WizData().Mode() != ModeAdjustment || !module || module->GetInstrumentType() != InstTarn)
        return StatusError;
    if (!module->CustomerDeskewPresent()) {
        PassFailMessage(GBL_LOAD_STRING(IDS_RD_ALREADY_DEFAULT), true);
        RecordCustomerDeskew(false, MeasurementPhase::AsFound);
        RecordCustomerDeskew(false, MeasurementPhase::AsLeft);
        return StatusPass;
    }
    RecordCustomerDeskew(true, MeasurementPhase::AsFound);
    module->DeskewRestore();
    // Success is judged by asking the module again, not by the restore call, so the as-left record
    // shows what the module reports.
    const bool stillPresent = module->CustomerDeskewPresent();
    RecordCustomerDeskew(stillPresent, MeasurementPhase::AsLeft);
    if (stillPresent) {
        PassFailMessage(GBL_LOAD_STRING(IDS_RD_DESKEW_NOT_RESTORED), false);
        return StatusFail;
    }
    PassFailMessage(GBL_LOAD_STRING(IDS_RD_DESKEW_RESTORED), true);

    // The module takes the stamp as a 32-bit number of seconds, as it stores it.
    const int now = static_cast<int>(plat::Time());
    for (int position = 0; position < kMergePositions; ++position) {
        module->MergeDeskewSave(position, 0, now);
        // The overload without arguments reports on the write just made, so it must directly
        // follow it.
        const bool confirmed = module->MergeDeskewSave() != FALSE;
        RecordMergedDelay(position, confirmed);
        if (!confirmed) {
            CString text;
            text.Format(GBL_LOAD_STRING(IDS_RD_MERGE_NOT_RESTORED), position);
            PassFailMessage(text, false);
            return StatusFail;
        }
    }
    PassFailMessage(GBL_LOAD_STRING(IDS_RD_MERGE_RESTORED), true);
    return StatusPass;
}

void CProcRestoreDefaults::RecordCustomerDeskew(bool present, MeasurementPhase phase) {
    MeasurementRecord measurement;
    measurement.quantity = "customer module deskew present";
    measurement.value = present ? 1.0 : 0.0;
    measurement.upper = 0.0;
    // Presence counts as a failure in either phase: 1 exceeds the upper limit of 0. An as-found
    // failure does not fail the procedure.
    measurement.verdict = present ? MeasurementVerdict::Fail : MeasurementVerdict::Pass;
    measurement.phase = phase;
    RecordMeasurement(std::move(measurement));
}

void CProcRestoreDefaults::RecordMergedDelay(int position, bool confirmed) {
    MeasurementRecord measurement;
    CString channel;
    channel.Format("merge position %d", position);
    measurement.channel = channel.GetString();
    measurement.quantity = "merged deskew delay";
    measurement.codeWritten = 0;
    measurement.lower = 0.0;
    measurement.upper = 0.0;
    // An unconfirmed write leaves the value unset and gives a note instead; the code written is
    // recorded either way.
    if (confirmed)
        measurement.value = 0.0;
    else
        measurement.note = "the module did not confirm the delay written";
    measurement.verdict = confirmed ? MeasurementVerdict::Pass : MeasurementVerdict::Fail;
    measurement.phase = MeasurementPhase::AsLeft;
    RecordMeasurement(std::move(measurement));
}
