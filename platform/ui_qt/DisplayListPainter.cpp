/*
 * Replays a window's recorded paint operations on a QPainter and converts the framework's colours
 * and bitmaps to Qt's types. PaintDisplayList goes through the list in order, so later operations
 * cover earlier ones, and PaintOne picks the drawing for each kind. ToQImage serves both the
 * bitmaps in a list and the program icon.
 */
#include "platform/ui_qt/DisplayListPainter.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPalette>
#include <QRect>

#include "platform/ui/WinMessages.h"

namespace plat {

namespace {

QRect ToQRect(const CRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// DT_LEFT is 0 and can't be tested, so left is what remains; centre wins if both DT_CENTER and
// DT_RIGHT are set.
int TextFlags(UINT format) {
    int flags = Qt::TextSingleLine;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop;
    if (!(format & DT_SINGLELINE))
        flags = (flags & ~Qt::TextSingleLine) | Qt::TextWordWrap;
    return flags;
}

// Two one-pixel rings: light above and left, dark below and right for a raised edge, the
// opposite for a sunken one.
void PaintEdge(QPainter& painter, const QRect& rect, UINT kind) {
    // Every kind other than EDGE_SUNKEN is drawn raised.
    const bool sunken = kind == EDGE_SUNKEN;
    const QColor outerLight = sunken ? QColor(160, 160, 160) : QColor(227, 227, 227);
    const QColor outerDark = sunken ? QColor(255, 255, 255) : QColor(105, 105, 105);
    const QColor innerLight = sunken ? QColor(105, 105, 105) : QColor(255, 255, 255);
    const QColor innerDark = sunken ? QColor(227, 227, 227) : QColor(160, 160, 160);
    auto ring = [&painter](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        // Drawn second, so the bottom-left and top-right corner pixels take this colour.
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    ring(rect, outerLight, outerDark);
    ring(rect.adjusted(1, 1, -1, -1), innerLight, innerDark);
}

// The program's icon when it has one, else a framed square marks its place.
void PaintIcon(QPainter& painter, const QRect& rect) {
    // Only the top left corner of the rectangle counts; the icon is scaled to 32 x 32 whatever
    // size was recorded.
    const QRect box(rect.topLeft(), QSize(32, 32));
    if (std::shared_ptr<const BitmapData> icon = ProgramIcon()) {
        painter.drawImage(box, ToQImage(*icon, false, 0));
        return;
    }
    painter.fillRect(box, QColor(0, 0, 128));
    painter.setPen(Qt::white);
    // A one-pixel outline covers one pixel more than the rectangle's size: 23 becomes 24, which
    // leaves a margin of 4 on each side.
    painter.drawRect(box.adjusted(4, 4, -5, -5));
}

void PaintOne(QPainter& painter, const PaintOp& op) {
    const QRect rect = ToQRect(op.rect);
    switch (op.kind) {
    case PaintOp::Kind::FillRect:
        painter.fillRect(rect, ToQColor(op.color));
        return;
    case PaintOp::Kind::FrameRect:
        painter.setPen(ToQColor(op.color));
        painter.setBrush(Qt::NoBrush);
        // Shrunk by one because drawRect's outline reaches a pixel past the size; a 10-pixel
        // rectangle is drawn as 9 and covers exactly 10.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        return;
    case PaintOp::Kind::Text:
        // CLR_NONE leaves whatever was painted before visible behind the text.
        if (op.bkColor != CLR_NONE)
            painter.fillRect(rect, ToQColor(op.bkColor));
        painter.setPen(ToQColor(op.color));
        painter.drawText(rect, TextFlags(op.format), QString::fromUtf8(op.text.GetString()));
        return;
    case PaintOp::Kind::Bitmap:
        // Drawn at the bitmap's own size; the rectangle gives only the position.
        if (op.bitmap)
            painter.drawImage(rect.topLeft(), ToQImage(*op.bitmap, op.transparent, op.key));
        return;
    case PaintOp::Kind::Edge:
        PaintEdge(painter, rect, op.format);
        return;
    case PaintOp::Kind::Line:
        painter.setPen(ToQColor(op.color));
        // The end comes from the operation itself, since QRect's right and bottom lie one pixel
        // short of it.
        painter.drawLine(rect.topLeft(), QPoint(op.rect.right, op.rect.bottom));
        return;
    case PaintOp::Kind::Icon:
        PaintIcon(painter, rect);
        return;
    }
}

}  // namespace

QColor ToQColor(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

QImage ToQImage(const BitmapData& bitmap, bool transparent, COLORREF key) {
    // Too few pixels for the stated size gives a null image, which draws nothing. The product is
    // taken in size_t so that large sizes don't overflow int.
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.pixels.size() < static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height))
        return {};
    // Alpha values count only when there is one for each pixel; otherwise the bitmap is opaque.
    const bool hasAlpha = bitmap.alpha.size() == bitmap.pixels.size();
    QImage image(bitmap.width, bitmap.height, QImage::Format_ARGB32);
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const size_t i = static_cast<size_t>(y) * bitmap.width + x;
            const COLORREF pixel = bitmap.pixels[i];
            // A pixel of the key colour becomes fully transparent even when the bitmap has its own
            // alpha for it.
            const int alpha = transparent && pixel == key ? 0 : hasAlpha ? bitmap.alpha[i] : 255;
            image.setPixel(x, y, qRgba(GetRValue(pixel), GetGValue(pixel), GetBValue(pixel), alpha));
        }
    }
    return image;
}

// Without a program icon the result is a null QIcon.
QIcon ProgramWindowIcon() {
    const std::shared_ptr<const BitmapData> icon = ProgramIcon();
    return icon ? QIcon(QPixmap::fromImage(ToQImage(*icon, false, 0))) : QIcon();
}

void PaintDisplayList(QPainter& painter, const DisplayList& list) {
    for (const PaintOp& op : list) {
        // Pen and brush changes of one operation must not carry over into the next.
        painter.save();
        PaintOne(painter, op);
        painter.restore();
    }
}

}  // namespace plat
