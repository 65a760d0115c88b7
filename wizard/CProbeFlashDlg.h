#pragma once
// "Probe Flash": a probe vendor gives a new probe its identity while adjusting it on the fixture.
// Shown when a probe vendor leaves a Probe+PIC page with Next in Adjustment, for the wizard's
// probe type and the step's connector: the header a probe of that type and connector receives,
// today's date, and a proposed serial and lot number, which OK checks and writes into the probe's
// header memory through the fixture's IIC bus. The numbers are remembered per probe model in the
// configuration, so the next probe gets the next serial, but only after the write succeeded.
// Cancel writes nothing; the wizard goes on only after OK.
#include "fixture/ProbeWriteOnce.h"
#include "platform/os/CString.h"
#include "platform/ui/CDialog.h"

class CWizData;

class CProbeFlashDlg : public CDialog {
public:
    // section: the probe's connector (or cable branch), 0 to 3, as on the instruction page.
    CProbeFlashDlg(CWizData* wizData, int section, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // The header's values and the proposed numbers into the controls.
    void SetProbeControls();
    void OnOK() override;

    // A capital letter and six digits.
    static BOOL IsSerialNumberValid(const CString& serial);
    // The next serial number ("%c%06d"); a serial that breaks the rule, or one at 999999 (after
    // the maximum message), comes back unchanged.
    static CString IncrementSerialNumber(const CString& serial);
    static BOOL IsLotNumberValid(const CString& lot);

    // The configuration section of the probe model: every connector of one probe shares it.
    CString GetProbeName() const;
    CString GetDefaultSerialNumber() const;
    void SetDefaultSerialNumber(const CString& serial) const;
    CString GetDefaultLotNumber() const;
    void SetDefaultLotNumber(const CString& lot) const;

    CString m_serialNumber;  // edit 1047, at most 7 characters
    CString m_lotNumber;     // edit 1048, at most 10 characters
    CString m_mfgDate;       // today, "%m/%d/%y"

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    // The header a new probe of the wizard's type receives on this connector.
    ProbeWriteOnce HeaderRecord() const;
    // Every connector of these carries the probe's one serial number.
    bool SharesSerialWithFirstConnector() const;

    CWizData* m_wizData;
    int m_section;
};
