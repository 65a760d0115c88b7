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
        return StatusPass;
    }
    module->DeskewRestore();
    if (module->CustomerDeskewPresent()) {
        PassFailMessage(GBL_LOAD_STRING(IDS_RD_DESKEW_NOT_RESTORED), false);
        return StatusFail;
    }
    PassFailMessage(GBL_LOAD_STRING(IDS_RD_DESKEW_RESTORED), true);

    // The module takes the stamp as a 32-bit number of seconds, as it stores it.
    const int now = static_cast<int>(plat::Time());
    for (int position = 0; position < kMergePositions; ++position) {
        module->MergeDeskewSave(position, 0, now);
        if (!module->MergeDeskewSave()) {
            CString text;
            text.Format(GBL_LOAD_STRING(IDS_RD_MERGE_NOT_RESTORED), position);
            PassFailMessage(text, false);
            return StatusFail;
        }
    }
    PassFailMessage(GBL_LOAD_STRING(IDS_RD_MERGE_RESTORED), true);
    return StatusPass;
}
