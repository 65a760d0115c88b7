#pragma once
// "Thresholds": the five threshold values in the board's NVRAM, in mV. Opening it reads them
// (each stays 700 when that fails); focusing a field sets the board up to output that
// threshold's signal for measuring it; OK writes all five. Values run from the link's threshold
// offset to 900 mV in steps of 10.
#include "adjust/CKalderComm.h"
#include "platform/ui/CDialog.h"

class CThresholdDlg : public CDialog {
public:
    explicit CThresholdDlg(CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    void OnSpin(KalderThreshold threshold, NMHDR* header, LRESULT* result);
    void OnFieldFocus(KalderThreshold threshold);

    CKalderComm m_link;
    KalderThresholds m_millivolts;
    int m_lastSetUp = -1;  // the threshold the board was last set up for; none at first
};
