#pragma once
// A property sheet; in wizard mode it shows one page at a time with Back, Next, Finish and
// Cancel buttons. The buttons are child windows of the sheet with the ids ID_WIZBACK,
// ID_WIZNEXT, ID_WIZFINISH and IDCANCEL, so a display shows them as it shows any button and a
// page may enable them through GetDlgItem. SetWizardButtons sets their state: Back is enabled
// with PSWIZB_BACK; with PSWIZB_FINISH or PSWIZB_DISABLEDFINISH, Finish replaces Next (enabled
// with PSWIZB_FINISH only), otherwise Next shows, enabled with PSWIZB_NEXT. A wizard starts with
// Back and Next enabled; pages set the buttons they want in OnSetActive (Back on the first page
// and Next on the last do nothing).
//
// Focus: each time a page becomes active it gets the focus on its first tab stop (after its
// OnSetActive, which may place the focus on one of its controls itself); a page with none gives
// it to Next or Finish. A modal sheet gives the focus back to the control that had it when it ends.
//
// Pages are borrowed: AddPage and RemovePage never delete them. Pages may be added and removed
// while the sheet runs; removing the active page activates a neighbour.
#include <vector>

#include "platform/ui/CPropertyPage.h"
#include "platform/ui/ModalState.h"

constexpr DWORD PSWIZB_BACK = 0x1;
constexpr DWORD PSWIZB_NEXT = 0x2;
constexpr DWORD PSWIZB_FINISH = 0x4;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;
constexpr int PSBTN_BACK = 0;
constexpr int PSBTN_NEXT = 1;
constexpr int PSBTN_FINISH = 2;
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;
constexpr int PSBTN_HELP = 6;
constexpr INT_PTR ID_PSRESTART = 2;

class CPropertySheet : public CWnd {
public:
    explicit CPropertySheet(const char* caption = "", CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const;
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);

    void SetWizardMode();
    BOOL IsWizard() const { return m_wizard; }
    void SetWizardButtons(DWORD flags);
    DWORD GetWizardButtons() const;
    void SetFinishText(const char* text);
    // As the user pressing the button: posted, and ignored when the button is hidden or disabled.
    BOOL PressButton(int button);
    void SetTitle(const char* title, UINT style = 0);

    // Runs the sheet modally (the parent disabled) until Finish, Cancel or EndDialog:
    // ID_WIZFINISH, IDCANCEL, IDOK, or -1 when quit ended it.
    virtual INT_PTR DoModal();
    // A modeless sheet.
    virtual BOOL Create(CWnd* parent = nullptr, DWORD style = WS_SYSMENU | WS_CAPTION | WS_VISIBLE);
    using CWnd::Create;
    void EndDialog(int result);

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    CWnd* m_pParentWnd = nullptr;

private:
    BOOL CreateSheetWindow(CWnd* parent, DWORD style);
    void LayoutPages();
    bool ActivatePage(int index, int direction);
    // Gives the focus to the page's first tab stop, else to Next or Finish.
    void FocusPage(CPropertyPage* page);
    void Navigate(int direction);
    void OnNextPressed();
    void OnBackPressed();
    void OnFinishPressed();
    void OnCancelPressed();
    void EndSheet(int result);
    void DestroyPageWindows();
    void UpdateCaption();
    void ApplyWizardButtons();
    int RunModalLoop();
    CRect PageArea() const;

    std::vector<CPropertyPage*> m_pages;
    std::vector<std::unique_ptr<CWnd>> m_buttons;
    CString m_caption;
    int m_active = -1;
    UINT m_startPage = 0;
    bool m_wizard = false;
    DWORD m_wizardButtons = 0;
    plat::ModalState m_modal;
};
