/*
 * Draws a button from up to four state bitmaps, leaving one colour out. DrawItem picks the bitmap
 * and fills the background; DrawTransparentBitmap copies it through a memory context, and
 * DrawBitmapResource uses the same copy for a bitmap loaded for one call.
 */
#include "wizard/CutBitmapButton.h"

#include "platform/ui/CDC.h"

// The state's bitmap when there is one: selected, then focused, then disabled; else the normal.
void CutBitmapButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    CBitmap* bitmap = &m_bitmap;
    // A state without a loaded bitmap falls through to the next test, so a pressed button that has
    // focus can show the focus bitmap.
    if ((dis->itemState & ODS_SELECTED) && m_bitmapSel.IsLoaded())
        bitmap = &m_bitmapSel;
    else if ((dis->itemState & ODS_FOCUS) && m_bitmapFocus.IsLoaded())
        bitmap = &m_bitmapFocus;
    else if ((dis->itemState & ODS_DISABLED) && m_bitmapDisabled.IsLoaded())
        bitmap = &m_bitmapDisabled;
    CDC* dc = CDC::FromHandle(dis->hDC);
    const CRect item(dis->rcItem);
    dc->FillSolidRect(&item, dc->GetBkColor());
    DrawTransparentBitmap(dc, bitmap, item.left, item.top);
}

void CutBitmapButton::DrawTransparentBitmap(CDC* dc, CBitmap* bitmap, int left, int top) {
    if (!dc || !bitmap)
        return;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(bitmap);
    if (!old)
        return;
    const CSize size = bitmap->GetBitmapDimension();
    dc->TransparentBlt(left, top, size.cx, size.cy, &memory, 0, 0, size.cx, size.cy, kTransparentColor);
    // The old bitmap goes back first, as a bitmap still selected into a context cannot be deleted.
    memory.SelectObject(old);
}

BOOL CutBitmapButton::DrawBitmapResource(CDC* dc, UINT bitmapId, const CRect& rect) {
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(bitmapId))
        return FALSE;
    DrawTransparentBitmap(dc, &bitmap, rect.left, rect.top);
    return TRUE;
}
