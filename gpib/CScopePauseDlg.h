#pragma once
// Asks whether the oscilloscope test pauses for visual checking. The caller sets m_pauseType
// (a PauseScopeType: 0 never, 1 on failing tests, 2 on every test) before DoModal and reads it
// after IDOK; Cancel leaves it as it was.
#include "platform/ui/CDialog.h"

class CScopePauseDlg : public CDialog {
public:
    explicit CScopePauseDlg(CWnd* parent = nullptr);

    // Index of the selected radio, -1 for none.
    int m_pauseType = -1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
