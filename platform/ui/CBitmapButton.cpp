/*
 * Keeps up to four bitmaps, mirrors their ids in the window's model, and paints the one that fits
 * the button's state by copying it from a memory DC. AutoLoad binds to the dialog item first, then
 * loads, then resizes, because the size comes from the normal bitmap.
 */
#include "platform/ui/CBitmapButton.h"

#include "platform/ui/CDC.h"

using plat::WindowState;

BOOL CBitmapButton::LoadBitmaps(UINT normalId, UINT selectedId, UINT focusId, UINT disabledId) {
    m_bitmap.DeleteObject();
    m_bitmapSel.DeleteObject();
    m_bitmapFocus.DeleteObject();
    m_bitmapDisabled.DeleteObject();
    // The result reports on the normal bitmap alone; a failed load of another one goes unreported
    // here.
    BOOL ok = m_bitmap.LoadBitmap(normalId);
    if (selectedId)
        m_bitmapSel.LoadBitmap(selectedId);
    if (focusId)
        m_bitmapFocus.LoadBitmap(focusId);
    if (disabledId)
        m_bitmapDisabled.LoadBitmap(disabledId);
    UpdateModel(plat::ChangePaint, [&](WindowState& s) {
        s.bitmaps[0] = normalId;
        s.bitmaps[1] = selectedId;
        s.bitmaps[2] = focusId;
        s.bitmaps[3] = disabledId;
    });
    Invalidate();
    return ok;
}

BOOL CBitmapButton::AutoLoad(UINT id, CWnd* parent, UINT normalId, UINT selectedId, UINT focusId,
                             UINT disabledId) {
    if (!SubclassDlgItem(id, parent))
        return FALSE;
    if (!normalId)
        return TRUE;
    BOOL ok = LoadBitmaps(normalId, selectedId, focusId, disabledId);
    SizeToContent();
    return ok;
}

void CBitmapButton::SizeToContent() {
    CSize size = m_bitmap.GetBitmapDimension();
    if (size.cx <= 0)
        return;
    CRect r = ReadModel([](const WindowState& s) { return s.rect; });
    MoveWindow(r.left, r.top, size.cx, size.cy);
}

void CBitmapButton::OnSubclassed() {
    UpdateModel(plat::ChangeStyle, [](WindowState& s) {
        s.kind = plat::WindowKind::BitmapButton;
        // Swaps only the type bits, so the other style bits the control had are kept.
        s.style = (s.style & ~BS_TYPEMASK) | BS_OWNERDRAW;
    });
    Invalidate();
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    CBitmap* bitmap = &m_bitmap;
    // The order decides when several states hold: pressed and focused without a selected bitmap
    // shows the focus bitmap.
    if ((dis->itemState & ODS_SELECTED) && m_bitmapSel.IsLoaded())
        bitmap = &m_bitmapSel;
    else if ((dis->itemState & ODS_FOCUS) && m_bitmapFocus.IsLoaded())
        bitmap = &m_bitmapFocus;
    else if ((dis->itemState & ODS_DISABLED) && m_bitmapDisabled.IsLoaded())
        bitmap = &m_bitmapDisabled;
    CDC* dc = CDC::FromHandle(dis->hDC);
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(bitmap);
    if (!old)
        return;
    CRect r(dis->rcItem);
    dc->BitBlt(r.left, r.top, r.Width(), r.Height(), &memory, 0, 0, SRCCOPY);
    // A bitmap must not stay selected in a DC that is about to be destroyed.
    memory.SelectObject(old);
}
