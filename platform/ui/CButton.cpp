/*
 * Keeps a button's check, pushed and focus state in the window model and turns mouse messages into
 * clicks. HandleInput sets the pushed state on button down; on button up it clears it and calls
 * OnUserClick, which updates the checks and then notifies the parent. Click posts the same two
 * messages, so it takes the same path.
 */
#include "platform/ui/CButton.h"

#include "platform/ui/WindowRegistry_p.h"

using plat::WindowKind;
using plat::WindowState;

namespace plat {

WindowKind ButtonKindOfStyle(DWORD style) {
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
        return WindowKind::CheckBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return WindowKind::RadioButton;
    case BS_GROUPBOX:
        return WindowKind::GroupBox;
    case BS_OWNERDRAW:
        return WindowKind::BitmapButton;
    default:
        return WindowKind::PushButton;
    }
}

}  // namespace plat

BOOL CButton::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    WindowState s = InitialState(plat::ButtonKindOfStyle(style), text, style | WS_CHILD, rect, id);
    s.defaultButton = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    return CreateFromState(std::move(s), parent);
}

int CButton::GetCheck() const {
    return ReadModel([](const WindowState& s) { return s.check; });
}

void CButton::SetCheck(int check) {
    bool changed = false;
    // Passes no change flag, since the change is announced inside and only when the value differs.
    UpdateModel(0, [&](WindowState& s) {
        if (s.check == check)
            return;
        s.check = check;
        changed = true;
        plat::WindowRegistry::NotifyChanged(s, plat::ChangeCheck);
    });
    if (changed && GetKind() == WindowKind::BitmapButton)
        Invalidate();
}

UINT CButton::GetState() const {
    return ReadModel([](const WindowState& s) {
        // The parts share one word: checked (1), pushed (4) and focused (8) together give 13.
        return static_cast<UINT>(s.check) | (s.pushed ? BST_PUSHED : 0u) | (s.focused ? BST_FOCUS : 0u);
    });
}

void CButton::SetState(BOOL pushed) {
    UpdateModel(plat::ChangeCheck, [&](WindowState& s) { s.pushed = pushed != FALSE; });
    if (GetKind() == WindowKind::BitmapButton)
        Invalidate();
}

UINT CButton::GetButtonStyle() const {
    return GetStyle() & BS_TYPEMASK;
}

void CButton::SetButtonStyle(UINT style, BOOL) {
    UpdateModel(plat::ChangeStyle | plat::ChangeCheck, [&](WindowState& s) {
        s.style = (s.style & ~BS_TYPEMASK) | (style & BS_TYPEMASK);
        s.defaultButton = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    });
}

void CButton::Click() {
    // Posted, not sent, so the caller goes on before the click is handled.
    PostMessage(WM_LBUTTONDOWN);
    PostMessage(WM_LBUTTONUP);
}

BOOL CButton::HandleInput(const MSG& msg) {
    WindowKind kind = GetKind();
    if (kind == WindowKind::GroupBox)
        return msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONUP;
    if (msg.message == WM_LBUTTONDOWN) {
        SetFocus();
        SetState(TRUE);
        return FALSE;
    }
    if (msg.message == WM_LBUTTONUP) {
        // A release without a press before it is no click.
        if (!(GetState() & BST_PUSHED))
            return FALSE;
        SetState(FALSE);
        OnUserClick();
        return FALSE;
    }
    return CWnd::HandleInput(msg);
}

void CButton::OnUserClick() {
    DWORD type = GetStyle() & BS_TYPEMASK;
    // Any value other than BST_CHECKED, an indeterminate one included, becomes checked.
    if (type == BS_AUTOCHECKBOX)
        SetCheck(GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    if (type == BS_AUTORADIOBUTTON) {
        CWnd* parent = GetParent();
        std::vector<CWnd*> siblings = parent ? parent->GetChildren() : std::vector<CWnd*>{this};
        size_t me = 0;
        while (me < siblings.size() && siblings[me] != this)
            ++me;
        size_t first = me;
        // Walks back to the nearest WS_GROUP control, or to the first child. With children A
        // (WS_GROUP), B, C, D (WS_GROUP) and a click on C, first goes from 2 to 0; the loop clears
        // A and B, checks C and stops at D.
        while (first > 0 && !(siblings[first]->GetStyle() & WS_GROUP))
            --first;
        for (size_t i = first; i < siblings.size(); ++i) {
            // The first control is exempt, as its own WS_GROUP opens the group.
            if (i > first && (siblings[i]->GetStyle() & WS_GROUP))
                break;
            auto* radio = dynamic_cast<CButton*>(siblings[i]);
            if (radio && radio->GetKind() == WindowKind::RadioButton)
                radio->SetCheck(radio == this ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    // Comes last so that the parent's handler reads the new check states.
    NotifyParent(BN_CLICKED);
}
