#pragma once
// The lock that guards every window's model. Held only for short changes and reads, and while
// the display is told of a change; never while a handler runs.
#include <mutex>

namespace plat {

std::recursive_mutex& ModelMutex();

}  // namespace plat
