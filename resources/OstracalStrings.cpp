/*
 * Expands the string .def files into one constant table and searches it by number for both text
 * and symbol. Lookup wraps Text for the platform, which calls it once Register has installed it.
 */
#include "resources/OstracalStrings.h"

#include "platform/os/CString.h"

namespace ostra {
namespace {

// These includes mirror those of OstracalResource.h. A .def file added only there gives ids that
// compile but find no text here.
constexpr StringResource kStrings[] = {
#define OSTRA_STRING(symbol, number, text) {number, #symbol, text},
#include "resources/strings/app.def"
#include "resources/strings/module.def"
#include "resources/strings/gpib.def"
#include "resources/strings/fixture.def"
#include "resources/strings/wizard.def"
#include "resources/strings/instructions.def"
#include "resources/strings/procedures.def"
#undef OSTRA_STRING
};

const StringResource* Find(UINT id) {
    return FindStringResource(kStrings, id);
}

}  // namespace

const char* OstracalStrings::Text(UINT id) {
    const StringResource* entry = Find(id);
    return entry ? entry->text : nullptr;
}

const char* OstracalStrings::Symbol(UINT id) {
    const StringResource* entry = Find(id);
    return entry ? entry->symbol : nullptr;
}

bool OstracalStrings::Lookup(UINT id, std::string& out) {
    const char* text = Text(id);
    if (!text)
        return false;
    // An unknown id returns before this copy, so the caller's string keeps its old content.
    out = text;
    return true;
}

void OstracalStrings::Register() {
    plat::SetStringLookup(&OstracalStrings::Lookup);
}

std::span<const StringResource> OstracalStrings::All() {
    return kStrings;
}

}  // namespace ostra
