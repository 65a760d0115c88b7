#pragma once
// The wizard's last page: every result of the run with the date and the operator's name, the
// button that saves them to a text file and the one that writes the run's printable report.
#include "platform/ui/DialogTemplate.h"

namespace ostra {

constexpr UINT IDD_WIZ_FINISH_PAGE = 131;

constexpr int IDC_FINISH_DATE = 1023;
constexpr int IDC_FINISH_BY = 1021;
constexpr int IDC_FINISH_SAVE_AS = 1017;
constexpr int IDC_FINISH_REPORT = 1018;

void AddWizardFinishPage(plat::DialogTemplateTable& table);

}  // namespace ostra
