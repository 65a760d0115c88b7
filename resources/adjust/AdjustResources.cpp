/*
 * Hands the program's resources to the platform layer through process-wide registration calls.
 * Menus and accelerators go in as lookup functions, whereas the icon bitmap is fetched at once,
 * during the call.
 */
#include "resources/adjust/AdjustResources.h"

#include "platform/ui/CMenu.h"
#include "resources/adjust/AdjustDialogTemplates.h"
#include "resources/adjust/AdjustIcon.h"
#include "resources/adjust/AdjustMenus.h"
#include "resources/adjust/AdjustStrings.h"

namespace adjust {

void RegisterAdjustResources() {
    AdjustStrings::Register();
    plat::SetMenuLookup(&MenuResource);
    plat::SetAcceleratorLookup(&AcceleratorResource);
    AdjustDialogs::Register();
    plat::SetProgramIcon(ProgramIconBitmap());
}

}  // namespace adjust
