#pragma once
// A device context that records: every drawing call appends a PaintOp to the display list of the
// window it draws on. Memory contexts (CreateCompatibleDC) hold a selected bitmap to blit from.
// A CPaintDC, CClientDC or the DC of an owner-draw call stores its list into the window when it
// ends, and the display is told.
#include "platform/ui/CGdiObject.h"
#include "platform/ui/CRect.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/WinMessages.h"

class CWnd;

struct TEXTMETRIC {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
};

constexpr DWORD SRCCOPY = 0x00CC0020;

class CDC {
public:
    CDC() = default;
    // Records for `window` (null: a memory context); replaceList: what is drawn replaces the
    // window's list when the context ends (paint) instead of being appended (client DC).
    CDC(CWnd* window, bool replaceList);
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    static CDC* FromHandle(HDC dc) { return dc; }
    HDC GetSafeHdc() { return this; }
    operator HDC() { return this; }

    BOOL CreateCompatibleDC(CDC* other);
    BOOL DeleteDC();
    // A memory context takes the bitmap to blit from; returns the previous one, or null when
    // the bitmap cannot be selected (not loaded) or this is not a memory context.
    CBitmap* SelectObject(CBitmap* bitmap);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CPen* SelectObject(CPen* pen);
    int SaveDC();
    BOOL RestoreDC(int saved);

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }

    void FillSolidRect(LPCRECT rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FillRect(LPCRECT rect, CBrush* brush);
    void FrameRect(LPCRECT rect, CBrush* brush);
    BOOL Rectangle(int x1, int y1, int x2, int y2);  // outline in the pen, filled with the brush
    BOOL MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    BOOL TextOut(int x, int y, const CString& text);
    int DrawText(const CString& text, LPRECT rect, UINT format);
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags);
    BOOL DrawIcon(int x, int y, HICON icon);
    // From a memory context's selected bitmap at (srcX, srcY); rop is ignored (a copy).
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int srcX, int srcY, DWORD rop);
    // As BitBlt, leaving out the pixels of colour `transparentKey`.
    BOOL TransparentBlt(int x, int y, int width, int height, CDC* source, int srcX, int srcY, int srcWidth,
                        int srcHeight, UINT transparentKey);
    CSize GetTextExtent(const CString& text) const;
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

    const plat::DisplayList& Recorded() const { return m_list; }

protected:
    void Record(plat::PaintOp op);
    void Flush();

private:
    CWnd* m_window = nullptr;
    bool m_replace = false;
    bool m_memory = false;
    CBitmap* m_bitmap = nullptr;
    CBrush* m_brush = nullptr;
    CFont* m_font = nullptr;
    CPen* m_pen = nullptr;
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    CPoint m_pen_pos;
    plat::DisplayList m_list;
};

// The context of OnPaint: what it draws replaces the window's display list.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
};

// A context outside OnPaint: what it draws is added to the window's display list.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* window);
    ~CClientDC() override;
};
