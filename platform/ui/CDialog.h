#pragma once
// Dialogs from templates. DoModal runs a nested message loop with the owner disabled until
// EndDialog (or quit: the loop ends, the quit is passed on to the enclosing loop, and DoModal
// returns -1). Create makes a modeless dialog (shown when its template has WS_VISIBLE), or a
// child dialog when the template has WS_CHILD.
//
// Keyboard: Enter presses the focused push button, else the default button (or sends IDOK when
// there is none); Escape sends IDCANCEL; Tab moves the focus. IDOK runs OnOK (UpdateData, then
// EndDialog(IDOK) when the data is valid), IDCANCEL and the close box run OnCancel.
#include "platform/ui/CWnd.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/ModalState.h"

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    virtual INT_PTR DoModal();
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    using CWnd::Create;
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    // Dialog keyboard handling for a key message aimed at this dialog or one of its controls.
    BOOL IsDialogMessage(MSG* msg);
    void NextDlgCtrl();
    void PrevDlgCtrl();
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    DWORD GetDefID() const;

    // The children of `parent` that Tab visits, in tab order. A control's own state decides (its
    // WS_TABSTOP style, shown and enabled), not its parents', so a dialog or a sheet can choose
    // the first focus while the window is still hidden.
    static std::vector<CWnd*> TabStops(const CWnd* parent);

    UINT GetTemplateId() const { return m_templateId; }
    BOOL IsModal() const { return m_modal.InLoop(); }
    // Runs the nested modal loop until EndDialog (used by DoModal and by sheets).
    int RunModalLoop();

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    // Creates the window and its controls from `dialog`, as a child of parent when the
    // template has WS_CHILD, else as a top-level window owned by parent.
    BOOL CreateFromTemplate(const plat::DialogTemplate& dialog, CWnd* parent, bool forceChild = false);
    void SetTemplateId(UINT id) { m_templateId = id; }
    CWnd* m_pParentWnd = nullptr;

private:
    std::vector<std::unique_ptr<CWnd>> m_templateControls;
    UINT m_templateId = 0;
    plat::ModalState m_modal;
    friend class CWnd;
};
