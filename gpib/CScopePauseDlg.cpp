/*
 * Builds the dialog from its resource template and exchanges the radio group's selected index with
 * m_pauseType in both directions.
 */
#include "gpib/CScopePauseDlg.h"

#include "platform/ui/CDataExchange.h"
#include "resources/dialogs/ScopePauseDialog.h"

CScopePauseDlg::CScopePauseDlg(CWnd* parent) : CDialog(ostra::IDD_SCOPE_PAUSE, parent) {}

void CScopePauseDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Radio(dx, ostra::IDC_SCOPE_PAUSE_NEVER, m_pauseType);
}
