// Icons drawn from shapes: smooth edges at every size, transparent where no shape lies, each
// shape over the ones before it.
#include "platform/ui/VectorIcon.h"

#include <gtest/gtest.h>

#include "platform/ui/WinMessages.h"

namespace {

size_t At(const plat::BitmapData& b, int x, int y) {
    return static_cast<size_t>(y * b.width + x);
}

TEST(VectorIcon, ShapesAreDrawnInOrderWithSmoothEdgesAndTransparencyAround) {
    plat::VectorIcon icon;
    icon.RoundedRect(0.1, 0.1, 0.9, 0.9, 0.2, {0, 0, 255}, {0, 0, 255})
        .Circle(0.5, 0.5, 0.2, {0, 255, 0})
        .Polyline({{0.2, 0.8}, {0.8, 0.8}}, 0.1, {255, 0, 0, 128});
    for (int size : {16, 32, 64}) {
        SCOPED_TRACE(size);
        const plat::BitmapData b = icon.Render(size, 128);
        EXPECT_EQ(b.width, size);
        EXPECT_EQ(b.height, size);
        EXPECT_EQ(b.resourceId, 128u);
        ASSERT_EQ(b.pixels.size(), static_cast<size_t>(size * size));
        ASSERT_EQ(b.alpha.size(), b.pixels.size());
        // Outside every shape, and in the rounded-off corner of the rectangle.
        EXPECT_EQ(b.alpha[At(b, 0, 0)], 0);
        EXPECT_EQ(b.alpha[At(b, size * 12 / 100, size * 12 / 100)], 0);
        // Inside: the circle over the rectangle.
        EXPECT_EQ(b.alpha[At(b, size / 2, size / 2)], 255);
        EXPECT_EQ(b.pixels[At(b, size / 2, size / 2)], RGB(0, 255, 0));
        EXPECT_EQ(b.pixels[At(b, size / 8, size / 2)], RGB(0, 0, 255));
        // A half-opaque line over the rectangle mixes with it.
        const COLORREF mixed = b.pixels[At(b, size / 2, size * 8 / 10)];
        EXPECT_NEAR(GetRValue(mixed), 128, 8);
        EXPECT_NEAR(GetBValue(mixed), 127, 8);
        // The rectangle's left edge, at 0.1 of the width, cuts through pixels: partly covered.
        bool partial = false;
        for (int x = 0; x < size / 4; ++x) {
            const uint8_t a = b.alpha[At(b, x, size / 2)];
            partial = partial || (a > 0 && a < 255);
        }
        EXPECT_TRUE(partial || (size * 10) % 100 == 0) << "no smooth edge";
    }
}

TEST(VectorIcon, AGradientRunsFromTheTopColourToTheBottomColour) {
    plat::VectorIcon icon;
    icon.RoundedRect(0, 0, 1, 1, 0, {0, 0, 0}, {200, 100, 0});
    const plat::BitmapData b = icon.Render(20);
    EXPECT_LT(GetRValue(b.pixels[At(b, 10, 0)]), 10);
    EXPECT_NEAR(GetRValue(b.pixels[At(b, 10, 10)]), 100, 6);
    EXPECT_GT(GetRValue(b.pixels[At(b, 10, 19)]), 190);
    EXPECT_NEAR(GetGValue(b.pixels[At(b, 10, 19)]), 97, 4);
}

}  // namespace
