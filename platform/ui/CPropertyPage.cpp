/*
 * Gives a property page its default answers to the sheet: data goes to the controls on activation
 * and comes back on leaving, and wizard steps and cancelling are allowed. OnReset and OnApply go
 * through OnCancel and OnOK, so overrides of those run too.
 */
#include "platform/ui/CPropertyPage.h"

#include "platform/ui/CPropertySheet.h"

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId) {
    if (captionId)
        m_title.LoadString(captionId);
}

BOOL CPropertyPage::OnSetActive() {
    // The first activation makes no transfer here; later ones refresh the controls.
    if (m_firstSetActive)
        m_firstSetActive = false;
    else
        UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive() {
    return UpdateData(TRUE);
}
LRESULT CPropertyPage::OnWizardBack() {
    return 0;
}
LRESULT CPropertyPage::OnWizardNext() {
    return 0;
}
BOOL CPropertyPage::OnWizardFinish() {
    return TRUE;
}
BOOL CPropertyPage::OnQueryCancel() {
    return TRUE;
}
void CPropertyPage::OnCancel() {
    // Inside a sheet a page does not end itself; the sheet ends for all its pages.
    if (!m_sheet)
        CDialog::OnCancel();
}
void CPropertyPage::OnOK() {
    if (!m_sheet)
        CDialog::OnOK();
}
void CPropertyPage::OnReset() {
    OnCancel();
}
BOOL CPropertyPage::OnApply() {
    OnOK();
    return TRUE;
}
void CPropertyPage::SetModified(BOOL) {}

void CPropertyPage::CancelToClose() {
    if (!m_sheet)
        return;
    if (CWnd* cancel = m_sheet->GetDlgItem(IDCANCEL))
        cancel->SetWindowText("Close");
}

void CPropertyPage::SetTitle(const char* title) {
    m_title = title ? title : "";
    // Null keeps the sheet's own caption and only refreshes what is shown.
    if (m_sheet && m_sheet->GetActivePage() == this)
        m_sheet->SetTitle(nullptr);
}

BOOL CPropertyPage::PreTranslateMessage(MSG* msg) {
    // Inside a sheet the sheet does the keyboard handling for its pages.
    return m_sheet ? FALSE : CDialog::PreTranslateMessage(msg);
}
