#pragma once
// The string table of OstraCalAdjust. The program calls Register() once at start-up; from then
// on CString::LoadString finds these texts and no others.
#include <span>
#include <string>

#include "platform/os/CString.h"
#include "platform/os/WinTypes.h"
#include "resources/common/StringTable.h"

namespace adjust {

class AdjustStrings {
public:
    // nullptr when the table has no string `id`.
    static const char* Text(UINT id);
    static const char* Symbol(UINT id);
    static bool Lookup(UINT id, std::string& out);
    static void Register();
    static std::span<const ostra::StringResource> All();
};

// String `id` of the running program's table, or its number when the table lacks it (every
// number the tool uses is in its table; a test checks that).
CString LoadText(UINT id);

}  // namespace adjust
