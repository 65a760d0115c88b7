/*
 * Draws icons from a list of simple shapes at any pixel size. The builder methods append shapes
 * and return the icon for chaining; coordinates are fractions of the icon's side, from 0 to 1.
 * Render takes a grid of samples in each pixel, asks ColorAt for each shape's colour there, and
 * blends the shapes in the order they were added, so later ones lie on top. The averaged samples
 * give smooth edges and a separate alpha plane.
 */
#include "platform/ui/VectorIcon.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/WinMessages.h"

namespace plat {
namespace {

// Samples per pixel along each axis: 16 samples give edges smooth enough at 16 pixels.
constexpr int kSamples = 4;

double DistanceToSegment(double x, double y, VectorIcon::Point a, VectorIcon::Point b) {
    const double dx = b.first - a.first;
    const double dy = b.second - a.second;
    const double length2 = dx * dx + dy * dy;
    // Position of the nearest point along the line, 0 at a and 1 at b. For a segment from (0,0) to
    // (1,0) and the point (1.5,0) it is 1.5, clamped to 1, which gives a distance of 0.5. A
    // zero-length segment is treated as the point a.
    double t = length2 > 0 ? ((x - a.first) * dx + (y - a.second) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double px = a.first + t * dx - x;
    const double py = a.second + t * dy - y;
    return std::sqrt(px * px + py * py);
}

uint8_t Mix(uint8_t from, uint8_t to, double t) {
    // Rounds to nearest: from 0 to 255 at 0.5 gives 127.5 and so 128.
    return static_cast<uint8_t>(std::lround(from + (to - from) * t));
}

}  // namespace

VectorIcon& VectorIcon::RoundedRect(double left, double top, double right, double bottom, double radius,
                                    IconColor topColor, IconColor bottomColor) {
    Shape shape;
    shape.kind = Shape::Kind::RoundedRect;
    shape.left = left;
    shape.top = top;
    shape.right = right;
    shape.bottom = bottom;
    shape.radius = radius;
    shape.color = topColor;
    shape.bottomColor = bottomColor;
    m_shapes.push_back(std::move(shape));
    return *this;
}

VectorIcon& VectorIcon::Circle(double centreX, double centreY, double radius, IconColor color) {
    Shape shape;
    shape.kind = Shape::Kind::Circle;
    // A circle keeps its centre in left and top; ColorAt reads them that way.
    shape.left = centreX;
    shape.top = centreY;
    shape.radius = radius;
    shape.color = color;
    m_shapes.push_back(std::move(shape));
    return *this;
}

VectorIcon& VectorIcon::Polyline(std::vector<Point> points, double width, IconColor color) {
    Shape shape;
    shape.kind = Shape::Kind::Polyline;
    shape.points = std::move(points);
    // Half the width, because ColorAt compares it with the distance to the centre line. This also
    // rounds the ends and joints.
    shape.radius = width / 2;
    shape.color = color;
    m_shapes.push_back(std::move(shape));
    return *this;
}

IconColor VectorIcon::ColorAt(const Shape& shape, double x, double y) {
    IconColor none;
    none.a = 0;
    switch (shape.kind) {
    case Shape::Kind::RoundedRect: {
        if (x < shape.left || x > shape.right || y < shape.top || y > shape.bottom)
            return none;
        // Outside the quarter circle of the corner it lies in.
        const double cx = std::clamp(x, shape.left + shape.radius, shape.right - shape.radius);
        const double cy = std::clamp(y, shape.top + shape.radius, shape.bottom - shape.radius);
        // With a 0 to 1 square and radius 0.2, the point (0.05,0.05) has its corner centre at
        // (0.2,0.2); the squared distance 0.045 exceeds 0.04, so it is outside. The radius must
        // not exceed half of either side, as std::clamp needs ordered bounds.
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > shape.radius * shape.radius)
            return none;
        const double t = shape.bottom > shape.top ? (y - shape.top) / (shape.bottom - shape.top) : 0;
        return {Mix(shape.color.r, shape.bottomColor.r, t), Mix(shape.color.g, shape.bottomColor.g, t),
                Mix(shape.color.b, shape.bottomColor.b, t), Mix(shape.color.a, shape.bottomColor.a, t)};
    }
    case Shape::Kind::Circle: {
        const double dx = x - shape.left;
        const double dy = y - shape.top;
        return dx * dx + dy * dy <= shape.radius * shape.radius ? shape.color : none;
    }
    case Shape::Kind::Polyline:
        // Written as i + 1 so that an empty list does not wrap below zero; a single point draws
        // nothing.
        for (size_t i = 0; i + 1 < shape.points.size(); ++i) {
            if (DistanceToSegment(x, y, shape.points[i], shape.points[i + 1]) <= shape.radius)
                return shape.color;
        }
        return none;
    }
    return none;
}

BitmapData VectorIcon::Render(int size, UINT resourceId) const {
    BitmapData bitmap;
    bitmap.resourceId = resourceId;
    // A negative size becomes 0, and the empty loops then never divide by it.
    bitmap.width = std::max(size, 0);
    bitmap.height = bitmap.width;
    const size_t count = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height);
    bitmap.pixels.assign(count, RGB(0, 0, 0));
    bitmap.alpha.assign(count, 0);
    for (int py = 0; py < bitmap.height; ++py) {
        for (int px = 0; px < bitmap.width; ++px) {
            // Premultiplied sums over the pixel's samples.
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the centres of their cells: at size 16 the first is 0.125 /
                    // 16, about 0.0078.
                    const double x = (px + (sx + 0.5) / kSamples) / size;
                    const double y = (py + (sy + 0.5) / kSamples) / size;
                    double sr = 0, sg = 0, sb = 0, sa = 0;
                    for (const Shape& shape : m_shapes) {
                        const IconColor c = ColorAt(shape, x, y);
                        const double ca = c.a / 255.0;
                        // Source-over blending with premultiplied colour: an opaque shape replaces
                        // what is below, and a fully transparent one leaves it unchanged.
                        sr = c.r * ca + sr * (1 - ca);
                        sg = c.g * ca + sg * (1 - ca);
                        sb = c.b * ca + sb * (1 - ca);
                        sa = ca + sa * (1 - ca);
                    }
                    r += sr;
                    g += sg;
                    b += sb;
                    a += sa;
                }
            }
            const double samples = kSamples * kSamples;
            const size_t i =
                static_cast<size_t>(py) * static_cast<size_t>(bitmap.width) + static_cast<size_t>(px);
            // Mean coverage: 8 opaque samples of 16 give 127.5, stored as 128.
            bitmap.alpha[i] = static_cast<uint8_t>(std::lround(255 * a / samples));
            // Dividing by the summed alpha, not the sample count, undoes the premultiplication.
            // With 8 opaque red samples the sum 2040 / 8 gives 255, so edges keep their full
            // colour. Uncovered pixels stay black and avoid a division by zero.
            if (a > 0) {
                auto channel = [a](double sum) {
                    return static_cast<BYTE>(std::clamp(std::lround(sum / a), 0L, 255L));
                };
                bitmap.pixels[i] = RGB(channel(r), channel(g), channel(b));
            }
        }
    }
    return bitmap;
}

}  // namespace plat
