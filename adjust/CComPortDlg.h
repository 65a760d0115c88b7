#pragma once
// "COM Port Settings": a COM port ("COM 1" to "COM 4") and a baud rate ("19200", "9600",
// "4800", "2400") for the document, as radio indexes (-1 until the document presets them).
// The fixture link does not use them; it searches the ports itself.
#include "platform/ui/CDialog.h"

class CComPortDlg : public CDialog {
public:
    explicit CComPortDlg(CWnd* parent = nullptr);

    int m_ComPortIndex = -1;
    int m_BaudIndex = -1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
