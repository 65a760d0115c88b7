/*
 * Fills a dialog with mixed controls, keeps some of their values in members and reports events in
 * a log box. The constructor registers handlers for clicks, selections and the spin button. Data
 * exchange ties the control members to their windows, so OnInitDialog calls the base class before
 * it uses them. From then on the handlers and a timer do the work, and OnCtlColor picks the
 * colours of one label.
 */
#include "tools/gallery/GalleryControlsDlg.h"

#include <cstdlib>

#include "platform/os/Locale.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CDataExchange.h"
#include "platform/ui/CProgressCtrl.h"
#include "platform/ui/CSpinButtonCtrl.h"
#include "tools/gallery/GalleryIds.h"

namespace gallery {

GalleryControlsDlg::GalleryControlsDlg(CWnd* parent)
    : CDialog(IDD_CONTROLS, parent), m_highlight(RGB(255, 255, 0)) {
    MapClick(IDC_ENABLE, [this] { OnEnableClicked(); });
    MapCommand(IDC_LIST, LBN_SELCHANGE, [this] {
        CString item;
        m_list.GetText(m_list.GetCurSel(), item);
        Log("List: " + item);
    });
    MapCommand(IDC_COMBO, CBN_SELCHANGE, [this] {
        CString item;
        m_combo.GetLBText(m_combo.GetCurSel(), item);
        Log("Combo: " + item);
    });
    MapNotify(IDC_HEX_SPIN, UDN_DELTAPOS, [this](NMHDR* h, LRESULT* r) { OnSpin(h, r); });
}

// Runs in both directions, filling the controls from the members and reading them back. Each DDV
// check follows the DDX call for its value, since a failed check returns the focus to the control
// exchanged last.
void GalleryControlsDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_LIST, m_list);
    DDX_Control(dx, IDC_COMBO, m_combo);
    DDX_Control(dx, IDC_LOG, m_log);
    for (int i = 0; i < 3; ++i)
        DDX_Control(dx, IDC_LAMP_FIRST + i, m_lamps[i]);
    DDX_Text(dx, IDC_NAME, m_name);
    DDV_MaxChars(dx, m_name, 12);
    DDX_Check(dx, IDC_ENABLE, m_enable);
    DDX_Radio(dx, IDC_MODE_FIRST, m_mode);
    DDX_Text(dx, IDC_COUNT, m_count);
    DDV_MinMaxInt(dx, m_count, 1, 10);
}

BOOL GalleryControlsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (const char* s : {"QX-32", "LNK2X", "LNK4X"})
        m_list.AddString(s);
    for (const char* s : {"19200", "9600", "4800", "2400"})
        m_combo.AddString(s);
    m_list.SetCurSel(0);
    m_combo.SetCurSel(0);
    SetDlgItemText(IDC_HEX, "FFE");
    static_cast<CProgressCtrl*>(GetDlgItem(IDC_BAR))->SetPos(60);
    const UINT bitmaps[] = {IDB_LOW, IDB_HIGH, IDB_ACTIVE};
    for (int i = 0; i < 3; ++i)
        m_lamps[i].LoadBitmaps(bitmaps[i]);
    Log("Controls dialog opened.");
    SetTimer(1, 500);
    return TRUE;
}

HBRUSH GalleryControlsDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    if (kind != CTLCOLOR_STATIC || control->GetDlgCtrlID() != IDC_HIGHLIGHT)
        return CDialog::OnCtlColor(dc, control, kind);
    // The brush fills the control and SetBkColor fills the cells behind the letters, so both need
    // the same yellow.
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkColor(RGB(255, 255, 0));
    return m_highlight;
}

void GalleryControlsDlg::OnTimer(UINT_PTR id) {
    if (id != 1)
        return;
    // The lamps cycle, as the activity monitor's do.
    const UINT bitmaps[] = {IDB_LOW, IDB_HIGH, IDB_ACTIVE};
    ++m_tick;
    for (int i = 0; i < 3; ++i) {
        // The tick shifts the order by one each time: at tick 1 the lamps show IDB_HIGH,
        // IDB_ACTIVE and IDB_LOW.
        m_lamps[i].LoadBitmaps(bitmaps[(i + m_tick) % 3]);
        m_lamps[i].UpdateWindow();
    }
}

void GalleryControlsDlg::Log(const char* line) {
    // An empty selection at the end makes ReplaceSel append instead of overwriting text.
    m_log.SetSel(m_log.GetWindowTextLength(), m_log.GetWindowTextLength());
    m_log.ReplaceSel(CString(line) + "\r\n");
}

void GalleryControlsDlg::OnEnableClicked() {
    bool on = static_cast<CButton*>(GetDlgItem(IDC_ENABLE))->GetCheck() == BST_CHECKED;
    m_list.EnableWindow(on);
    Log(on ? "List enabled." : "List disabled.");
}

void GalleryControlsDlg::OnSpin(NMHDR* header, LRESULT* result) {
    auto* change = reinterpret_cast<NMUPDOWN*>(header);
    CString text;
    GetDlgItemText(IDC_HEX, text);
    char* end = nullptr;
    long value = std::strtol(text, &end, 16);
    // Text with a trailing non-hex character is left alone. Empty text needs its own test, because
    // strtol then stops at the terminator as it does after a full number.
    if (!end || *end != '\0' || text.IsEmpty()) {
        *result = 1;
        return;
    }
    value += change->iDelta;
    // Going past either end lands on the opposite limit, whatever the step: FFF plus 1 gives 000,
    // and 000 minus 1 gives FFF.
    value = value > 0xFFF ? 0 : value < 0 ? 0xFFF : value;
    SetDlgItemText(IDC_HEX, plat::FormatC("%03lX", value).c_str());
    *result = 1;
}

}  // namespace gallery
