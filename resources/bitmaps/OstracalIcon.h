#pragma once
// The program icon of OSTRACAL: a deep blue tile with a digital signal on it (the analyzer's
// acquisition modules) and a green check badge (verified and calibrated). Drawn from shapes at
// any size: windows use the 32-pixel picture, desktop entries the sizes of the icon themes.
#include <memory>

#include "platform/ui/DisplayList.h"
#include "platform/ui/VectorIcon.h"

namespace ostra {

const plat::VectorIcon& OstracalIconDesign();
// The icon at size x size pixels, with the program icon's resource id.
std::shared_ptr<const plat::BitmapData> OstracalIcon(int size);

// The sizes icon themes ask for, smallest first.
constexpr int kIconThemeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace ostra
