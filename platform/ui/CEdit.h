#pragma once
// Single-line and multi-line edits. The text limit restricts what the user types and what
// ReplaceSel inserts; SetWindowText from code is not limited. Lines are separated by "\r\n".
#include "platform/ui/CWnd.h"

class CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetLimitText(UINT maxChars);  // 0: the largest limit
    void LimitText(int maxChars = 0) { SetLimitText(static_cast<UINT>(maxChars)); }
    UINT GetLimitText() const;
    void SetSel(int start, int end, BOOL noScroll = FALSE);  // start -1: no selection; end -1: to the end
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void ReplaceSel(const char* text, BOOL canUndo = FALSE);
    // Caret at the end and the end in view.
    void SetCaretToEnd();
    int GetLineCount() const;
    int LineIndex(int line = -1) const;
    int LineLength(int line = -1) const;
    int GetLine(int index, char* buffer, int maxLength) const;
    CString GetLineText(int index) const;
    int GetFirstVisibleLine() const;
    // Scrolls by `lines` (positive: down); the first visible line stays within the text.
    void LineScroll(int lines, int chars = 0);
    BOOL SetReadOnly(BOOL readOnly = TRUE);

protected:
    BOOL HandleInput(const MSG& msg) override;
};
