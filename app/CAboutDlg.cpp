/*
 * Runs the About box and, once the base class has set the dialog up, fills in the time-scale
 * notice if there is one.
 */
#include "app/CAboutDlg.h"

#include "app/core/GblHelpers.h"
#include "resources/dialogs/AppDialogTemplates.h"

CAboutDlg::CAboutDlg() : CDialog(ostra::IDD_ABOUTBOX) {}

BOOL CAboutDlg::OnInitDialog() {
    const BOOL result = CDialog::OnInitDialog();
    if (const CString notice = GblTimeScaleNotice(); !notice.IsEmpty())
        SetDlgItemText(ostra::IDC_ABOUT_TIME_SCALE, notice);
    return result;
}
