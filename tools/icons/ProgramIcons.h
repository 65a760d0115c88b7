#pragma once
// The program icons the desktop entries show, by program name ("ostracal"); null for a name
// without one.
#include <memory>
#include <string>

#include "platform/ui/DisplayList.h"

namespace ostra_tools {

std::shared_ptr<const plat::BitmapData> ProgramIconByName(const std::string& program);

}  // namespace ostra_tools
