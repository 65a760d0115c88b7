/*
 * Serves the program's texts from a constant table by linear search. Register hands Lookup to the
 * platform, and CString::LoadString, which LoadText uses, finds its texts through it.
 */
#include "resources/adjust/AdjustStrings.h"

#include "platform/os/CString.h"

namespace adjust {
namespace {

// Each OSTRA_STRING line of the .def file becomes one entry; #symbol stores the symbol's spelling,
// so the symbol itself needs no definition here.
constexpr ostra::StringResource kStrings[] = {
#define OSTRA_STRING(symbol, number, text) {number, #symbol, text},
#include "resources/adjust/strings/adjust.def"
#undef OSTRA_STRING
};

}  // namespace

const char* AdjustStrings::Text(UINT id) {
    const ostra::StringResource* entry = ostra::FindStringResource(kStrings, id);
    return entry ? entry->text : nullptr;
}

const char* AdjustStrings::Symbol(UINT id) {
    const ostra::StringResource* entry = ostra::FindStringResource(kStrings, id);
    return entry ? entry->symbol : nullptr;
}

// On a missing id `out` keeps its old content.
bool AdjustStrings::Lookup(UINT id, std::string& out) {
    const char* text = Text(id);
    if (!text)
        return false;
    out = text;
    return true;
}

void AdjustStrings::Register() {
    plat::SetStringLookup(&AdjustStrings::Lookup);
}

std::span<const ostra::StringResource> AdjustStrings::All() {
    return kStrings;
}

// With no string 7 in the table, LoadText(7) returns "(string 7)", so a gap shows on screen
// instead of an empty text.
CString LoadText(UINT id) {
    CString text;
    if (!text.LoadString(id))
        text.Format("(string %u)", id);
    return text;
}

}  // namespace adjust
