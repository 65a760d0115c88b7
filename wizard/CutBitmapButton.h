#pragma once
// The small owner-drawn bitmap button of the probe activity monitor's channel lamps. It draws the
// bitmap of its state over the device context's background colour, with the lamp bitmaps' light
// grey (RGB 192, 192, 192) left transparent, so a lamp takes the colour of the row behind it.
#include "platform/ui/CBitmapButton.h"
#include "platform/ui/CRect.h"

class CDC;

class CutBitmapButton : public CBitmapButton {
public:
    // The colour that DrawTransparentBitmap leaves out.
    static constexpr COLORREF kTransparentColor = RGB(192, 192, 192);

    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    // Copies the whole bitmap with its top-left corner at (left, top); nothing when the bitmap
    // cannot be selected into a memory context.
    static void DrawTransparentBitmap(CDC* dc, CBitmap* bitmap, int left, int top);
    // Loads the bitmap resource and draws it at the rectangle's top-left corner; FALSE when the
    // resource cannot be loaded.
    static BOOL DrawBitmapResource(CDC* dc, UINT bitmapId, const CRect& rect);
};
