#include "resources/dialogs/WizardPageTemplates.h"

namespace ostra {
namespace {

// The title, the module's slot, type and serial number, the text box that fills the page and the
// status line; the Probe Activity Monitor button stays hidden until the page shows it.
plat::DialogTemplate ConnectionPage(UINT id) {
    plat::DialogTemplate page(id, "", kWizardPageWidth, kWizardPageHeight, WS_CHILD);
    page.Static(IDC_WIZ_TITLE, "", 7, 5, 306, 10, SS_NOPREFIX)
        .Static(IDC_WIZ_SLOT_MODULE, "", 7, 18, 200, 8, SS_NOPREFIX)
        .Static(IDC_WIZ_SERIAL, "", 7, 28, 200, 8, SS_NOPREFIX)
        .Button(IDC_BUTTON_PROBE_ACTIVITY, "Probe Activity Monitor", 213, 18, 100, 14, WS_TABSTOP)
        .Hidden()
        .TextBox(IDC_WIZ_TEXT, 7, 42, 306, 166, WS_TABSTOP)
        .Static(IDC_WIZ_STATUS_LABEL, "Status:", 7, 214, 26, 8)
        .Static(IDC_WIZ_STATUS, "", 36, 214, 200, 8, SS_NOPREFIX);
    return page;
}

}  // namespace

void AddWizardPageTemplates(plat::DialogTemplateTable& table) {
    table.Add(ConnectionPage(IDD_WIZ_INSTRUCTION_PAGE));
    table.Add(ConnectionPage(IDD_WIZ_RESULT_PAGE));
}

}  // namespace ostra
