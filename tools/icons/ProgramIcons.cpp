/*
 * Matches the program name exactly; only the ostracal icon uses the size asked for, while the
 * ostracaladjust bitmap ignores it.
 */
#include "tools/icons/ProgramIcons.h"

#include "resources/adjust/AdjustIcon.h"
#include "resources/bitmaps/OstracalIcon.h"

namespace ostra_tools {

std::shared_ptr<const plat::BitmapData> ProgramIconByName(const std::string& program, int size) {
    if (program == "ostracal")
        return ostra::OstracalIcon(size);
    if (program == "ostracaladjust")
        return adjust::ProgramIconBitmap();
    return nullptr;
}

}  // namespace ostra_tools
