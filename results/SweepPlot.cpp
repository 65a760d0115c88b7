/*
 * Draws a sweep as one SVG string and supplies the text helpers for XML escaping and number
 * printing. SweepPlotSvg first feeds the series points and both limit curves to two Range objects,
 * settles these to round bounds, and then maps data to drawing units through them. Markup is
 * appended in painting order: frame, ticks, labels, limits, then each series with its markers and
 * legend entry. Plot titles and labels pass through XmlEscape on the way in, and values that are
 * not finite are neither scaled nor drawn.
 */
#include "results/SweepPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace results {
namespace {

// Sizes in SVG user units. The margins leave a frame of 640 - 70 - 20 = 550 by 300 - 30 - 50 = 220
// and hold the tick labels, axis labels, title and legend.
constexpr double kWidth = 640;
constexpr double kHeight = 300;
constexpr double kLeft = 70;
constexpr double kRight = 20;
constexpr double kTop = 30;
constexpr double kBottom = 50;
// The number of intervals aimed at, not a promise: rounding the step and the bounds changes the
// final count.
constexpr int kTicks = 5;

const char* const kSeriesColours[] = {"#1f5fa8", "#c25b00", "#5a8f29", "#7b4fa3"};

// The infinite start values let the first finite value set both ends, and leave low above high as
// the mark of an empty range.
struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void Add(double v) {
        if (!std::isfinite(v))
            return;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    bool Empty() const { return low > high; }
    // Widened to whole steps of 1, 2 or 5 times a power of ten (a single value or a flat line
    // still gets a scale); `step` is the distance of the ticks.
    double step = 1;
    // Must run after the last Add and before any mapping, which divides by high - low. For 3 to 47
    // the rough step is 8.8, the power 1 and the step 10, so the axis runs from 0 to 50.
    void Settle() {
        if (Empty()) {
            low = 0;
            high = 1;
        }
        // A flat range would make log10 below see zero or nearly so. A lone value of 5 is padded
        // to 4 to 6, which gives a step of 0.5.
        if (high - low < 1e-12 * std::max(1.0, std::fabs(high))) {
            const double pad = std::max(1.0, std::fabs(high) * 0.01);
            low -= pad;
            high += pad;
        }
        const double rough = (high - low) / kTicks;
        const double power = std::pow(10.0, std::floor(std::log10(rough)));
        step = power;
        // The factor 10 catches rough steps between 5 and 10 times the power, so the loop ends
        // with a step no smaller than the rough one.
        for (double factor : {1.0, 2.0, 5.0, 10.0}) {
            step = factor * power;
            if (step >= rough)
                break;
        }
        low = std::floor(low / step) * step;
        high = std::ceil(high / step) * step;
    }
};

std::string Coordinate(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, unsigned code) {
    // Three bytes at most, so code must not exceed 0xFFFF. The replacement character 0xFFFD comes
    // out as EF BF BD.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The length of a valid UTF-8 sequence at `i`, or 0.
size_t Utf8Length(const std::string& text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    unsigned code = 0;
    // Lead bytes C0 and C1 could only start overlong two-byte forms, and those above F4 lie beyond
    // Unicode, so both fall through to 0, as does a stray continuation byte.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // counts as invalid.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC builds 0x2, 0x82 and then 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are not text.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
        return 0;
    return length;
}

}  // namespace

// Makes text fit for both element content and quoted attributes. Tabs and newlines become spaces;
// other control characters are dropped, since XML 1.0 forbids most of them even when escaped.
std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t length = Utf8Length(text, i);
            if (length == 0) {
                // Only one byte is skipped, so reading resumes at the very next one and valid text
                // after a bad byte survives. A truncated E2 82 yields two replacement characters.
                AppendUtf8(out, 0xFFFD);
                ++i;
            } else {
                out.append(text, i, length);
                i += length;
            }
            continue;
        }
        ++i;
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            if (c >= 0x20 && c != 0x7F)
                out += static_cast<char>(c);
            else if (c == '\t' || c == '\n')
                out += ' ';
        }
    }
    return out;
}

// Gives an empty string for infinities and NaN. Whole numbers below 1e15 are printed in full,
// because %.10g would turn 12345678901 into 1.23456789e+10.
std::string FormatNumber(double value) {
    if (!std::isfinite(value))
        return "";
    char text[64];
    if (std::fabs(value) < 1e15 && value == std::floor(value))
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string SweepPlotSvg(const SweepPlot& plot) {
    Range xs;
    Range ys;
    for (const PlotSeries& series : plot.series) {
        for (const PlotPoint& p : series.points) {
            xs.Add(p.x);
            ys.Add(p.y);
        }
    }
    // The limits count towards the scale too, so their curves stay inside the frame even where no
    // measured point comes near them.
    for (const auto* limits : {&plot.lower, &plot.upper}) {
        for (const auto& [x, y] : *limits) {
            xs.Add(x);
            ys.Add(y);
        }
    }
    // Has to be read before Settle, which gives an empty range the bounds 0 and 1.
    const bool empty = xs.Empty();
    xs.Settle();
    ys.Settle();
    const double plotWidth = kWidth - kLeft - kRight;
    const double plotHeight = kHeight - kTop - kBottom;
    auto X = [&](double x) { return kLeft + (x - xs.low) / (xs.high - xs.low) * plotWidth; };
    // SVG y grows downwards, so the axis is flipped: on a scale of 0 to 50, y = 10 lands at 30 +
    // 220 - 44 = 206.
    auto Y = [&](double y) { return kTop + plotHeight - (y - ys.low) / (ys.high - ys.low) * plotHeight; };

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"plot\" width=\"" +
                      Coordinate(kWidth) + "\" height=\"" + Coordinate(kHeight) + "\" viewBox=\"0 0 " +
                      Coordinate(kWidth) + " " + Coordinate(kHeight) + "\" role=\"img\">";
    svg += "<title>" + XmlEscape(plot.title) + "</title>";
    svg += "<text x=\"" + Coordinate(kLeft) + "\" y=\"14\" class=\"plot-title\">" + XmlEscape(plot.title) +
           "</text>";
    svg += "<rect x=\"" + Coordinate(kLeft) + "\" y=\"" + Coordinate(kTop) + "\" width=\"" +
           Coordinate(plotWidth) + "\" height=\"" + Coordinate(plotHeight) +
           "\" fill=\"none\" stroke=\"#444\"/>";
    // The ticks at whole steps; at most a dozen each way, whatever the step came to.
    auto tickText = [](double v, double step) {
        char text[32];
        // Rounding can leave a tiny residue where the tick should be zero; anything below a
        // billionth of a step prints as 0.
        std::snprintf(text, sizeof text, "%.6g", std::fabs(v) < step * 1e-9 ? 0.0 : v);
        return std::string(text);
    };
    // Each tick is computed from its index, so errors don't add up, and the small tolerance keeps
    // the last tick when rounding puts it just past high.
    for (int i = 0; i <= 12 && xs.low + i * xs.step <= xs.high + xs.step * 1e-9; ++i) {
        const double xv = xs.low + i * xs.step;
        svg += "<text x=\"" + Coordinate(X(xv)) + "\" y=\"" + Coordinate(kTop + plotHeight + 16) +
               "\" text-anchor=\"middle\" class=\"tick\">" + XmlEscape(tickText(xv, xs.step)) + "</text>";
    }
    for (int i = 0; i <= 12 && ys.low + i * ys.step <= ys.high + ys.step * 1e-9; ++i) {
        const double yv = ys.low + i * ys.step;
        svg += "<line x1=\"" + Coordinate(kLeft) + "\" y1=\"" + Coordinate(Y(yv)) + "\" x2=\"" +
               Coordinate(kLeft + plotWidth) + "\" y2=\"" + Coordinate(Y(yv)) + "\" stroke=\"#ddd\"/>";
        svg += "<text x=\"" + Coordinate(kLeft - 6) + "\" y=\"" + Coordinate(Y(yv) + 4) +
               "\" text-anchor=\"end\" class=\"tick\">" + XmlEscape(tickText(yv, ys.step)) + "</text>";
    }
    svg += "<text x=\"" + Coordinate(kLeft + plotWidth / 2) + "\" y=\"" + Coordinate(kHeight - 10) +
           "\" text-anchor=\"middle\" class=\"axis\">" + XmlEscape(plot.xLabel) + "</text>";
    svg += "<text x=\"14\" y=\"" + Coordinate(kTop + plotHeight / 2) +
           "\" text-anchor=\"middle\" transform=\"rotate(-90 14 " + Coordinate(kTop + plotHeight / 2) +
           ")\" class=\"axis\">" + XmlEscape(plot.yLabel) + "</text>";
    if (empty) {
        // The frame and axes are already written; the closing tag goes in here so that the early
        // return still yields a complete document.
        svg += "<text x=\"" + Coordinate(kLeft + plotWidth / 2) + "\" y=\"" +
               Coordinate(kTop + plotHeight / 2) + "\" text-anchor=\"middle\">no values</text></svg>";
        return svg;
    }

    // Appends straight to svg. Points that are not finite are left out, so the line joins their
    // neighbours, and a curve without usable points adds no element.
    auto polyline = [&](const std::vector<std::pair<double, double>>& points, const std::string& attributes) {
        std::string coordinates;
        for (const auto& [x, y] : points) {
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            if (!coordinates.empty())
                coordinates += ' ';
            coordinates += Coordinate(X(x)) + "," + Coordinate(Y(y));
        }
        if (!coordinates.empty())
            svg += "<polyline points=\"" + coordinates + "\" " + attributes + "/>";
    };
    // Works on a copy, leaving the plot untouched; points with equal x keep their given order.
    auto sorted = [](std::vector<std::pair<double, double>> points) {
        std::stable_sort(points.begin(), points.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return points;
    };
    polyline(sorted(plot.lower),
             "class=\"limit lower\" fill=\"none\" stroke=\"#b00\" stroke-dasharray=\"6 4\"");
    polyline(sorted(plot.upper),
             "class=\"limit upper\" fill=\"none\" stroke=\"#b00\" stroke-dasharray=\"6 4\"");

    size_t colour = 0;
    // The legend above the frame's right end, one entry after the other leftwards.
    double legendX = kWidth - kRight;
    for (const PlotSeries& series : plot.series) {
        // Colours repeat from the fifth series on.
        const char* stroke = kSeriesColours[colour++ % std::size(kSeriesColours)];
        std::vector<std::pair<double, double>> points;
        for (const PlotPoint& p : series.points)
            points.emplace_back(p.x, p.y);
        polyline(sorted(points), std::string("class=\"series\" fill=\"none\" stroke=\"") + stroke + "\"");
        for (const PlotPoint& p : series.points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            // Any verdict other than Pass is marked red; passing points take the colour of their
            // series.
            const bool passed = p.verdict == Verdict::Pass;
            svg += "<circle cx=\"" + Coordinate(X(p.x)) + "\" cy=\"" + Coordinate(Y(p.y)) +
                   "\" r=\"3\" class=\"" + (passed ? "pass" : "fail") + "\" fill=\"" +
                   (passed ? std::string(stroke) : "#d00") + "\"/>";
        }
        svg += "<text x=\"" + Coordinate(legendX) + "\" y=\"" + Coordinate(kTop - 6) +
               "\" text-anchor=\"end\" fill=\"" + stroke + "\" class=\"legend\">" + XmlEscape(series.label) +
               "</text>";
        // The width is estimated at 8 units per byte of the label, capped at 24 bytes, plus a gap
        // of 16. After a label of 10 bytes the next entry ends 96 units further left, at 524
        // instead of 620.
        legendX -= 8.0 * static_cast<double>(std::min<size_t>(series.label.size(), 24)) + 16;
    }
    svg += "</svg>";
    return svg;
}

}  // namespace results
