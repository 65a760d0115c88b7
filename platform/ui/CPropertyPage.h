#pragma once
// A page of a property sheet, from its own template (a child dialog). Its title is the sheet's
// caption while it is active in wizard mode. The page's window exists from its first
// activation until the sheet ends (or the page is removed); the object is its owner's and
// survives the sheet.
//
// Wizard handlers, in the order the sheet calls them:
//   Next:   OnWizardNext   -> 0 goes to the next page, -1 stays, a template id goes to that page;
//           then OnKillActive of the old page (FALSE stays) and OnSetActive of the new one
//           (FALSE skips it, further in the same direction).
//   Back:   OnWizardBack, the same way backwards.
//   Finish: OnWizardFinish -> FALSE stays; TRUE ends the sheet with ID_WIZFINISH.
//   Cancel (button, Escape, close box): OnQueryCancel -> FALSE stays; then OnCancel of every
//           page whose window exists, and the sheet ends with IDCANCEL.
// Can also be used on its own as a modeless dialog (Create).
#include "platform/ui/CDialog.h"

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);

    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();  // default: UpdateData(TRUE)
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    virtual BOOL OnWizardFinish();
    virtual BOOL OnQueryCancel();
    void OnCancel() override;
    void OnOK() override;
    virtual void OnReset();
    virtual BOOL OnApply();
    void SetModified(BOOL changed = TRUE);
    // The sheet's Cancel button reads Close from now on: what was done can no longer be undone
    // by cancelling. It still cancels (OnQueryCancel decides).
    void CancelToClose();

    void SetTitle(const char* title);
    const CString& GetTitle() const { return m_title; }
    // The sheet while the page belongs to one.
    CPropertySheet* GetSheet() const { return m_sheet; }
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    friend class CPropertySheet;
    CString m_title;
    CPropertySheet* m_sheet = nullptr;
    bool m_firstSetActive = true;
};
