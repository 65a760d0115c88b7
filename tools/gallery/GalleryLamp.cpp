/*
 * Paints a button as a bitmap on the button-face colour, choosing the disabled bitmap if one is
 * loaded.
 */
#include "tools/gallery/GalleryLamp.h"

#include "platform/ui/CDC.h"

namespace gallery {

void GalleryLamp::DrawItem(LPDRAWITEMSTRUCT dis) {
    CBitmap* bitmap = &m_bitmap;
    if ((dis->itemState & ODS_DISABLED) && m_bitmapDisabled.IsLoaded())
        bitmap = &m_bitmapDisabled;
    CDC* dc = CDC::FromHandle(dis->hDC);
    CRect r(dis->rcItem);
    dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    BITMAP info;
    if (!bitmap->GetBitmap(&info))
        return;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(bitmap);
    if (!old)
        return;
    dc->TransparentBlt(r.left, r.top, info.bmWidth, info.bmHeight, &memory, 0, 0, info.bmWidth, info.bmHeight,
                       RGB(192, 192, 192));
    // The bitmap must be out of the memory DC before that DC goes, as it stays in use for later
    // paints.
    memory.SelectObject(old);
}

}  // namespace gallery
