#include "tools/icons/ProgramIcons.h"

#include "platform/ui/UiTypes.h"
#include "resources/adjust/AdjustIcon.h"

namespace ostra_tools {
namespace {

// Stands in for OSTRACAL's own icon until the program has one: a probe lead over a square wave.
std::shared_ptr<const plat::BitmapData> PlaceholderOstracalIcon() {
    constexpr int kSize = 32;
    auto bitmap = std::make_shared<plat::BitmapData>();
    bitmap->width = kSize;
    bitmap->height = kSize;
    bitmap->pixels.assign(kSize * kSize, RGB(0, 40, 90));
    auto set = [&](int x, int y, COLORREF colour) {
        bitmap->pixels[static_cast<size_t>(y * kSize + x)] = colour;
    };
    for (int x = 3; x < 29; ++x) {
        const bool high = (x / 6) % 2 == 1;
        set(x, high ? 9 : 22, RGB(80, 230, 80));
        if (x % 6 == 0)
            for (int y = 9; y <= 22; ++y)
                set(x, y, RGB(80, 230, 80));
    }
    return bitmap;
}

}  // namespace

std::shared_ptr<const plat::BitmapData> ProgramIconByName(const std::string& program) {
    if (program == "ostracal")
        return PlaceholderOstracalIcon();
    if (program == "ostracaladjust")
        return adjust::ProgramIconBitmap();
    return nullptr;
}

}  // namespace ostra_tools
