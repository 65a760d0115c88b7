#include "resources/dialogs/ProgressDialogTemplate.h"

namespace ostra {

plat::DialogTemplate ProgressDialogTemplate() {
    // Created hidden: the progress thread shows it only after the appearance delay.
    plat::DialogTemplate t(IDD_PROGRESS_ABORT, "Progress Abort Dialog", 218, 69, WS_CAPTION | WS_POPUP);
    t.Static(IDC_PROGRESS_MESSAGE, "", 7, 7, 204, 20, SS_NOPREFIX)
        .Progress(IDC_PROGRESS_BAR, 7, 30, 204, 10)
        .DefButton(IDC_PROGRESS_ABORT, "Abort", 84, 48, 50, 14, WS_TABSTOP);
    return t;
}

void AddProgressDialogTemplate(plat::DialogTemplateTable& table) {
    table.Add(ProgressDialogTemplate());
}

}  // namespace ostra
