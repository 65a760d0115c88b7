#pragma once
// The templates of the application shell: the main dialog and its About box.
#include "platform/ui/DialogTemplate.h"

namespace ostra {

constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDD_OSTRACAL_DIALOG = 102;
constexpr UINT IDR_MAINFRAME = 128;  // the program icon

// Controls of the main dialog.
constexpr int IDC_INSTRUCTIONS = 1000;
constexpr int IDC_BUTTON_VERIFY_WIZARD = 1001;
constexpr int IDC_BUTTON_ADJUST_WIZARD = 1002;
constexpr int IDC_BUTTON_ABOUT_HELP = 1003;
constexpr int IDC_BUTTON_CERTIFY_WIZARD = 1004;
constexpr int IDC_MODULE_LIST = 1005;
// The About box's notice of a run at a time scale other than 1 (empty otherwise).
constexpr int IDC_ABOUT_TIME_SCALE = 1006;

// The About box's version line.
constexpr const char* kOstracalVersion = "5.6.047.0";

plat::DialogTemplate MainDialogTemplate();
plat::DialogTemplate AboutDialogTemplate();
void AddAppDialogTemplates(plat::DialogTemplateTable& table);

}  // namespace ostra
