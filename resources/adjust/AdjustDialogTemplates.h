#pragma once
// The dialog templates of OstraCalAdjust: the About box, the COM-port, register and threshold
// dialogs. The program installs its table with Register() once at start-up.
#include "platform/ui/DialogTemplate.h"

namespace adjust {

plat::DialogTemplate AboutDialogTemplate();
plat::DialogTemplate ComPortDialogTemplate();
plat::DialogTemplate RegisterDialogTemplate();
plat::DialogTemplate ThresholdDialogTemplate();

class AdjustDialogs {
public:
    static void AddAll(plat::DialogTemplateTable& table);
    // Fills the program's table and installs it (plat::SetDialogTemplates).
    static void Register();
    static const plat::DialogTemplateTable& Table();
};

}  // namespace adjust
