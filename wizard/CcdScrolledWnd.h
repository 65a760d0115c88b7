#pragma once
// A bordered child window that scrolls the child windows it holds: the probe activity monitor's
// box of rows. It starts with its client size as page and total size; SetScrollSizes gives the
// size of what it holds, and each scroll bar shows only while that exceeds the client area.
// Scrolling moves the children by the position's change.
#include "platform/ui/CGdiObject.h"
#include "platform/ui/CWnd.h"

class CcdScrolledWnd : public CWnd {
public:
    // SetScrollSizes' line size that keeps the default: a tenth of the page, rounded up. A
    // component of 0 keeps that direction's default.
    static const CSize sizeDefault;

    BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, void* context = nullptr) override;
    void SetScrollSizes(SIZE total, SIZE line = sizeDefault);

    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnPaint() override;

    CPoint ScrollPosition() const { return m_position; }
    CSize ScrollRangeMax() const { return CSize(m_rangeMax.x, m_rangeMax.y); }
    CSize LineSize() const { return m_line; }
    CSize PageSize() const { return m_page; }
    CSize TotalSize() const { return m_total; }

    // Where a scroll request takes `position`: a line or a page up or down, the thumb's position,
    // the top or the bottom, always within 0 to rangeMax; any other request leaves it.
    static int ScrolledPosition(int position, UINT code, int thumb, int line, int page, int rangeMax);
    // The default line step for a page: a tenth, rounded up (at least 1).
    static int DefaultLine(int page);

private:
    void Scroll(int bar, UINT code, UINT thumb);
    // Sets up one direction's bar after the sizes changed; the position's change in pixels.
    int UpdateBar(int bar, bool present, int client, int total, int& position, int& rangeMax, bool& hidden);

    CSize m_client;
    CSize m_line;
    CSize m_page;
    CSize m_total;
    CPoint m_position;
    CPoint m_rangeMax;
    bool m_hasVBar = false;
    bool m_hasHBar = false;
    bool m_vBarHidden = true;
    bool m_hBarHidden = true;
    CBrush m_background;
};
