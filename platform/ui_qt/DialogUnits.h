#pragma once
// Dialog units scale a template with its font: a horizontal unit is a quarter of the font's average
// character width, a vertical unit an eighth of its height (x pixels = dlu * charWidth / 4,
// y pixels = dlu * charHeight / 8, in whole pixels). The average width is taken over the upper-
// and lower-case alphabet, rounded to the nearest pixel, so templates laid out for the classic
// dialog font keep their proportions with whatever font the desktop offers. The framework maps
// template rectangles with the same rule and the base units this display reports.
#include <QFont>
#include <QRect>

namespace plat {

struct DialogBaseUnits {
    int charWidth = 0;   // pixels per 4 horizontal dialog units
    int charHeight = 0;  // pixels per 8 vertical dialog units
};

DialogBaseUnits MeasureDialogFont(const QFont& font);

int DluToPixelsX(int dlu, const DialogBaseUnits& base);
int DluToPixelsY(int dlu, const DialogBaseUnits& base);
// A template rectangle (x, y, width, height in dialog units) in pixels. Its edges are converted,
// not its size, so neighbouring controls that touch in units also touch in pixels.
QRect DluRectToPixels(const QRect& dlus, const DialogBaseUnits& base);

}  // namespace plat
