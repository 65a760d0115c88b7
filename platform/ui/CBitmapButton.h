#pragma once
// An owner-drawn button with up to four bitmaps: normal, selected (pressed), focused and
// disabled. The framework calls DrawItem whenever the button must be drawn (created, state or
// bitmaps changed, parent repainted); what it draws becomes the button's display list. The
// default DrawItem draws the bitmap for the state (selected, else focused, else disabled,
// else normal, falling back to normal when one is missing).
#include "platform/ui/CButton.h"
#include "platform/ui/CGdiObject.h"

class CBitmapButton : public CButton {
public:
    BOOL LoadBitmaps(UINT normalId, UINT selectedId = 0, UINT focusId = 0, UINT disabledId = 0);
    // Binds to button `id` of `parent` and loads the bitmaps given.
    BOOL AutoLoad(UINT id, CWnd* parent, UINT normalId = 0, UINT selectedId = 0, UINT focusId = 0,
                  UINT disabledId = 0);
    void SizeToContent();
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    // The bitmaps, public as the framework's are.
    CBitmap m_bitmap;
    CBitmap m_bitmapSel;
    CBitmap m_bitmapFocus;
    CBitmap m_bitmapDisabled;

protected:
    void OnSubclassed() override;
};
