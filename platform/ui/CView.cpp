/*
 * Ties a view window to its document and turns scroll codes into scroll positions. Painting goes
 * from OnPaint to the derived OnDraw, and commands that the window leaves unhandled go on to the
 * document. Line and page steps start at zero, so SetScrollSizes must run before they move
 * anything.
 */
#include "platform/ui/CView.h"

#include <algorithm>

#include "platform/ui/CDC.h"
#include "platform/ui/CDocument.h"

using plat::WindowState;

BOOL CView::CreateView(CWnd* frame, CDocument* document) {
    CRect client;
    frame->GetClientRect(&client);
    // Set before the window is created, so that GetDocument already works in OnCreate.
    m_document = document;
    if (!CreateFromState(InitialState(plat::WindowKind::View, "", WS_CHILD | WS_VISIBLE, client, 0xE900),
                         frame))
        return FALSE;
    // The view joins the document after creation succeeded, so a failure leaves no windowless view
    // there.
    if (document)
        document->AddView(this);
    return TRUE;
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}
void CView::OnUpdate(CView*, LPARAM, void*) {
    Invalidate();
}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnDraw(&dc);
}

BOOL CView::OnCmdMsg(UINT id, UINT code) {
    if (CWnd::OnCmdMsg(id, code))
        return TRUE;
    return m_document ? m_document->OnCmdMsg(id, code) : FALSE;
}

void CScrollView::SetScrollSizes(int mapMode, SIZE total, const SIZE& page, const SIZE& line) {
    m_mapMode = mapMode;
    m_total = total;
    CRect client;
    GetClientRect(&client);
    // A width of 0 selects the defaults: a 500 by 300 client gives a page of 500 by 300 and lines
    // of 50 by 30. The floor of 1 keeps steps from becoming zero.
    m_page = page.cx > 0 ? CSize(page) : CSize(std::max(1, client.Width()), std::max(1, client.Height()));
    m_line = line.cx > 0 ? CSize(line) : CSize(std::max(1, m_page.cx / 10), std::max(1, m_page.cy / 10));
    UpdateModel(plat::ChangeValue, [&](WindowState& s) {
        s.vscroll.present = s.hscroll.present = true;
        s.vscroll.max = std::max(0, m_total.cy - 1);
        s.hscroll.max = std::max(0, m_total.cx - 1);
        s.vscroll.page = client.Height();
        s.hscroll.page = client.Width();
        s.vscroll.shown = m_total.cy > client.Height();
        s.hscroll.shown = m_total.cx > client.Width();
    });
}

static void ScrollBy(CWnd* w, int bar, UINT code, UINT pos, int line, int page) {
    int current = w->GetScrollPos(bar);
    int next = current;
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
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // Thumb codes carry an absolute position, unlike the relative line and page codes.
        next = static_cast<int>(pos);
        break;
    default:
        return;
    }
    w->SetScrollPos(bar, next);
}

void CScrollView::OnVScroll(UINT code, UINT pos, CScrollBar*) {
    ScrollBy(this, SB_VERT, code, pos, m_line.cy, m_page.cy);
}
void CScrollView::OnHScroll(UINT code, UINT pos, CScrollBar*) {
    ScrollBy(this, SB_HORZ, code, pos, m_line.cx, m_page.cx);
}
