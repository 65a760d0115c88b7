/*
 * Turns lamp pictures drawn as text into pixel bitmaps and gives them out by resource id. Register
 * installs Find as the platform's bitmap lookup. The first call of Find converts all the drawings,
 * and later calls hand out the same shared, read-only bitmaps.
 */
#include "resources/bitmaps/OstracalBitmaps.h"

#include <vector>

namespace ostra {
namespace {

// Every row string must have at least kLampWidth characters, because MakeLamp reads that many
// without looking for the end of the string.
constexpr int kLampWidth = 10;
constexpr int kLampHeight = 16;
constexpr COLORREF kBackground = RGB(192, 192, 192);
constexpr COLORREF kInk = RGB(0, 0, 0);

// Each lamp drawn as text, one row per line: '#' is ink, '.' the transparent background.
const char* const kHigh[kLampHeight] = {
    "..........", "..........", ".########.", ".########.", "..........", "..........",
    "..........", "..........", "..........", "..........", "..........", "..........",
    "..........", "..........", "..........", "..........",
};
const char* const kLow[kLampHeight] = {
    "..........", "..........", "..........", "..........", "..........", "..........",
    "..........", "..........", "..........", "..........", ".########.", ".########.",
    ".########.", ".########.", "..........", "..........",
};
const char* const kActive[kLampHeight] = {
    "....##....", "...####...", "..######..", ".##.##.##.", "....##....", "....##....",
    "....##....", "....##....", "....##....", "....##....", "....##....", "....##....",
    ".##.##.##.", "..######..", "...####...", "....##....",
};

// Pixels are stored row by row from the top, left to right. The array reference in the parameter
// makes the compiler insist on exactly kLampHeight rows. In kHigh, ink in columns 1 to 8 of row 2
// becomes pixels 21 to 28.
std::shared_ptr<const plat::BitmapData> MakeLamp(UINT id, const char* const (&rows)[kLampHeight]) {
    auto bitmap = std::make_shared<plat::BitmapData>();
    bitmap->resourceId = id;
    bitmap->width = kLampWidth;
    bitmap->height = kLampHeight;
    bitmap->pixels.reserve(kLampWidth * kLampHeight);
    for (const char* row : rows) {
        // Only '#' gives ink; any other character counts as background.
        for (int x = 0; x < kLampWidth; ++x)
            bitmap->pixels.push_back(row[x] == '#' ? kInk : kBackground);
    }
    return bitmap;
}

}  // namespace

// The statics are built once, whichever id is asked for first, and live until the program ends, so
// callers can share them without copying.
std::shared_ptr<const plat::BitmapData> OstracalBitmaps::Find(UINT id) {
    static const std::shared_ptr<const plat::BitmapData> high = MakeLamp(IDB_LAMP_HIGH, kHigh);
    static const std::shared_ptr<const plat::BitmapData> low = MakeLamp(IDB_LAMP_LOW, kLow);
    static const std::shared_ptr<const plat::BitmapData> active = MakeLamp(IDB_LAMP_ACTIVE, kActive);
    switch (id) {
    case IDB_LAMP_HIGH:
        return high;
    case IDB_LAMP_LOW:
        return low;
    case IDB_LAMP_ACTIVE:
        return active;
    default:
        return nullptr;
    }
}

void OstracalBitmaps::Register() {
    plat::SetBitmapLookup(&OstracalBitmaps::Find);
}

}  // namespace ostra
