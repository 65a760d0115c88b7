#pragma once
// Static text (and the icon static). Its colours come from the parent's OnCtlColor, asked
// whenever the parent paints.
#include "platform/ui/CWnd.h"

class CStatic : public CWnd {
public:
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = IDC_STATIC);
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
};
