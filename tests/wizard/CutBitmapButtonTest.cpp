// The lamp button's drawing: which bitmap each state draws (falling back to the normal one), the
// fill behind it and the colour-keyed copy; and the lamp bitmaps themselves.
#include "wizard/CutBitmapButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "platform/ui/CDC.h"
#include "resources/bitmaps/OstracalBitmaps.h"

namespace {

std::shared_ptr<const plat::BitmapData> TestBitmap(UINT id) {
    auto bitmap = std::make_shared<plat::BitmapData>();
    // The id is copied into the recorded paint operation, which is how a test tells which bitmap
    // was drawn.
    bitmap->resourceId = id;
    bitmap->width = 10;
    bitmap->height = 16;
    // 10 by 16 gives 160 pixels. The grey is the button's transparent colour.
    bitmap->pixels.assign(160, RGB(192, 192, 192));
    return bitmap;
}

// Draws the button in `state` into a recording context whose background is `background`.
plat::DisplayList Draw(CutBitmapButton& button, UINT state, COLORREF background = RGB(240, 240, 240)) {
    CDC dc;
    dc.SetBkColor(background);
    DRAWITEMSTRUCT dis;
    dis.itemState = state;
    dis.hDC = &dc;
    // The item is 20 by 20 and away from the origin, so a bitmap stretched to the item or drawn at
    // (0, 0) would show up in the recorded rectangle.
    dis.rcItem = CRect(2, 3, 22, 23);
    button.DrawItem(&dis);
    return dc.Recorded();
}

UINT DrawnBitmap(const plat::DisplayList& list) {
    for (const plat::PaintOp& op : list) {
        if (op.kind == plat::PaintOp::Kind::Bitmap)
            return op.resourceId;
    }
    // 0 means that no bitmap was drawn; the test bitmaps have ids from 1 up, so the two can't be
    // confused.
    return 0;
}

TEST(CutBitmapButtonTest, EachStateDrawsItsBitmapOrTheNormalOne) {
    CutBitmapButton all;
    all.m_bitmap.Attach(TestBitmap(1));
    all.m_bitmapSel.Attach(TestBitmap(2));
    all.m_bitmapFocus.Attach(TestBitmap(3));
    all.m_bitmapDisabled.Attach(TestBitmap(4));
    CutBitmapButton normalOnly;
    normalOnly.m_bitmap.Attach(TestBitmap(1));

    struct Case {
        UINT state;
        UINT withAll;
        UINT withNormalOnly;
    };
    // The combined rows fix the priority: selected wins over focus, and focus over disabled. With
    // all three flags set, bitmap 2 is expected.
    const Case cases[] = {
        {0, 1, 1},
        {ODS_SELECTED, 2, 1},
        {ODS_FOCUS, 3, 1},
        {ODS_DISABLED, 4, 1},
        {ODS_SELECTED | ODS_FOCUS | ODS_DISABLED, 2, 1},
        {ODS_FOCUS | ODS_DISABLED, 3, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrawnBitmap(Draw(all, c.state)), c.withAll) << c.state;
        EXPECT_EQ(DrawnBitmap(Draw(normalOnly, c.state)), c.withNormalOnly) << c.state;
    }
}

TEST(CutBitmapButtonTest, FillsWithTheBackgroundThenCopiesTheBitmapColourKeyed) {
    CutBitmapButton lamp;
    lamp.m_bitmap.Attach(TestBitmap(7));
    const plat::DisplayList list = Draw(lamp, 0, RGB(10, 20, 30));
    // The order matters: a fill after the copy would cover the bitmap. The size is asserted
    // because both entries are indexed below.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, plat::PaintOp::Kind::FillRect);
    EXPECT_EQ(list[0].rect, CRect(2, 3, 22, 23));
    EXPECT_EQ(list[0].color, RGB(10, 20, 30));
    // The bitmap's 10 by 16 pixels are added to the corner (2, 3), which gives the right and
    // bottom edges 12 and 19.
    EXPECT_EQ(list[1].kind, plat::PaintOp::Kind::Bitmap);
    // The whole bitmap at the item's top-left corner, whatever the item's size.
    EXPECT_EQ(list[1].rect, CRect(2, 3, 12, 19));
    EXPECT_TRUE(list[1].transparent);
    EXPECT_EQ(list[1].key, RGB(192, 192, 192));
}

TEST(CutBitmapButtonTest, NothingIsCopiedFromAMissingBitmap) {
    CutBitmapButton empty;
    const plat::DisplayList list = Draw(empty, ODS_DISABLED);
    ASSERT_EQ(list.size(), 1u);  // the fill only
    EXPECT_EQ(list[0].kind, plat::PaintOp::Kind::FillRect);

    // The copy is called directly here, without DrawItem and its fill, so a bitmap with no data
    // must leave the recording empty.
    CDC dc;
    CBitmap unloaded;
    CutBitmapButton::DrawTransparentBitmap(&dc, &unloaded, 0, 0);
    EXPECT_TRUE(dc.Recorded().empty());
}

TEST(CutBitmapButtonTest, DrawBitmapResourceLoadsTheLampsOfTheProgram) {
    // Must come before the drawing calls, which find their bitmaps by id.
    ostra::OstracalBitmaps::Register();
    CDC dc;
    // An id with no bitmap returns false and records nothing.
    EXPECT_FALSE(CutBitmapButton::DrawBitmapResource(&dc, 4242, CRect(0, 0, 10, 16)));
    EXPECT_TRUE(dc.Recorded().empty());
    ASSERT_TRUE(CutBitmapButton::DrawBitmapResource(&dc, ostra::IDB_LAMP_ACTIVE, CRect(5, 6, 40, 40)));
    ASSERT_EQ(dc.Recorded().size(), 1u);
    EXPECT_EQ(dc.Recorded()[0].resourceId, ostra::IDB_LAMP_ACTIVE);
    EXPECT_EQ(dc.Recorded()[0].rect, CRect(5, 6, 15, 22));
    // The lookup is set by a free function and not on `dc`, so it is cleared for the tests that
    // run later.
    plat::SetBitmapLookup(nullptr);
}

TEST(CutBitmapButtonTest, TheThreeLampsAreBlackOnTheTransparentGrey) {
    // A set keeps equal pixel arrays once, so a size of 3 at the end proves that no two lamps look
    // alike.
    std::set<std::vector<COLORREF>> distinct;
    for (UINT id : {ostra::IDB_LAMP_HIGH, ostra::IDB_LAMP_LOW, ostra::IDB_LAMP_ACTIVE}) {
        auto lamp = ostra::OstracalBitmaps::Find(id);
        ASSERT_NE(lamp, nullptr) << id;
        EXPECT_EQ(lamp->width, 10);
        EXPECT_EQ(lamp->height, 16);
        ASSERT_EQ(lamp->pixels.size(), 160u);
        int ink = 0;
        for (COLORREF pixel : lamp->pixels) {
            EXPECT_TRUE(pixel == RGB(0, 0, 0) || pixel == CutBitmapButton::kTransparentColor);
            ink += pixel == RGB(0, 0, 0) ? 1 : 0;
        }
        // At least 9 black pixels, so that a blank or nearly blank lamp fails.
        EXPECT_GT(ink, 8) << id;
        distinct.insert(lamp->pixels);
    }
    EXPECT_EQ(distinct.size(), 3u);
    // The low lamp's bar is in the lower half, the high lamp's in the upper half.
    auto low = ostra::OstracalBitmaps::Find(ostra::IDB_LAMP_LOW);
    auto high = ostra::OstracalBitmaps::Find(ostra::IDB_LAMP_HIGH);
    // Pixels are stored row by row, so the index is row * 10 + column: 125 is row 12, column 5,
    // and 25 is row 2, column 5. Rows 8 to 15 are the lower half.
    EXPECT_EQ(low->pixels[12 * 10 + 5], RGB(0, 0, 0));
    EXPECT_EQ(low->pixels[2 * 10 + 5], CutBitmapButton::kTransparentColor);
    EXPECT_EQ(high->pixels[2 * 10 + 5], RGB(0, 0, 0));
    EXPECT_EQ(high->pixels[12 * 10 + 5], CutBitmapButton::kTransparentColor);
    EXPECT_EQ(ostra::OstracalBitmaps::Find(1115), nullptr);
}

}  // namespace
