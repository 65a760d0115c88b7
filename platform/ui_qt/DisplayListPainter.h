#pragma once
// Replays a window's recorded display list with a QPainter, in order, in the window's own pixel
// coordinates. Bitmaps drawn with a colour key leave the key colour's pixels unpainted, so the
// background shows through them.
#include <QColor>
#include <QIcon>
#include <QImage>

#include "platform/ui/DisplayList.h"

class QPainter;

namespace plat {

QColor ToQColor(COLORREF color);
// The bitmap as an image, with its own opacity when it has one; with `transparent`, pixels equal
// to `key` become fully transparent.
QImage ToQImage(const BitmapData& bitmap, bool transparent, COLORREF key);
// The program's icon for its windows' frames (null when the program has none).
QIcon ProgramWindowIcon();

void PaintDisplayList(QPainter& painter, const DisplayList& list);

}  // namespace plat
