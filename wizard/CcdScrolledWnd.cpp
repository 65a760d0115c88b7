/*
 * Scrolls a window's children by keeping a pixel position per direction and moving them by each
 * change of it. Create measures the client area and starts with nothing to scroll; SetScrollSizes
 * then sets the extent and line step, and UpdateBar derives range and visibility. Scroll messages
 * from either bar meet in Scroll, which gets the new position from ScrolledPosition. Create must
 * come before SetScrollSizes, since the ranges are computed from the client size it stores.
 */
#include "wizard/CcdScrolledWnd.h"

#include <algorithm>

#include "platform/ui/CDC.h"

const CSize CcdScrolledWnd::sizeDefault(0, 0);

int CcdScrolledWnd::DefaultLine(int page) {
    // Adding 9 before dividing rounds up: a page of 95 gives 10, one of 101 gives 11. A page of 0
    // would give 0, so the step is held at 1.
    return std::max(1, (page + 9) / 10);
}

int CcdScrolledWnd::ScrolledPosition(int position, UINT code, int thumb, int line, int page, int rangeMax) {
    int next = position;
    switch (code) {
    case SB_LINEUP:
        next -= line;
        break;
    case SB_LINEDOWN:
        next += line;
        break;
    case SB_PAGEUP:
        next -= page;
        break;
    case SB_PAGEDOWN:
        next += page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        next = thumb;
        break;
    case SB_TOP:
        next = 0;
        break;
    case SB_BOTTOM:
        next = rangeMax;
        break;
    default:
        return position;
    }
    // From position 90 with a page of 50 and a range end of 100, a page down aims at 140 and stops
    // at 100. A negative range end is taken as 0.
    return std::clamp(next, 0, std::max(0, rangeMax));
}

BOOL CcdScrolledWnd::PreCreateWindow(CREATESTRUCT& cs) {
    cs.lpszClass = "CcdScrolledWnd";
    return CWnd::PreCreateWindow(cs);
}

BOOL CcdScrolledWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect,
                            CWnd* parent, UINT id, void* context) {
    // Made before the window, so a paint during creation already finds its colour.
    m_background.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    if (!CWnd::Create(className, windowName, style, rect, parent, id, context))
        return FALSE;
    CRect client;
    GetClientRect(&client);
    // The client size is stored here and not measured again by SetScrollSizes; page and total
    // start equal to it, which leaves a range of 0.
    m_client = CSize(client.Width(), client.Height());
    m_page = m_client;
    m_total = m_client;
    m_line = CSize(DefaultLine(m_page.cx), DefaultLine(m_page.cy));
    m_position = CPoint(0, 0);
    m_rangeMax = CPoint(0, 0);
    m_hasVBar = (style & WS_VSCROLL) != 0;
    m_hasHBar = (style & WS_HSCROLL) != 0;
    return TRUE;
}

int CcdScrolledWnd::UpdateBar(int bar, bool present, int client, int total, int& position, int& rangeMax,
                              bool& hidden) {
    const int before = position;
    // With a client of 100, a total of 250 and a position of 180, the range ends at 150, the
    // position drops to 150 and the result is -30. This is done even for a direction without a
    // bar, so the caller can still move the contents.
    rangeMax = std::max(0, total - client);
    position = std::clamp(position, 0, rangeMax);
    if (!present)
        return position - before;
    hidden = total <= client;
    if (!hidden) {
        // The bar's range holds the whole extent with a page of the client's size: the positions
        // it offers are 0 to total - client.
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = total - 1;
        info.nPage = static_cast<UINT>(client);
        info.nPos = position;
        SetScrollInfo(bar, &info, TRUE);
    }
    ShowScrollBar(static_cast<UINT>(bar), hidden ? FALSE : TRUE);
    return position - before;
}

void CcdScrolledWnd::SetScrollSizes(SIZE total, SIZE line) {
    m_total = total;
    // A component of 0 keeps the step in force, which is the default until a caller sets another.
    if (line.cx > 0)
        m_line.cx = line.cx;
    if (line.cy > 0)
        m_line.cy = line.cy;
    const int dx =
        UpdateBar(SB_HORZ, m_hasHBar, m_client.cx, m_total.cx, m_position.x, m_rangeMax.x, m_hBarHidden);
    const int dy =
        UpdateBar(SB_VERT, m_hasVBar, m_client.cy, m_total.cy, m_position.y, m_rangeMax.y, m_vBarHidden);
    // A position that had to come back into the range takes the contents with it.
    if (dx != 0 || dy != 0)
        ScrollWindow(-dx, -dy);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CcdScrolledWnd::Scroll(int bar, UINT code, UINT thumb) {
    const bool vertical = bar == SB_VERT;
    // A reference to the member, so the change must be worked out before the new value is assigned
    // below.
    int& position = vertical ? m_position.y : m_position.x;
    const int next =
        ScrolledPosition(position, code, static_cast<int>(thumb), vertical ? m_line.cy : m_line.cx,
                         vertical ? m_page.cy : m_page.cx, vertical ? m_rangeMax.y : m_rangeMax.x);
    if (next == position)
        return;
    const int delta = next - position;
    position = next;
    SetScrollPos(bar, position, TRUE);
    // Contents move against the position: going 20 further down shifts the children up by 20.
    if (vertical)
        ScrollWindow(0, -delta);
    else
        ScrollWindow(-delta, 0);
}

void CcdScrolledWnd::OnVScroll(UINT code, UINT pos, CScrollBar*) {
    Scroll(SB_VERT, code, pos);
}

void CcdScrolledWnd::OnHScroll(UINT code, UINT pos, CScrollBar*) {
    Scroll(SB_HORZ, code, pos);
}

void CcdScrolledWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_background.GetColor());
}
