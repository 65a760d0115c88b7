/*
 * Builds dialogs from templates and runs them, either modeless through Create or modal through
 * DoModal; both go through CreateFromTemplate, which makes the window, then its controls, and then
 * calls OnInitDialog. Input messages pass from PreTranslateMessage to IsDialogMessage, which turns
 * Enter, Escape and Tab into button commands and focus moves and dispatches the rest. OK and
 * Cancel commands end in EndDialog, which hands the result to m_modal, from where DoModal returns
 * it. The dialog owns the controls it created, in m_templateControls.
 */
#include "platform/ui/CDialog.h"

#include <algorithm>

#include "platform/ui/CButton.h"
#include "platform/ui/CComboBox.h"
#include "platform/ui/CEdit.h"
#include "platform/ui/CListBox.h"
#include "platform/ui/CProgressCtrl.h"
#include "platform/ui/CSpinButtonCtrl.h"
#include "platform/ui/CStatic.h"
#include "platform/ui/DialogSupport_p.h"
#include "platform/ui/Display.h"
#include "platform/ui/WindowRegistry_p.h"

using plat::WindowKind;
using plat::WindowState;

namespace {

std::unique_ptr<CWnd> MakeControl(WindowKind kind) {
    switch (kind) {
    case WindowKind::Static:
    case WindowKind::Icon:
        return std::make_unique<CStatic>();
    case WindowKind::Edit:
        return std::make_unique<CEdit>();
    case WindowKind::PushButton:
    case WindowKind::CheckBox:
    case WindowKind::RadioButton:
    case WindowKind::GroupBox:
    case WindowKind::BitmapButton:
        return std::make_unique<CButton>();
    case WindowKind::ListBox:
        return std::make_unique<CListBox>();
    case WindowKind::ComboBox:
        return std::make_unique<CComboBox>();
    case WindowKind::Spin:
        return std::make_unique<CSpinButtonCtrl>();
    case WindowKind::Progress:
        return std::make_unique<CProgressCtrl>();
    default:
        // Kinds without a class of their own still get a plain window, so GetDlgItem can find them
        // by id.
        return std::make_unique<CWnd>();
    }
}

CWnd* DefaultButton(const CWnd* dialog) {
    for (CWnd* child : dialog->GetChildren())
        if (child->ReadModel([](const WindowState& s) { return s.defaultButton; }))
            return child;
    return nullptr;
}

// A control's own state decides, not its parents': the dialog chooses its first focus while it
// is still hidden (before it is shown, so OnInitDialog can arrange it unseen).
bool IsTabStop(const CWnd* control) {
    return control->ReadModel(
        [](const WindowState& s) { return (s.style & WS_TABSTOP) && s.visible && s.enabled; });
}

}  // namespace

// Looks at direct children only, in child order. The list is built anew for each focus move, so
// controls hidden or disabled in the meantime drop out.
std::vector<CWnd*> CDialog::TabStops(const CWnd* parent) {
    std::vector<CWnd*> stops;
    for (CWnd* child : parent->GetChildren())
        if (IsTabStop(child))
            stops.push_back(child);
    return stops;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_pParentWnd(parent), m_templateId(templateId) {}

BOOL CDialog::CreateFromTemplate(const plat::DialogTemplate& dialog, CWnd* parent, bool forceChild) {
    bool child = forceChild || (dialog.style & WS_CHILD);
    // WS_VISIBLE is held back so that controls are made and OnInitDialog runs while the dialog is
    // hidden; the template's own flag is consulted again at the end.
    DWORD style = (dialog.style & ~WS_VISIBLE) | (child ? WS_CHILD : 0);
    CRect pixels(0, 0, dialog.width, dialog.height);
    MapDialogRect(&pixels);
    if (!child) {
        CRect area;
        plat::DialogUnitMetrics m = plat::CurrentMetrics();
        if (parent && parent->IsWindow())
            parent->GetTopLevelParent()->GetWindowRect(&area);
        else
            area = CRect(0, 0, m.screenWidth, m.screenHeight);
        // Centres on the parent's top-level window, or on the screen without one: an area starting
        // at 100 and 1000 wide puts a 400 wide dialog at 100 + 600 / 2 = 400.
        pixels.OffsetRect(area.left + (area.Width() - pixels.Width()) / 2,
                          area.top + (area.Height() - pixels.Height()) / 2);
    }
    WindowState s = InitialState(WindowKind::Dialog, dialog.caption, style, pixels, 0);
    s.templateId = dialog.id;
    s.dluRect = CRect(0, 0, dialog.width, dialog.height);
    m_templateId = dialog.id;
    if (!CreateFromState(std::move(s), parent))
        return FALSE;

    CWnd* previous = nullptr;
    for (const plat::ControlTemplate& c : dialog.controls) {
        CRect r = c.rect;
        MapDialogRect(&r);
        WindowState cs = InitialState(c.kind, c.text, c.style, r, static_cast<UINT>(c.id));
        cs.dluRect = c.rect;
        cs.defaultButton = c.kind == WindowKind::PushButton && (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        cs.itemHeight = plat::CurrentMetrics().baseUnitY;
        // An auto-buddy spin attaches to the control created just before it, so the order in the
        // template matters.
        if (c.kind == WindowKind::Spin && (c.style & UDS_AUTOBUDDY) && previous)
            cs.buddy = plat::ToWindowId(previous->GetSafeHwnd());
        std::unique_ptr<CWnd> control = MakeControl(c.kind);
        // A control that cannot be created is dropped and the dialog goes on without it; previous
        // then still names the last one that worked.
        if (!plat::WindowRegistry::Create(control.get(), std::move(cs), this))
            continue;
        // Taken before the move. The pointer stays valid, since only the ownership changes hands.
        previous = control.get();
        m_templateControls.push_back(std::move(control));
    }

    BOOL focusDefault = OnInitDialog();
    // OnInitDialog can destroy the window, and nothing below may touch it then.
    if (!m_hWnd)
        return FALSE;
    // FALSE from OnInitDialog means it has placed the focus itself. Child dialogs do not take the
    // focus on creation.
    if (focusDefault && !child) {
        std::vector<CWnd*> stops = TabStops(this);
        if (!stops.empty())
            stops.front()->SetFocus();
    }
    if (dialog.style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    const plat::DialogTemplate* dialog = plat::FindDialogTemplate(templateId);
    if (!dialog)
        return FALSE;
    m_pParentWnd = parent;
    m_modal.ClearEnd();
    return CreateFromTemplate(*dialog, parent);
}

INT_PTR CDialog::DoModal() {
    const plat::DialogTemplate* dialog = plat::FindDialogTemplate(m_templateId);
    if (!dialog)
        return -1;
    // The dialog takes the focus; the control that had it gets it back when the dialog ends.
    plat::ModalOwner owner(m_pParentWnd);
    // Has to precede creation: OnInitDialog runs inside it and may already call EndDialog, and
    // that request must not be reset afterwards.
    m_modal.Begin();
    // Works on a copy, because the template found is shared and a modal dialog must not be a child
    // window.
    plat::DialogTemplate modal = *dialog;
    modal.style &= ~WS_CHILD;
    if (CreateFromTemplate(modal, owner.Get())) {
        UpdateModel(plat::ChangeZOrder, [](WindowState& s) { s.modal = true; });
        // A dialog ended during OnInitDialog is never shown and its loop never starts.
        if (!m_modal.EndRequested()) {
            ShowWindow(SW_SHOW);
            RunModalLoop();
        }
    }
    // The owner is enabled before the dialog goes away, and the focus is restored last, when the
    // dialog can no longer hold it. These steps also run when creation failed.
    owner.Reenable();
    DestroyWindow();
    owner.RestoreFocus();
    return m_modal.Result();
}

int CDialog::RunModalLoop() {
    return m_modal.RunLoop(*this);
}

void CDialog::EndDialog(int result) {
    m_modal.End(*this, result);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed exchange has already shown its message and set the focus, so returning is enough to
    // keep the dialog open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The base class goes first, so a command handled there, even IDOK or IDCANCEL, does not reach
    // the defaults below.
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}

void CDialog::OnClose() {
    plat::SendCancelUnlessDisabled(this);
}

void CDialog::OnSysCommand(UINT id, LPARAM lParam) {
    CWnd::OnSysCommand(id, lParam);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    // A child dialog declines here, leaving its keys to normal handling or to an enclosing dialog.
    if (!plat::IsDialogInput(*msg) || (GetStyle() & WS_CHILD))
        return FALSE;
    return IsDialogMessage(msg);
}

BOOL CDialog::IsDialogMessage(MSG* msg) {
    CWnd* target = FromHandle(msg->hwnd);
    // FALSE leaves a message for a window outside this dialog to the caller. TRUE means it was
    // dealt with or dispatched here, so the caller must not dispatch it again.
    if (!target || !plat::IsWithin(this, target))
        return FALSE;
    if (msg->message == WM_KEYDOWN && plat::AcceptsInput(target)) {
        switch (msg->wParam) {
        case VK_RETURN: {
            // Without a default button Enter is OK, unless OK is there and disabled.
            const auto sendOk = [this] {
                CWnd* ok = GetDlgItem(IDOK);
                if (!ok || plat::AcceptsInput(ok))
                    SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
            };
            // If no button takes the key, it falls through to normal dispatch, and the control
            // receives it.
            if (plat::PressEnterButton(
                    *this, target, [this] { return DefaultButton(this); }, sendOk))
                return TRUE;
            break;
        }
        case VK_ESCAPE:
            plat::SendCancelUnlessDisabled(this);
            return TRUE;
        case VK_TAB:
            // The modifier bits travel in the upper part of lParam, from bit 16 up.
            if ((msg->lParam >> 16) & plat::KeyModShift)
                PrevDlgCtrl();
            else
                NextDlgCtrl();
            return TRUE;
        default:
            break;
        }
    }
    plat::DispatchMessage(msg);
    return TRUE;
}

void CDialog::NextDlgCtrl() {
    std::vector<CWnd*> stops = TabStops(this);
    if (stops.empty())
        return;
    CWnd* focus = GetFocus();
    auto it = std::find(stops.begin(), stops.end(), focus);
    // Wraps around: with three stops, the third leads to the first. Focus on a control that is no
    // stop also leads to the first.
    CWnd* next = (it == stops.end() || it + 1 == stops.end()) ? stops.front() : *(it + 1);
    next->SetFocus();
}

void CDialog::PrevDlgCtrl() {
    std::vector<CWnd*> stops = TabStops(this);
    if (stops.empty())
        return;
    CWnd* focus = GetFocus();
    auto it = std::find(stops.begin(), stops.end(), focus);
    // The mirror of NextDlgCtrl: the first stop, or a focus outside the list, leads to the last.
    CWnd* previous = (it == stops.end() || it == stops.begin()) ? stops.back() : *(it - 1);
    previous->SetFocus();
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control)
        control->SetFocus();
}

void CDialog::SetDefID(UINT id) {
    // Goes through the other push buttons too, so that the former default loses its style. An id
    // that matches none leaves no plain push button styled as default.
    for (CWnd* child : GetChildren()) {
        if (!plat::IsPushButton(child))
            continue;
        bool isDefault = child->GetDlgCtrlID() == static_cast<int>(id);
        if (auto* button = dynamic_cast<CButton*>(child))
            if (child->GetKind() == WindowKind::PushButton)
                button->SetButtonStyle(isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    }
}

DWORD CDialog::GetDefID() const {
    CWnd* button = DefaultButton(this);
    constexpr DWORD hasDefId = 0x534B;
    // The id is in the low word and the marker in the high word: id 1 gives 0x534B0001. Zero means
    // there is no default button.
    return button ? (static_cast<DWORD>(button->GetDlgCtrlID()) | (hasDefId << 16)) : 0;
}
