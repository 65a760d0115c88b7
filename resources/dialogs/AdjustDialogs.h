#pragma once
// Every dialog template of OstraCalAdjust: the families in resources/dialogs/adjust/, each a file
// pair <Family>.h/.cpp whose .cpp defines ostra::Add<Family>(plat::DialogTemplateTable&). The
// program calls Register() once at start-up, before its first window.
#include "platform/ui/DialogTemplate.h"

namespace ostra {

class AdjustDialogs {
public:
    static void AddAll(plat::DialogTemplateTable& table);
    // Fills the program's table and installs it (plat::SetDialogTemplates).
    static void Register();
    static const plat::DialogTemplateTable& Table();
};

}  // namespace ostra
