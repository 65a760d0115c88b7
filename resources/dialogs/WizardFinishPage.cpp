/*
 * Builds the wizard's last page on the common page size, with the same header controls as the
 * other wizard pages, and adds it to the caller's table.
 */
#include "resources/dialogs/WizardFinishPage.h"

#include "resources/dialogs/WizardPageTemplates.h"

namespace ostra {

void AddWizardFinishPage(plat::DialogTemplateTable& table) {
    plat::DialogTemplate page(IDD_WIZ_FINISH_PAGE, "", kWizardPageWidth, kWizardPageHeight, WS_CHILD);
    // Hidden() applies to the control added just before it, here the Probe Activity Monitor
    // button. The right-hand controls all end at x 313, 7 units from the page's edge.
    page.Static(IDC_WIZ_TITLE, "", 7, 5, 306, 10, SS_NOPREFIX)
        .Static(IDC_WIZ_SLOT_MODULE, "", 7, 18, 200, 8, SS_NOPREFIX)
        .Static(IDC_WIZ_SERIAL, "", 7, 28, 200, 8, SS_NOPREFIX)
        .Button(IDC_BUTTON_PROBE_ACTIVITY, "Probe Activity Monitor", 213, 18, 100, 14, WS_TABSTOP)
        .Hidden()
        .Static(IDC_STATIC, "Date:", 7, 44, 20, 8)
        .Static(IDC_FINISH_DATE, "", 29, 44, 110, 8, SS_NOPREFIX)
        .Static(IDC_STATIC, "By:", 150, 44, 14, 8)
        .Edit(IDC_FINISH_BY, 166, 42, 147, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL)
        .Button(IDC_FINISH_REPORT, "Report...", 209, 58, 50, 14, WS_TABSTOP)
        .DefButton(IDC_FINISH_SAVE_AS, "Save As...", 263, 58, 50, 14, WS_TABSTOP)
        .TextBox(IDC_WIZ_TEXT, 7, 76, 306, 147, WS_TABSTOP);
    table.Add(page);
}

}  // namespace ostra
