#pragma once
// Data exchange between a dialog's members and its controls. UpdateData(FALSE) writes members
// to controls, UpdateData(TRUE) reads and checks them. When a read or a check fails, the
// message box is shown, the control gets the focus (the text selected), every later exchange of
// that pass is skipped, and UpdateData returns FALSE (so OnOK keeps the dialog open).
#include "platform/os/CString.h"
#include "platform/ui/CWnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

    // The control that later DDV checks refer to; null when the dialog has no such control.
    CWnd* PrepareCtrl(int id);
    CWnd* PrepareEditCtrl(int id);
    // Shows nothing itself: marks the pass failed and focuses the last prepared control.
    void Fail();
    bool Failed() const { return m_failed; }
    int LastControlId() const { return m_lastId; }
    // Shows `text` in a box, then fails.
    void FailWithMessage(const char* text);

private:
    int m_lastId = 0;
    bool m_lastIsEdit = false;
    bool m_failed = false;
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked radio among the group that starts with control `id` (tab order),
// -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, CString& value);
void DDX_CBString(CDataExchange* dx, int id, CString& value);

// Checks, after the DDX of the field they check.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);
void DDV_MinMaxLong(CDataExchange* dx, long value, long minValue, long maxValue);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue);
