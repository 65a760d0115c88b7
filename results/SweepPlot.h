#pragma once
// A plot of one quantity across a sweep, as inline SVG for the certificate: the values found and
// left against the swept setting, the limits as dashed lines, each point marked by its verdict.
#include <optional>
#include <string>
#include <vector>

#include "results/RunData.h"

namespace results {

struct PlotPoint {
    double x = 0;
    double y = 0;
    Verdict verdict = Verdict::Pass;
};

struct PlotSeries {
    std::string label;  // "as found", "as left"
    std::vector<PlotPoint> points;
};

struct SweepPlot {
    std::string title;   // "threshold error, C3"
    std::string xLabel;  // "threshold (mV)"
    std::string yLabel;  // "error (mV)"
    std::vector<PlotSeries> series;
    // The limits at each swept setting (a limit absent at a setting leaves a gap).
    std::vector<std::pair<double, double>> lower;
    std::vector<std::pair<double, double>> upper;
};

// An <svg> element (no XML declaration), well-formed, with every text escaped. A plot without a
// point is drawn as its frame with the words "no values".
std::string SweepPlotSvg(const SweepPlot& plot);

// Text for XML and HTML content and attribute values: & < > " ' escaped, tabs and line feeds
// made blanks, other control characters dropped, invalid UTF-8 replaced.
std::string XmlEscape(const std::string& text);

// A number as the outputs print it: integers without a fraction, others with up to 10 digits.
std::string FormatNumber(double value);

}  // namespace results
