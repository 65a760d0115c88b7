#pragma once
// The templates of the wizard's connection pages: the instruction page and the results page. Every
// wizard page has the same size and the same header controls; the code addresses them by id.
#include "platform/ui/DialogTemplate.h"

namespace ostra {

constexpr UINT IDD_WIZ_INSTRUCTION_PAGE = 133;
constexpr UINT IDD_WIZ_RESULT_PAGE = 134;

// The size of every wizard page, in dialog units.
constexpr int kWizardPageWidth = 320;
constexpr int kWizardPageHeight = 230;

// The header and status controls every page shares.
constexpr int IDC_WIZ_TITLE = 1006;
constexpr int IDC_WIZ_SLOT_MODULE = 1007;
constexpr int IDC_WIZ_SERIAL = 1008;
constexpr int IDC_WIZ_TEXT = 1009;  // instructions or results
constexpr int IDC_WIZ_STATUS_LABEL = 1010;
constexpr int IDC_WIZ_STATUS = 1011;
constexpr int IDC_BUTTON_PROBE_ACTIVITY = 1110;

void AddWizardPageTemplates(plat::DialogTemplateTable& table);

}  // namespace ostra
