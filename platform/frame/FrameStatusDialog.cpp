/*
 * Shows why a frame session failed to open and ends with the id of the button pressed, leaving the
 * caller to act on it.
 */
#include "platform/frame/FrameStatusDialog.h"

#include "platform/frame/FrameDialogTemplates.h"

namespace plat {

FrameStatusDialog::FrameStatusDialog(const CString& appName, const CString& host, const CString& reason)
    : CDialog(IDD_FRAME_STATUS), m_appName(appName), m_host(host), m_reason(reason) {
    // The three ids need a mapping to close the dialog with their own value; each handler keeps
    // its own copy of the answer, since the loop variable is gone when a button is clicked.
    for (int answer : {IDRETRY, IDYES, IDABORT})
        MapClick(static_cast<UINT>(answer), [this, answer] { EndDialog(answer); });
}

BOOL FrameStatusDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    const char* app = m_appName.IsEmpty() ? "The program" : static_cast<const char*>(m_appName);
    CString caption;
    caption.Format("%s - Instrument Frame", app);
    SetWindowText(caption);
    CString text;
    if (m_host.IsEmpty())
        text.Format("%s could not open a session with the local instrument frame.", app);
    else
        text.Format("%s could not open a session with the instrument frame on host \"%s\".", app,
                    static_cast<const char*>(m_host));
    SetDlgItemText(IDC_FRAME_STATUS_TEXT, text);
    SetDlgItemText(IDC_FRAME_STATUS_REASON, m_reason);
    return TRUE;
}

}  // namespace plat
