#pragma once
// A picture made of a few shapes in a unit square (0,0 top left to 1,1 bottom right), drawn at
// any size with smooth edges: program icons, which windows show at 16, 32 and 48 pixels and
// desktop entries at up to 256. Shapes are painted in the order they were added, each over the
// ones before; what no shape covers stays transparent.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ui/DisplayList.h"

namespace plat {

struct IconColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
};

class VectorIcon {
public:
    using Point = std::pair<double, double>;

    // A rectangle with rounded corners, filled from `top` at its top edge to `bottom` at its
    // bottom edge.
    VectorIcon& RoundedRect(double left, double top, double right, double bottom, double radius,
                            IconColor topColor, IconColor bottomColor);
    VectorIcon& Circle(double centreX, double centreY, double radius, IconColor color);
    // A line through the points, `width` wide, with round ends and joins.
    VectorIcon& Polyline(std::vector<Point> points, double width, IconColor color);

    // size x size pixels, with an alpha value per pixel.
    BitmapData Render(int size, UINT resourceId = 0) const;

private:
    struct Shape {
        enum class Kind { RoundedRect, Circle, Polyline } kind = Kind::Circle;
        double left = 0, top = 0, right = 0, bottom = 0, radius = 0;
        std::vector<Point> points;
        IconColor color;
        IconColor bottomColor;
    };
    // The colour the shape gives the point, or none (alpha 0) when the point lies outside it.
    static IconColor ColorAt(const Shape& shape, double x, double y);

    std::vector<Shape> m_shapes;
};

}  // namespace plat
