#pragma once
// The string table of OSTRACAL: text and symbol of every string resource. The program calls
// Register() once at start-up; from then on CString::LoadString finds these texts.
#include <span>
#include <string>

#include "platform/os/WinTypes.h"
#include "resources/common/StringTable.h"

namespace ostra {

class OstracalStrings {
public:
    // nullptr when the table has no string `id`.
    static const char* Text(UINT id);
    static const char* Symbol(UINT id);
    // The table's lookup in the form plat::SetStringLookup takes.
    static bool Lookup(UINT id, std::string& out);
    static void Register();
    static std::span<const StringResource> All();
};

}  // namespace ostra
