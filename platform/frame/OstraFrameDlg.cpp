#include "platform/frame/OstraFrameDlg.h"

#include "platform/frame/FrameDialogTemplates.h"
#include "platform/frame/FrameHostDialog.h"
#include "platform/frame/FrameStatusDialog.h"
#include "platform/frame/OstraFrame.h"
#include "platform/os/PrivateProfile.h"
#include "platform/visa/FrameServerClient.h"
#include "platform/visa/VisaConfig.h"

void OstraFrameDlg::AddTemplates(plat::DialogTemplateTable& table) {
    table.Add(plat::FrameHostSelectTemplate());
    table.Add(plat::FrameStatusTemplate());
}

int OstraFrameDlg::AutoStart(int appId) {
    std::string address;
    std::string error;
    if (!plat::OstraFrameServerAddress("", address, error))
        return IDCANCEL;
    uint32_t timeoutMs = plat::kVisaDefaultConnectTimeoutMs;
    if (!plat::ReadPlatformNumber("Frame", "ConnectTimeout", plat::kVisaDefaultConnectTimeoutMs, 1, 600000,
                                  timeoutMs))
        return IDCANCEL;
    // A probe: a frame session opened and closed again at once. A server that answers with a
    // refusal is there: the local frame is taken, and opening it shows the server's reason.
    plat::TcpConnection probe;
    int frames = 0;
    bool refused = false;
    if (!plat::FrameServerClient::Hello(address, appId, timeoutMs, probe, frames, error, &refused))
        return refused ? IDOK : IDCANCEL;
    return IDOK;
}

int OstraFrameDlg::HostSelDialog(int, bool, const CString& appName) {
    CString lastHost = plat::ReadPlatformString("Frame", "LastHost").c_str();
    plat::FrameHostDialog dialog(appName, plat::OstraFrameKnownHosts(), lastHost);
    int result = static_cast<int>(dialog.DoModal());
    if (result == IDYES)
        hostName = dialog.HostName();
    return result;
}

void OstraFrameDlg::OstraStarted(int, bool, const CString& host) {
    // Remembering the host is a convenience: a configuration that cannot be written loses it.
    (void)plat::WritePrivateProfileString("Frame", "LastHost", host, plat::kPlatformIniFile);
}

int OstraFrameDlg::StatusDialog(int, bool, const CString& appName, const CString& host) {
    plat::FrameStatusDialog dialog(appName, host, plat::OstraFrameLastError().c_str());
    return static_cast<int>(dialog.DoModal());
}

void OstraFrameDlg::UpdateVisaRM(bool) {
    plat::SelectVisaFrameServer(plat::OstraFrameActiveServer());
}
