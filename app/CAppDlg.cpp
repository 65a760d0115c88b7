#include "app/CAppDlg.h"

#include "resources/dialogs/AppDialogTemplates.h"

CAppDlg::CAppDlg(UserType type, CWnd* parent)
    : CDialog(ostra::IDD_OSTRACAL_DIALOG, parent), userType(type)
{
}

BOOL CAppDlg::OnInitDialog()
{
    return CDialog::OnInitDialog();
}

void CAppDlg::SetAutoAdvances(int calibrate, int verify, int certify)
{
    autoCalibrate = calibrate;
    autoVerify = verify;
    autoCertify = certify;
}
