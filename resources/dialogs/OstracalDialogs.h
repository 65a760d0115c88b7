#pragma once
// Every dialog template of OSTRACAL. The program calls Register() once at start-up, before its
// first window. A dialog family is a file pair <Family>.h/.cpp in this folder whose .cpp defines
// ostra::Add<Family>(plat::DialogTemplateTable&); the build registers every such file by name.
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
