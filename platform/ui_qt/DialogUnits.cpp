/*
 * Measures a font to get the base units, then scales template coordinates by them with integer
 * division.
 */
#include "platform/ui_qt/DialogUnits.h"

#include <QFontMetrics>
#include <QString>

namespace plat {

DialogBaseUnits MeasureDialogFont(const QFont& font) {
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    DialogBaseUnits base;
    // Dividing the 52 letters' width by 26 gives twice the average, so adding 1 before halving
    // rounds: 338 pixels give 13, then 7.
    base.charWidth = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    base.charHeight = metrics.height();
    return base;
}

int DluToPixelsX(int dlu, const DialogBaseUnits& base) {
    return dlu * base.charWidth / 4;
}

int DluToPixelsY(int dlu, const DialogBaseUnits& base) {
    return dlu * base.charHeight / 8;
}

QRect DluRectToPixels(const QRect& dlus, const DialogBaseUnits& base) {
    const int left = DluToPixelsX(dlus.x(), base);
    const int top = DluToPixelsY(dlus.y(), base);
    // With charWidth 7, x 1 and width 1 give edges 1 and 3, so 2 pixels.
    const int right = DluToPixelsX(dlus.x() + dlus.width(), base);
    const int bottom = DluToPixelsY(dlus.y() + dlus.height(), base);
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace plat
