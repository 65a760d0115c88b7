// The frame window's title; apart from the sessions so that these link without the window
// framework.
#include "module/CciBrinVISASupport.h"

#include "platform/ui/CWnd.h"

void CciBrinVISASupport::SetFrameTitle(CWnd* frame) {
    if (!frame)
        return;
    if (!tLoaded) {
        frame->GetWindowText(TheActiveCciBrinVISASupportTitle);
        tLoaded = 1;
    }
    CString suffix;
    if (!frameName.IsEmpty())
        suffix = frameName;
    else if (Is_OfflineSession())
        suffix = "off-line";
    if (suffix.IsEmpty()) {
        frame->SetWindowText(TheActiveCciBrinVISASupportTitle);
        return;
    }
    CString title;
    title.Format("%s [%s]", static_cast<const char*>(TheActiveCciBrinVISASupportTitle),
                 static_cast<const char*>(suffix));
    frame->SetWindowText(title);
}
