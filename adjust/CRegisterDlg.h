#pragma once
// The register dialog: the register image of one test at a time. In register mode
// ("Registers...") it writes the image to the board's live registers; in NVRAM mode
// ("NVRAM...") it burns the tests' NVRAM entries and reads them back. Both modes read tests
// from NVRAM. It works on copies of the document's tests; only the selection goes back to the
// document, after Close.
#include <array>

#include "adjust/CKalderComm.h"
#include "adjust/KalderTest.h"
#include "platform/ui/CComboBox.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/CProgressCtrl.h"

class CRegisterDlg : public CDialog {
public:
    // Opening the dialog's fixture link searches the ports and identifies the board.
    explicit CRegisterDlg(CWnd* parent = nullptr);

    // Set by the caller before DoModal; m_Selection is read back after Close.
    int m_Selection = 0;                      // position in the test list, 0 to 21
    const KalderTest* m_pDefaults = nullptr;  // the document's 26 tests, not owned
    short m_ProgressLength = 17;              // steps of a register write
    BOOL m_NvramMode = FALSE;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    int SelectedTest() const;
    void ShowTest();
    BOOL TakeFieldsOver(int test);
    void OnSelectionChange();
    void OnSpin(int edit, int digits, NMHDR* header, LRESULT* result);
    bool Confirm(UINT questionId) const;
    void DefaultTest(int test);
    void OnDefaultSelected();
    void OnDefaultAll();
    void OnWriteRegisters();
    void OnBurn(bool all);
    void OnRead(bool all);
    void KeepRead(int test, const KalderNvramTest& read);
    void BeginTransfer(int steps);
    void EndTransfer();

    CKalderComm m_link;
    BYTE m_BoardVersion = 0;
    std::array<KalderTest, kKalderTestCount> m_Tests{};
    int m_shownTest = 0;  // the test the fields show, taken over when the selection changes
    CComboBox m_testCombo;
    CProgressCtrl m_progress;
};
