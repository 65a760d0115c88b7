/*
 * Turns drawing calls into PaintOp records, using the currently selected pen, brush, colours and
 * background mode at the time of each call. The records collect in m_list and reach the window's
 * model only in Flush, which the destructors call. A paint context replaces the model's list
 * there, and a client context appends to it. A memory context has no window and serves as a bitmap
 * source for the blit calls, which store the bitmap's data in the record.
 */
#include "platform/ui/CDC.h"

#include "platform/ui/CWnd.h"
#include "platform/ui/Display.h"
#include "platform/ui/WindowRegistry_p.h"

using plat::PaintOp;

namespace {

// What a memory context holds before a bitmap is selected into it: selecting a bitmap returns
// it, as the "previous" bitmap to put back.
CBitmap& StockBitmap() {
    // One shared object for all memory contexts. It is recognised by its address, so it must stay
    // a single static instance.
    static CBitmap stock;
    return stock;
}

}  // namespace

CDC::CDC(CWnd* window, bool replaceList) : m_window(window), m_replace(replaceList) {}

CDC::~CDC() {
    Flush();
}

void CDC::Flush() {
    if (!m_window || m_memory)
        return;
    CWnd* window = m_window;
    // Clearing the window makes Flush work once per context: the derived destructors flush first,
    // and the second call from ~CDC then returns at the top.
    m_window = nullptr;
    std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
    // The window may have lost its handle while the context was alive; the recorded drawing is
    // then dropped.
    if (!window->m_hWnd)
        return;
    plat::WindowState& model = plat::WindowRegistry::Model(window);
    if (m_replace)
        model.paint = std::move(m_list);
    else
        model.paint.insert(model.paint.end(), m_list.begin(), m_list.end());
    // While the window is painting, the list is stored without a change notification from here.
    if (!window->m_inPaint)
        plat::WindowRegistry::NotifyChanged(model, plat::ChangePaint);
}

void CDC::Record(PaintOp op) {
    m_list.push_back(std::move(op));
}

BOOL CDC::CreateCompatibleDC(CDC*) {
    m_memory = true;
    m_window = nullptr;
    m_bitmap = &StockBitmap();
    return TRUE;
}

BOOL CDC::DeleteDC() {
    m_bitmap = nullptr;
    return TRUE;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    if (!m_memory || !bitmap)
        return nullptr;
    // The stock bitmap is exempt from the loaded check, so the usual sequence of selecting a
    // bitmap and later putting the previous one back also works for the first selection.
    if (bitmap != &StockBitmap() && !bitmap->IsLoaded())
        return nullptr;
    CBitmap* old = m_bitmap;
    m_bitmap = bitmap;
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    CBrush* old = m_brush;
    m_brush = brush;
    return old;
}

CFont* CDC::SelectObject(CFont* font) {
    CFont* old = m_font;
    m_font = font;
    return old;
}

CPen* CDC::SelectObject(CPen* pen) {
    CPen* old = m_pen;
    m_pen = pen;
    return old;
}

int CDC::SaveDC() {
    return 1;
}
BOOL CDC::RestoreDC(int) {
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF color) {
    COLORREF old = m_textColor;
    m_textColor = color;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF color) {
    COLORREF old = m_bkColor;
    m_bkColor = color;
    return old;
}

int CDC::SetBkMode(int mode) {
    int old = m_bkMode;
    m_bkMode = mode;
    return old;
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
    PaintOp op;
    op.kind = PaintOp::Kind::FillRect;
    op.rect = *rect;
    op.color = color;
    Record(std::move(op));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    // Converts a size to right and bottom edges: x 10 with cx 5 gives left 10 and right 15.
    CRect r(x, y, x + cx, y + cy);
    FillSolidRect(&r, color);
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
    // Without a brush, or with one that has no colour, the fill uses the background colour.
    COLORREF color = brush && brush->GetColor() != CLR_NONE ? brush->GetColor() : m_bkColor;
    FillSolidRect(rect, color);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
    PaintOp op;
    op.kind = PaintOp::Kind::FrameRect;
    op.rect = *rect;
    op.color = brush ? brush->GetColor() : m_textColor;
    Record(std::move(op));
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
    CRect r(x1, y1, x2, y2);
    // The fill is recorded before the outline, since the frame covers the same rectangle and has
    // to end up on top.
    if (m_brush && m_brush->GetColor() != CLR_NONE)
        FillSolidRect(&r, m_brush->GetColor());
    PaintOp op;
    op.kind = PaintOp::Kind::FrameRect;
    op.rect = r;
    op.color = m_pen ? m_pen->GetColor() : RGB(0, 0, 0);
    Record(std::move(op));
    return TRUE;
}

BOOL CDC::MoveTo(int x, int y) {
    m_pen_pos = CPoint(x, y);
    return TRUE;
}

BOOL CDC::LineTo(int x, int y) {
    PaintOp op;
    op.kind = PaintOp::Kind::Line;
    // The rectangle carries the two end points, start in left/top and end in right/bottom, so its
    // corners may be in descending order.
    op.rect = CRect(m_pen_pos.x, m_pen_pos.y, x, y);
    op.color = m_pen ? m_pen->GetColor() : RGB(0, 0, 0);
    Record(std::move(op));
    // The end becomes the next start, so successive calls draw a connected line.
    m_pen_pos = CPoint(x, y);
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, const CString& text) {
    CSize size = GetTextExtent(text);
    CRect r(CPoint(x, y), size);
    DrawText(text, &r, DT_LEFT | DT_SINGLELINE);
    return TRUE;
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
    PaintOp op;
    op.kind = PaintOp::Kind::Text;
    op.rect = *rect;
    op.text = text;
    op.format = format;
    op.color = m_textColor;
    // CLR_NONE marks text drawn without a background, for modes other than OPAQUE.
    op.bkColor = m_bkMode == OPAQUE ? m_bkColor : CLR_NONE;
    Record(std::move(op));
    return GetTextExtent(text).cy;
}

BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT) {
    PaintOp op;
    op.kind = PaintOp::Kind::Edge;
    op.rect = *rect;
    op.format = edge;
    Record(std::move(op));
    return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    int size = plat::CurrentMetrics().iconSize;
    PaintOp op;
    op.kind = PaintOp::Kind::Icon;
    op.rect = CRect(x, y, x + size, y + size);
    // The handle's value is itself the resource id, not a pointer to be followed.
    op.resourceId = static_cast<UINT>(reinterpret_cast<uintptr_t>(icon));
    Record(std::move(op));
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int, int, DWORD) {
    if (!source || !source->m_bitmap || !source->m_bitmap->IsLoaded())
        return FALSE;
    PaintOp op;
    op.kind = PaintOp::Kind::Bitmap;
    op.rect = CRect(x, y, x + width, y + height);
    op.bitmap = source->m_bitmap->Data();
    op.resourceId = op.bitmap->resourceId;
    Record(std::move(op));
    return TRUE;
}

BOOL CDC::TransparentBlt(int x, int y, int width, int height, CDC* source, int, int, int, int, UINT key) {
    if (!source || !source->m_bitmap || !source->m_bitmap->IsLoaded())
        return FALSE;
    PaintOp op;
    op.kind = PaintOp::Kind::Bitmap;
    op.rect = CRect(x, y, x + width, y + height);
    op.bitmap = source->m_bitmap->Data();
    op.resourceId = op.bitmap->resourceId;
    op.transparent = true;
    op.key = key;
    Record(std::move(op));
    return TRUE;
}

CSize CDC::GetTextExtent(const CString& text) const {
    plat::DialogUnitMetrics m = plat::CurrentMetrics();
    // An estimate from the average character width, not a measurement of glyphs: 5 characters at a
    // unit of 7 give a width of 35.
    return CSize(text.GetLength() * m.baseUnitX, m.baseUnitY);
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const {
    plat::DialogUnitMetrics m = plat::CurrentMetrics();
    metrics->tmHeight = m.baseUnitY;
    metrics->tmAscent = m.baseUnitY * 4 / 5;
    // The descent is the remainder, so that ascent and descent add up to the height despite
    // integer division: a height of 13 gives 10 and 3.
    metrics->tmDescent = m.baseUnitY - metrics->tmAscent;
    metrics->tmAveCharWidth = m.baseUnitX;
    // The widest glyph of a proportional dialog font is about five thirds of the average.
    metrics->tmMaxCharWidth = m.baseUnitX * 5 / 3;
    return TRUE;
}

CPaintDC::CPaintDC(CWnd* window) : CDC(window, true) {}
CPaintDC::~CPaintDC() {
    Flush();
}

CClientDC::CClientDC(CWnd* window) : CDC(window, false) {}
CClientDC::~CClientDC() {
    Flush();
}
