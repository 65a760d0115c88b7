#pragma once
// The host-selection component: decides which instrument frame a program binds to.
//   AutoStart       IDOK at once, without showing anything, when the local frame's server
//                   answers; IDCANCEL otherwise (the caller then offers the host list).
//   HostSelDialog   the host list: IDOK for the local frame, IDYES for a host (hostName),
//                   IDCANCEL.
//   StatusDialog    after a failed open: IDRETRY, IDYES (another host), IDABORT (go on without a
//                   session) or IDCANCEL.
//   OstraStarted    notes the host a session was opened with; the host list offers it first next
//                   time ([Frame] LastHost in OstraPlatform.ini).
//   UpdateVisaRM    points the VISA layer at the active session's frame server again (the local
//                   one without a session).
// The boolean arguments are accepted and have no effect. Hosts and their addresses come from
// [Frame] in OstraPlatform.ini (platform/frame/OstraFrame.h).
#include "platform/os/CString.h"
#include "platform/ui/DialogTemplate.h"

class OstraFrameDlg {
public:
    OstraFrameDlg() = default;

    int AutoStart(int appId);
    int HostSelDialog(int appId, bool flag, const CString& appName);
    void OstraStarted(int appId, bool flag, const CString& host);
    int StatusDialog(int appId, bool flag, const CString& appName, const CString& host);
    void UpdateVisaRM(bool update);

    // The host picked in the host list (empty for the local frame).
    CString hostName;

    // The component's dialog templates, for the program's table.
    static void AddTemplates(plat::DialogTemplateTable& table);
};
