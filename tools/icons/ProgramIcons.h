#pragma once
// The program icons the desktop entries show, by program name ("ostracal"); null for a name
// without one. An icon drawn from shapes comes at the size asked for; a pixel bitmap at its own
// size (the caller scales it up).
#include <memory>
#include <string>

#include "platform/ui/DisplayList.h"

namespace ostra_tools {

std::shared_ptr<const plat::BitmapData> ProgramIconByName(const std::string& program, int size);

}  // namespace ostra_tools
