/*
 * Moves values between dialog members and controls, in the direction given by m_bSaveAndValidate,
 * and checks them on the way in. Each DDX function prepares its control through the shared
 * CDataExchange, which remembers the last id; a DDV check that follows relies on that id to know
 * which control to limit or focus. The first failure sets a flag that the later calls test before
 * doing anything, so one pass reports at most one problem. The order of calls in a pass therefore
 * decides both the control blamed and the values already stored.
 */
#include "platform/ui/CDataExchange.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/os/Locale.h"
#include "platform/ui/CButton.h"
#include "platform/ui/CComboBox.h"
#include "platform/ui/CEdit.h"
#include "platform/ui/CListBox.h"
#include "platform/ui/MessageBox.h"

namespace {

// Succeeds only if the whole trimmed text is one decimal number: " 42 " gives 42, while "42x"
// stops at the x and fails.
bool ParseLong(const CString& text, long long& out) {
    CString t = text;
    t.Trim();
    if (t.IsEmpty())
        return false;
    // strtoll sets errno on overflow but does not reset it on success, so an old value would look
    // like a failure.
    errno = 0;
    char* end = nullptr;
    out = std::strtoll(t.GetString(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

CString ControlText(CDataExchange* dx, int id) {
    CWnd* control = dx->PrepareEditCtrl(id);
    // A missing control reads as empty text. A string member is then emptied, while a numeric
    // field fails with its message.
    return control ? control->GetWindowTextString() : CString();
}

void SetControlText(CDataExchange* dx, int id, const std::string& text) {
    if (CWnd* control = dx->PrepareEditCtrl(id))
        control->SetWindowText(text.c_str());
}

// Null when the control is missing or of another class; the callers then leave both value and
// control untouched.
template <typename T> T* Control(CDataExchange* dx, int id) {
    return dynamic_cast<T*>(dx->PrepareCtrl(id));
}

}  // namespace

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

CWnd* CDataExchange::PrepareCtrl(int id) {
    m_lastId = id;
    m_lastIsEdit = false;
    return m_pDlgWnd->GetDlgItem(id);
}

CWnd* CDataExchange::PrepareEditCtrl(int id) {
    CWnd* control = PrepareCtrl(id);
    // Must come after PrepareCtrl, which resets the flag.
    m_lastIsEdit = true;
    return control;
}

void CDataExchange::Fail() {
    m_failed = true;
    CWnd* control = m_pDlgWnd->GetDlgItem(m_lastId);
    if (!control)
        return;
    control->SetFocus();
    // Selects the whole text, so that typing replaces the rejected entry.
    if (auto* edit = dynamic_cast<CEdit*>(control); edit && m_lastIsEdit)
        edit->SetSel(0, -1);
}

void CDataExchange::FailWithMessage(const char* text) {
    // The box comes first and the focus afterwards, so that the box does not take the focus away
    // from the control again.
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    Fail();
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // Exchange passes repeat over a dialog's life; a control that already has a window is not
    // attached a second time.
    if (dx->Failed() || control.GetSafeHwnd())
        return;
    control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd);
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    if (dx->Failed())
        return;
    if (dx->m_bSaveAndValidate)
        value = ControlText(dx, id);
    else
        SetControlText(dx, id, value.str());
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    if (dx->Failed())
        return;
    if (!dx->m_bSaveAndValidate) {
        SetControlText(dx, id, plat::FormatC("%d", value));
        return;
    }
    long long parsed = 0;
    // The range is checked in the wider type before narrowing: 3000000000 parses but exceeds
    // INT_MAX and is refused. The member keeps its old value on failure.
    if (!ParseLong(ControlText(dx, id), parsed) || parsed < INT_MIN || parsed > INT_MAX)
        return dx->FailWithMessage("Please enter an integer.");
    value = static_cast<int>(parsed);
}

void DDX_Text(CDataExchange* dx, int id, long& value) {
    // Goes through the int overload, so input is limited to the range of int even where long is
    // wider. v starts from the member because a failed read leaves it unset.
    int v = static_cast<int>(value);
    DDX_Text(dx, id, v);
    value = v;
}

void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    if (dx->Failed())
        return;
    if (!dx->m_bSaveAndValidate) {
        SetControlText(dx, id, plat::FormatC("%u", value));
        return;
    }
    long long parsed = 0;
    // Parsing as signed lets "-1" be refused instead of wrapping to a huge unsigned value. Zero is
    // accepted.
    if (!ParseLong(ControlText(dx, id), parsed) || parsed < 0 || parsed > UINT_MAX)
        return dx->FailWithMessage("Please enter a positive integer.");
    value = static_cast<UINT>(parsed);
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
    if (dx->Failed())
        return;
    if (!dx->m_bSaveAndValidate) {
        // Fifteen significant digits keep a value such as 0.1 from showing binary rounding noise.
        SetControlText(dx, id, plat::FormatC("%.15g", value));
        return;
    }
    CString text = ControlText(dx, id);
    text.Trim();
    char* end = nullptr;
    double parsed = plat::StrToDoubleC(text.GetString(), &end);
    // Empty text needs its own test: the parse stops at the terminator at once, which would
    // otherwise pass as fully consumed.
    if (text.IsEmpty() || !end || *end != '\0')
        return dx->FailWithMessage("Please enter a number.");
    value = parsed;
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    if (dx->Failed())
        return;
    auto* button = Control<CButton>(dx, id);
    if (!button)
        return;
    if (dx->m_bSaveAndValidate)
        value = button->GetCheck();
    else
        button->SetCheck(value);
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
    if (dx->Failed())
        return;
    CWnd* first = dx->PrepareCtrl(id);
    if (!first)
        return;
    std::vector<CWnd*> siblings = dx->m_pDlgWnd->GetChildren();
    // The group is found by position among the dialog's children, so the order in which they were
    // created or arranged determines the index values.
    size_t start = 0;
    while (start < siblings.size() && siblings[start] != first)
        ++start;
    std::vector<CButton*> group;
    for (size_t i = start; i < siblings.size(); ++i) {
        auto* radio = dynamic_cast<CButton*>(siblings[i]);
        if (!radio || radio->GetKind() != plat::WindowKind::RadioButton)
            break;
        // WS_GROUP on a later radio button starts the next group. The first one is exempt, since
        // it normally carries that style itself.
        if (i > start && (radio->GetStyle() & WS_GROUP))
            break;
        group.push_back(radio);
    }
    if (dx->m_bSaveAndValidate) {
        value = -1;
        // The index counts from the group's first button: with only the second of three checked,
        // the value is 1. Should several be checked, the last one wins.
        for (size_t i = 0; i < group.size(); ++i)
            if (group[i]->GetCheck() == BST_CHECKED)
                value = static_cast<int>(i);
        return;
    }
    // A value that matches no position, such as -1, unchecks the whole group.
    for (size_t i = 0; i < group.size(); ++i)
        group[i]->SetCheck(static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    if (dx->Failed())
        return;
    if (auto* list = Control<CListBox>(dx, id)) {
        if (dx->m_bSaveAndValidate)
            index = list->GetCurSel();
        else
            list->SetCurSel(index);
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    if (dx->Failed())
        return;
    if (auto* combo = Control<CComboBox>(dx, id)) {
        if (dx->m_bSaveAndValidate)
            index = combo->GetCurSel();
        else
            combo->SetCurSel(index);
    }
}

void DDX_LBString(CDataExchange* dx, int id, CString& value) {
    if (dx->Failed())
        return;
    auto* list = Control<CListBox>(dx, id);
    if (!list)
        return;
    if (!dx->m_bSaveAndValidate) {
        list->SelectString(-1, value);
        return;
    }
    // Emptied first, so that no selection reads as an empty string rather than the member's old
    // value.
    value.Empty();
    if (list->GetCurSel() >= 0)
        list->GetText(list->GetCurSel(), value);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    if (dx->Failed())
        return;
    auto* combo = Control<CComboBox>(dx, id);
    if (!combo)
        return;
    if (!dx->m_bSaveAndValidate) {
        // When no item matches, the combo box keeps the selection it had.
        combo->SelectString(-1, value);
        return;
    }
    value.Empty();
    if (combo->GetCurSel() >= 0)
        combo->GetLBText(combo->GetCurSel(), value);
}

// Has to follow the DDX call of its own field directly, because loading finds the edit control
// through the last prepared id.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
    if (dx->Failed())
        return;
    if (!dx->m_bSaveAndValidate) {
        // Loading sets the limit on what the user can type.
        if (auto* edit = dynamic_cast<CEdit*>(dx->m_pDlgWnd->GetDlgItem(dx->LastControlId())))
            edit->SetLimitText(static_cast<UINT>(maxChars));
        return;
    }
    // Exactly maxChars characters still pass.
    if (value.GetLength() > maxChars)
        dx->FailWithMessage(plat::FormatC("Please enter no more than %d characters.", maxChars).c_str());
}

// Both limits are allowed values. The DDX call has already stored the value in the member, and a
// failed check does not undo that.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
    if (dx->Failed() || !dx->m_bSaveAndValidate)
        return;
    if (value < minValue || value > maxValue)
        dx->FailWithMessage(
            plat::FormatC("Please enter an integer between %d and %d.", minValue, maxValue).c_str());
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue) {
    if (dx->Failed() || !dx->m_bSaveAndValidate)
        return;
    if (value < minValue || value > maxValue)
        dx->FailWithMessage(
            plat::FormatC("Please enter an integer between %u and %u.", minValue, maxValue).c_str());
}

void DDV_MinMaxLong(CDataExchange* dx, long value, long minValue, long maxValue) {
    if (dx->Failed() || !dx->m_bSaveAndValidate)
        return;
    if (value < minValue || value > maxValue)
        dx->FailWithMessage(
            plat::FormatC("Please enter an integer between %ld and %ld.", minValue, maxValue).c_str());
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue) {
    if (dx->Failed() || !dx->m_bSaveAndValidate)
        return;
    // The comparison uses the full doubles, while the message shows the limits with the six
    // significant digits of %g.
    if (value < minValue || value > maxValue)
        dx->FailWithMessage(
            plat::FormatC("Please enter a number between %g and %g.", minValue, maxValue).c_str());
}
