/*
 * Declares a dialog whose public members are its starting values and, after OK, its results.
 */
#pragma once
// One dialog with every control kind, data exchange with validation and a colour handler.
#include "platform/ui/CButton.h"
#include "platform/ui/CComboBox.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/CEdit.h"
#include "platform/ui/CGdiObject.h"
#include "platform/ui/CListBox.h"
#include "tools/gallery/GalleryLamp.h"

namespace gallery {

class GalleryControlsDlg : public CDialog {
public:
    explicit GalleryControlsDlg(CWnd* parent);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind) override;
    void OnTimer(UINT_PTR id) override;

    CString m_name = "probe";
    int m_enable = 1;
    int m_mode = 1;
    int m_count = 3;

private:
    void Log(const char* line);
    void OnEnableClicked();
    void OnSpin(NMHDR* header, LRESULT* result);

    CListBox m_list;
    CComboBox m_combo;
    CEdit m_log;
    // The array size must match the loops and bitmap arrays that index it, and the ids counted up
    // from IDC_LAMP_FIRST.
    GalleryLamp m_lamps[3];
    // A member, because the brush is still needed after OnCtlColor returns it.
    CBrush m_highlight;
    int m_tick = 0;
};

}  // namespace gallery
