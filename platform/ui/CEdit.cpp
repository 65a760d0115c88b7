/*
 * Implements an edit control as changes to its window state: text, selection, limit and first
 * visible line. Changes go through UpdateModel and queries through ReadModel, while the helpers
 * turn character offsets into line numbers and back by counting '\n'. ReplaceSel and HandleInput
 * share one path: cut to the limit, store, move the caret, scroll, and only then notify the
 * parent.
 */
#include "platform/ui/CEdit.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/Display.h"
#include "platform/ui/WindowRegistry_p.h"

using plat::WindowState;

namespace {

constexpr int MaxLimit = 0x7FFFFFFE;

int CountLines(const CString& text) {
    return 1 + static_cast<int>(std::count(text.str().begin(), text.str().end(), '\n'));
}

int LineOfOffset(const CString& text, int offset) {
    offset = std::clamp(offset, 0, text.GetLength());
    return static_cast<int>(std::count(text.str().begin(), text.str().begin() + offset, '\n'));
}

// Offset of the first character of `line`, or -1.
int OffsetOfLine(const CString& text, int line) {
    if (line < 0)
        return -1;
    int offset = 0;
    for (int i = 0; i < line; ++i) {
        size_t nl = text.str().find('\n', static_cast<size_t>(offset));
        if (nl == std::string::npos)
            return -1;
        offset = static_cast<int>(nl) + 1;
    }
    return offset;
}

// Keeps the caret line in view, as the edit scrolls while text is typed or appended.
void ScrollCaretIntoView(WindowState& s) {
    if (!(s.style & ES_MULTILINE))
        return;
    int lineHeight = std::max(1, plat::CurrentMetrics().baseUnitY);
    int visible = std::max(1, s.rect.Height() / lineHeight);
    int caretLine = LineOfOffset(s.text, s.selEnd);
    if (caretLine < s.firstVisibleLine)
        s.firstVisibleLine = caretLine;
    else if (caretLine >= s.firstVisibleLine + visible)
        s.firstVisibleLine = caretLine - visible + 1;
}

}  // namespace

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateFromState(InitialState(plat::WindowKind::Edit, "", style | WS_CHILD, rect, id), parent);
}

// Text already longer than the new limit is not cut here; the limit acts on later typing and
// ReplaceSel. Values above MaxLimit are lowered to it.
void CEdit::SetLimitText(UINT maxChars) {
    UpdateModel(plat::ChangeValue, [&](WindowState& s) {
        s.textLimit =
            maxChars == 0 || maxChars > static_cast<UINT>(MaxLimit) ? MaxLimit : static_cast<int>(maxChars);
    });
}

UINT CEdit::GetLimitText() const {
    return static_cast<UINT>(ReadModel([](const WindowState& s) { return s.textLimit; }));
}

void CEdit::SetSel(int start, int end, BOOL noScroll) {
    UpdateModel(plat::ChangeValue, [&](WindowState& s) {
        int length = s.text.GetLength();
        // A start of -1 collapses the selection at selEnd and ignores end. Otherwise any negative
        // end means the text length: in "abcdef", 2 and -1 select 2 to 6. A start beyond end is
        // stored as given, and GetSel puts the two in order.
        if (start == -1) {
            s.selStart = s.selEnd;
        } else {
            s.selStart = std::clamp(start, 0, length);
            s.selEnd = end < 0 ? length : std::clamp(end, 0, length);
        }
        if (!noScroll)
            ScrollCaretIntoView(s);
    });
}

void CEdit::GetSel(int& start, int& end) const {
    ReadModel([&](const WindowState& s) {
        start = std::min(s.selStart, s.selEnd);
        end = std::max(s.selStart, s.selEnd);
        return 0;
    });
}

DWORD CEdit::GetSel() const {
    int start = 0, end = 0;
    GetSel(start, end);
    // Start goes in the low word and end in the high one: 3 and 10 give 0x000A0003. Each keeps 16
    // bits, so offsets above 65535 need the two-argument overload.
    return static_cast<DWORD>((start & 0xFFFF) | ((end & 0xFFFF) << 16));
}

void CEdit::ReplaceSel(const char* text, BOOL) {
    std::string insert = text ? text : "";
    bool changed = false;
    bool truncated = false;
    UpdateModel(plat::ChangeText | plat::ChangeValue, [&](WindowState& s) {
        int start = std::min(s.selStart, s.selEnd);
        int end = std::max(s.selStart, s.selEnd);
        // The selected characters are about to go, so they count as room: limit 10, length 8 and 3
        // selected leave 10 - (8 - 3) = 5, and an insert of 7 is cut to 5. Room is negative when
        // text set from code exceeds the limit, hence the floor of 0.
        int room = s.textLimit - (s.text.GetLength() - (end - start));
        if (room < static_cast<int>(insert.size())) {
            insert.resize(static_cast<size_t>(std::max(room, 0)));
            truncated = true;
        }
        std::string value = s.text.str();
        value.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), insert);
        changed = value != s.text.str();
        s.text = value;
        s.selStart = s.selEnd = start + static_cast<int>(insert.size());
        ScrollCaretIntoView(s);
    });
    // Sent after the update, so that a handler reading the edit finds the new text. Replacing a
    // selection with equal text sends no EN_CHANGE.
    if (changed)
        NotifyParent(EN_CHANGE);
    if (truncated)
        NotifyParent(EN_MAXTEXT);
}

void CEdit::SetCaretToEnd() {
    int length = GetWindowTextLength();
    SetSel(length, length);
}

int CEdit::GetLineCount() const {
    return ReadModel([](const WindowState& s) { return CountLines(s.text); });
}

int CEdit::LineIndex(int line) const {
    return ReadModel([&](const WindowState& s) {
        return OffsetOfLine(s.text, line < 0 ? LineOfOffset(s.text, s.selEnd) : line);
    });
}

int CEdit::LineLength(int line) const {
    // The argument is a line number, not the character offset that EM_LINELENGTH takes; a negative
    // one means the caret's line.
    CString text = GetLineText(
        line < 0 ? ReadModel([](const WindowState& s) { return LineOfOffset(s.text, s.selEnd); }) : line);
    return text.GetLength();
}

CString CEdit::GetLineText(int index) const {
    return ReadModel([&](const WindowState& s) {
        int offset = OffsetOfLine(s.text, index);
        if (offset < 0)
            return CString();
        size_t nl = s.text.str().find('\n', static_cast<size_t>(offset));
        std::string line = s.text.str().substr(static_cast<size_t>(offset),
                                               nl == std::string::npos ? std::string::npos
                                                                       : nl - static_cast<size_t>(offset));
        // The search stops at '\n', so the '\r' of a "\r\n" ending is still on the line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return CString(line);
    });
}

int CEdit::GetLine(int index, char* buffer, int maxLength) const {
    CString line = GetLineText(index);
    // No terminating null is added, so the caller must go by the returned count.
    int n = std::min(line.GetLength(), maxLength);
    std::copy_n(line.GetString(), n, buffer);
    return n;
}

int CEdit::GetFirstVisibleLine() const {
    return ReadModel([](const WindowState& s) { return s.firstVisibleLine; });
}

void CEdit::LineScroll(int lines, int) {
    UpdateModel(plat::ChangeValue, [&](WindowState& s) {
        // The last line may become the first visible one; empty text counts as one line, so the
        // range is then 0 to 0.
        s.firstVisibleLine = std::clamp(s.firstVisibleLine + lines, 0, CountLines(s.text) - 1);
    });
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
    UpdateModel(plat::ChangeStyle, [&](WindowState& s) {
        if (readOnly)
            s.style |= ES_READONLY;
        else
            s.style &= ~ES_READONLY;
    });
    Invalidate();
    return TRUE;
}

BOOL CEdit::HandleInput(const MSG& msg) {
    if (msg.message != WM_PLAT_TEXTINPUT)
        return CWnd::HandleInput(msg);
    // Read-only edits swallow typed text without taking the focus. ReplaceSel does not test this
    // style, so code can still change the text.
    if (GetStyle() & ES_READONLY)
        return TRUE;
    SetFocus();
    // The payload is taken as the whole new text, not as one key: it replaces s.text below, and a
    // message without a payload empties the edit.
    std::string typed = msg.payload ? msg.payload->text.str() : std::string();
    DWORD style = GetStyle();
    std::string accepted;
    for (char c : typed) {
        // Filtering comes before the limit, so dropped characters do not count towards it. A
        // single-line ES_NUMBER edit turns "12a\r\n3" into "123".
        if (!(style & ES_MULTILINE) && (c == '\r' || c == '\n'))
            continue;
        if ((style & ES_NUMBER) && !std::isdigit(static_cast<unsigned char>(c)))
            continue;
        accepted +=
            (style & ES_UPPERCASE) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    }
    bool truncated = false;
    bool changed = false;
    UpdateModel(plat::ChangeText | plat::ChangeValue, [&](WindowState& s) {
        if (static_cast<int>(accepted.size()) > s.textLimit) {
            accepted.resize(static_cast<size_t>(s.textLimit));
            truncated = true;
        }
        // With limit 4, typing "ABCDE" over "ABCD" leaves the text equal, so only EN_MAXTEXT is
        // sent.
        changed = s.text.str() != accepted;
        s.text = accepted;
        s.selStart = s.selEnd = static_cast<int>(accepted.size());
        ScrollCaretIntoView(s);
    });
    if (changed)
        NotifyParent(EN_CHANGE);
    if (truncated)
        NotifyParent(EN_MAXTEXT);
    return TRUE;
}
