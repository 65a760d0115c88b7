#include "app/CAboutDlg.h"

#include "resources/dialogs/AppDialogTemplates.h"

CAboutDlg::CAboutDlg() : CDialog(ostra::IDD_ABOUTBOX) {}
