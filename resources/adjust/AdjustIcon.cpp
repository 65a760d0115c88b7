/*
 * Paints the program icon in code, pixel by pixel, into a bitmap that is shared read-only
 * afterwards. Draw works from back to front, so the order of its calls decides what stays visible.
 */
#include "resources/adjust/AdjustIcon.h"

#include "platform/ui/WinMessages.h"
#include "resources/adjust/AdjustResource.h"

namespace adjust {
namespace {

constexpr int kSize = 32;
constexpr COLORREF kBackground = RGB(192, 192, 192);
constexpr COLORREF kBoard = RGB(0, 110, 60);
constexpr COLORREF kBoardEdge = RGB(0, 70, 35);
constexpr COLORREF kGold = RGB(220, 170, 40);
constexpr COLORREF kChip = RGB(30, 30, 30);
constexpr COLORREF kPin = RGB(200, 200, 200);
constexpr COLORREF kKnob = RGB(200, 30, 30);
constexpr COLORREF kSlot = RGB(255, 255, 255);

class Canvas {
public:
    explicit Canvas(plat::BitmapData& bitmap) : m_bitmap(bitmap) {}
    void Set(int x, int y, COLORREF colour) {
        // Points outside the icon are dropped, which keeps the index inside the pixel array. Rows
        // are stored top to bottom: (2, 3) is element 3 * 32 + 2 = 98.
        if (x >= 0 && x < kSize && y >= 0 && y < kSize)
            m_bitmap.pixels[static_cast<size_t>(y * kSize + x)] = colour;
    }
    // Right and bottom are included, so Fill(1, 2, 30, 27) paints 30 by 26 pixels.
    void Fill(int left, int top, int right, int bottom, COLORREF colour) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                Set(x, y, colour);
    }

private:
    plat::BitmapData& m_bitmap;
};

std::shared_ptr<const plat::BitmapData> Draw() {
    auto bitmap = std::make_shared<plat::BitmapData>();
    bitmap->resourceId = IDR_MAINFRAME;
    bitmap->width = kSize;
    bitmap->height = kSize;
    bitmap->pixels.assign(kSize * kSize, kBackground);
    Canvas c(*bitmap);
    c.Fill(1, 2, 30, 27, kBoardEdge);
    // One pixel smaller on each side than the fill before it, which leaves that one showing as a
    // border.
    c.Fill(2, 3, 29, 26, kBoard);
    for (int x = 3; x < 29; x += 3)  // the edge connector's fingers
        c.Fill(x, 27, x + 1, 30, kGold);
    c.Fill(5, 10, 16, 21, kChip);
    for (int i = 0; i < 4; ++i) {  // the chip's pins on both sides
        c.Fill(3, 11 + 3 * i, 4, 11 + 3 * i, kPin);
        c.Fill(17, 11 + 3 * i, 18, 11 + 3 * i, kPin);
    }
    for (int y = -4; y <= 4; ++y)  // the trimmer: a round knob with its slot
        for (int x = -4; x <= 4; ++x)
            if (x * x + y * y <= 18)
                c.Set(23 + x, 9 + y, kKnob);
    for (int i = -3; i <= 3; ++i)
        c.Set(23 + i, 9 - i, kSlot);
    c.Fill(20, 17, 26, 18, kGold);  // a trace from the trimmer to the chip
    c.Fill(19, 14, 20, 18, kGold);
    return bitmap;
}

}  // namespace

std::shared_ptr<const plat::BitmapData> ProgramIconBitmap() {
    // Drawn on the first call only; later callers share the same bitmap.
    static const std::shared_ptr<const plat::BitmapData> icon = Draw();
    return icon;
}

}  // namespace adjust
