#pragma once
// The host list: the local frame, the hosts named in the configuration, and a field to type
// another one. Ends with IDOK for the local frame, IDYES for a host (HostName()), IDCANCEL.
#include <string>
#include <vector>

#include "platform/ui/CDialog.h"
#include "platform/ui/CEdit.h"
#include "platform/ui/CListBox.h"

namespace plat {

class FrameHostDialog : public CDialog {
public:
    FrameHostDialog(const CString& appName, std::vector<std::string> hosts, const CString& preferred);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    const CString& HostName() const { return m_hostName; }

private:
    void OnSelectionChange();

    CString m_appName;
    std::vector<std::string> m_hosts;
    CString m_preferred;
    CString m_hostName;
    CListBox m_list;
    CEdit m_edit;
};

}  // namespace plat
