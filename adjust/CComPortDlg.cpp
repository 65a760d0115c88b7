/*
 * Moves two radio-group choices between the controls and zero-based indexes, which the caller sets
 * before DoModal.
 */
#include "adjust/CComPortDlg.h"

#include "platform/ui/CDataExchange.h"
#include "resources/adjust/AdjustResource.h"

CComPortDlg::CComPortDlg(CWnd* parent) : CDialog(adjust::IDD_COMPORT, parent) {}

void CComPortDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Radio(dx, adjust::IDC_COM1, m_ComPortIndex);
    DDX_Radio(dx, adjust::IDC_BAUD_19200, m_BaudIndex);
}
