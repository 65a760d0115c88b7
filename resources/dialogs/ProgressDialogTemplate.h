#pragma once
// The progress dialog's template, 129 "Progress Abort Dialog".
#include "platform/ui/DialogTemplate.h"

namespace ostra {

constexpr UINT IDD_PROGRESS_ABORT = 129;
constexpr int IDC_PROGRESS_ABORT = 1035;
constexpr int IDC_PROGRESS_MESSAGE = 1037;
constexpr int IDC_PROGRESS_BAR = 1038;

plat::DialogTemplate ProgressDialogTemplate();
void AddProgressDialogTemplate(plat::DialogTemplateTable& table);

}  // namespace ostra
