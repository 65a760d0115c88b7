#pragma once
// The program icon of OstraCalAdjust: the fixture board with a trimmer on it, 32 x 32 pixels.
#include <memory>

#include "platform/ui/DisplayList.h"

namespace adjust {

std::shared_ptr<const plat::BitmapData> ProgramIconBitmap();

}  // namespace adjust
