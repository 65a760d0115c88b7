#pragma once
// The bitmap resources of OSTRACAL. The program calls Register() once at start-up; from then on
// CBitmap::LoadBitmap and the displays find them.
#include <memory>

#include "platform/ui/DisplayList.h"

namespace ostra {

// The channel lamps of the probe activity monitor, 10 by 16 pixels, black on the transparent
// light grey: a thin bar near the top (high), a thick bar in the lower part (low), a vertical
// double-headed arrow (toggling).
constexpr UINT IDB_LAMP_HIGH = 1112;
constexpr UINT IDB_LAMP_LOW = 1113;
constexpr UINT IDB_LAMP_ACTIVE = 1114;

class OstracalBitmaps {
public:
    // Null for an id the program has no bitmap for.
    static std::shared_ptr<const plat::BitmapData> Find(UINT id);
    static void Register();
};

}  // namespace ostra
