#pragma once
// Replays a window's recorded display list with a QPainter, in order, in the window's own pixel
// coordinates. Bitmaps drawn with a colour key leave the key colour's pixels unpainted, so the
// background shows through them.
#include <QColor>
#include <QImage>

#include "platform/ui/DisplayList.h"

class QPainter;

namespace plat {

QColor ToQColor(COLORREF color);
// The bitmap as an image; with `transparent`, pixels equal to `key` become fully transparent.
QImage ToQImage(const BitmapData& bitmap, bool transparent, COLORREF key);

void PaintDisplayList(QPainter& painter, const DisplayList& list);

}  // namespace plat
