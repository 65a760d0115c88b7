/*
 * Ties the dialog template to the application's main window as parent.
 */
#include "adjust/CAboutDlg.h"

#include "platform/ui/CWinApp.h"
#include "resources/adjust/AdjustResource.h"

CAboutDlg::CAboutDlg() : CDialog(adjust::IDD_ABOUTBOX, AfxGetMainWnd()) {}
