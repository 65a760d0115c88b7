/*
 * Describes the program icon once as a list of shapes and renders it to a bitmap of the requested
 * size. The design is built on first use and then shared, while OstracalIcon renders a new bitmap
 * on every call.
 */
#include "resources/bitmaps/OstracalIcon.h"

#include "resources/dialogs/AppDialogTemplates.h"

namespace ostra {

const plat::VectorIcon& OstracalIconDesign() {
    static const plat::VectorIcon design = [] {
        const plat::IconColor tileTop{47, 109, 181};
        const plat::IconColor tileBottom{20, 56, 108};
        const plat::IconColor signal{232, 244, 255};
        const plat::IconColor badgeRim{255, 255, 255};
        const plat::IconColor badge{46, 173, 75};
        plat::VectorIcon icon;
        // Coordinates and widths are fractions of the icon's side, so one design serves every
        // size. Keep the order of the shapes: the green circle (radius 0.175) lies over the white
        // one (0.215), which leaves a rim 0.04 wide, and the check mark comes last.
        icon.RoundedRect(0.04, 0.04, 0.96, 0.96, 0.18, tileTop, tileBottom)
            // Two pulses of a digital signal, low - high - low - high.
            .Polyline({{0.14, 0.50},
                       {0.27, 0.50},
                       {0.27, 0.25},
                       {0.45, 0.25},
                       {0.45, 0.50},
                       {0.63, 0.50},
                       {0.63, 0.25},
                       {0.86, 0.25}},
                      0.075, signal)
            .Circle(0.71, 0.71, 0.215, badgeRim)
            .Circle(0.71, 0.71, 0.175, badge)
            .Polyline({{0.625, 0.715}, {0.69, 0.78}, {0.805, 0.65}}, 0.06, badgeRim);
        return icon;
    }();
    return design;
}

std::shared_ptr<const plat::BitmapData> OstracalIcon(int size) {
    return std::make_shared<const plat::BitmapData>(OstracalIconDesign().Render(size, IDR_MAINFRAME));
}

}  // namespace ostra
