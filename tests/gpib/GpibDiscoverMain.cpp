// Run under "ostra-bench run": finds the multimeter and the oscilloscope the way the wizard does,
// with nothing but the configuration the bench wrote, takes one reading and prints what it found.
// Exit code 0 when both were found and the reading worked.
#include <cstdio>

#include "gpib/CDmm.h"
#include "gpib/CScope.h"
#include "resources/OstracalStrings.h"

namespace {

bool Find(const char* identity, int preferred, int& primary, int& secondary) {
    CString error;
    primary = preferred;
    if (CGpib::FindInstrument(identity, primary, secondary, error))
        return true;
    primary = -1;
    if (CGpib::FindInstrument(identity, primary, secondary, error))
        return true;
    std::printf("%s\n", error.GetString());
    return false;
}

}  // namespace

int main() {
    ostra::OstracalStrings::Register();
    int dmmPrimary = 0, dmmSecondary = 0, scopePrimary = 0, scopeSecondary = 0;
    if (!Find("34401A", 22, dmmPrimary, dmmSecondary))
        return 1;
    CDmm dmm(dmmPrimary, dmmSecondary);
    if (!Find("ZEN 420", 1, scopePrimary, scopeSecondary))
        return 1;
    CScope scope(scopePrimary, scopeSecondary, nullptr);
    int mv = 0;
    if (!dmm.GetDCmV(10000, 1, mv, 1) || !scope.Connected()) {
        std::printf("%s%s\n", dmm.GetErrorMessage().GetString(), scope.GetErrorMessage().GetString());
        return 1;
    }
    std::printf("multimeter at %d, oscilloscope at %d, reading %d mV\n", dmmPrimary, scopePrimary, mv);
    return 0;
}
