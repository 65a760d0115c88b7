/*
 * Lets the user pick a frame host from a list or type one. Picking an entry only copies its name
 * into the edit field, and OK reads that field alone, so a typed name and a picked one take the
 * same path.
 */
#include "platform/frame/FrameHostDialog.h"

#include "platform/frame/FrameDialogTemplates.h"
#include "platform/ui/CDataExchange.h"

namespace plat {
namespace {

CString Trimmed(const CString& text) {
    std::string value = static_cast<const char*>(text);
    size_t start = value.find_first_not_of(" \t");
    if (start == std::string::npos)
        return "";
    size_t end = value.find_last_not_of(" \t");
    return value.substr(start, end - start + 1).c_str();
}

}  // namespace

FrameHostDialog::FrameHostDialog(const CString& appName, std::vector<std::string> hosts,
                                 const CString& preferred)
    : CDialog(IDD_FRAME_HOST_SELECT), m_appName(appName), m_hosts(std::move(hosts)), m_preferred(preferred) {
    MapCommand(IDC_FRAME_HOST_LIST, LBN_SELCHANGE, [this] { OnSelectionChange(); });
}

void FrameHostDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_FRAME_HOST_LIST, m_list);
    DDX_Control(dx, IDC_FRAME_HOST_EDIT, m_edit);
}

BOOL FrameHostDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_appName.IsEmpty()) {
        CString caption;
        caption.Format("%s - Select Instrument Frame", static_cast<const char*>(m_appName));
        SetWindowText(caption);
    }
    m_list.AddString(kLocalFrameEntry);
    // Index 0, the local frame, stays selected when no preferred host is given or it is no longer
    // in the list.
    int selected = 0;
    for (const std::string& host : m_hosts) {
        int index = m_list.AddString(host.c_str());
        if (!m_preferred.IsEmpty() && host == static_cast<const char*>(m_preferred))
            selected = index;
    }
    m_list.SetCurSel(selected);
    // Setting the selection from code sends no LBN_SELCHANGE, so the edit field is filled by a
    // direct call.
    OnSelectionChange();
    return TRUE;
}

void FrameHostDialog::OnSelectionChange() {
    int index = m_list.GetCurSel();
    // Covers both the local entry at 0 and the negative result for no selection.
    if (index <= 0) {
        m_edit.SetWindowText("");
        return;
    }
    CString host;
    m_list.GetText(index, host);
    m_edit.SetWindowText(host);
}

void FrameHostDialog::OnOK() {
    CString typed;
    m_edit.GetWindowText(typed);
    typed = Trimmed(typed);
    // A blank field means the local frame, and so does the local entry's own text typed by hand.
    if (typed.IsEmpty() || typed == kLocalFrameEntry) {
        m_hostName = "";
        EndDialog(IDOK);
        return;
    }
    m_hostName = typed;
    EndDialog(IDYES);
}

}  // namespace plat
