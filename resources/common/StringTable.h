#pragma once
// What a program's string table is made of: one entry per string resource (number, symbol and
// text), and the lookup over a table. Each program keeps a table of its own and installs its
// lookup with plat::SetStringLookup at start-up, so neither program carries the other's texts.
#include <span>

#include "platform/os/WinTypes.h"

namespace ostra {

struct StringResource {
    UINT id;
    const char* symbol;
    const char* text;
};

// The entry `id` of `table`; nullptr when there is none.
const StringResource* FindStringResource(std::span<const StringResource> table, UINT id);

}  // namespace ostra
