#pragma once
// Every dialog template of OSTRACAL. The program calls Register() once at start-up, before its
// first window; each dialog family adds its templates in AddAll.
#include "platform/ui/DialogTemplate.h"

namespace ostra {

class OstracalDialogs {
public:
    static void AddAll(plat::DialogTemplateTable& table);
    // Fills the program's table and installs it (plat::SetDialogTemplates).
    static void Register();
    static const plat::DialogTemplateTable& Table();
};

}  // namespace ostra
