// The program's side of the frame server's control line: the attributes of an "OK" or "RSRC"
// answer (MANF, MODEL, SLOT, INTF, CONFIRM and any the server adds) on any words. What parses
// says the same when written back in the server's own form.
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/visa/FrameServerClient.h"

namespace {

std::string Written(const plat::FrameResourceInfo& info) {
    return "MANF=" + std::to_string(info.manfId) + " MODEL=" + std::to_string(info.modelCode) +
           " SLOT=" + std::to_string(info.slot) + " INTF=" + std::to_string(info.interfaceNumber) +
           " CONFIRM=" + (info.confirmWrites ? "1" : "0");
}

bool Same(const plat::FrameResourceInfo& a, const plat::FrameResourceInfo& b) {
    return a.manfId == b.manfId && a.modelCode == b.modelCode && a.slot == b.slot &&
           a.interfaceNumber == b.interfaceNumber && a.confirmWrites == b.confirmWrites;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string words(reinterpret_cast<const char*>(data), size);
    plat::FrameResourceInfo parsed;
    if (!plat::FrameServerClient::ParseAttributes(words, parsed))
        return 0;
    plat::FrameResourceInfo again;
    fuzz::Check(plat::FrameServerClient::ParseAttributes(Written(parsed), again),
                "attributes written in the server's form parse");
    fuzz::Check(Same(parsed, again), "attributes written back read the same");
    return 0;
}
