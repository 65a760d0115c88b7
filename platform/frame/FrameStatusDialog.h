#pragma once
// Tells that a frame session could not be opened, and why, and offers what the start-up can do:
// Retry (IDRETRY), another host (IDYES), go on without a session (IDABORT), Cancel (IDCANCEL).
#include "platform/ui/CDialog.h"

namespace plat {

class FrameStatusDialog : public CDialog {
public:
    FrameStatusDialog(const CString& appName, const CString& host, const CString& reason);

    BOOL OnInitDialog() override;

private:
    CString m_appName;
    CString m_host;
    CString m_reason;
};

}  // namespace plat
