#pragma once
// The printable report of one run: one self-contained HTML file (its style inline, its plots
// inline SVG, nothing fetched) with the run's header (units, date, operator, instruments, the
// time scale when the run's waits were shortened), then for each procedure and section a table
// of quantity, channel, as found, as left, limits and verdict, failures first, and a plot for
// each quantity a procedure swept. The markup is well-formed XML as well as HTML, so any XML
// parser reads it.
#include <string>

#include "results/RunData.h"

namespace results {

std::string CertificateHtml(const Run& run);

// Writes the certificate whole (a new file renamed over the old one; a link or anything but a
// regular file at the name is refused). False with the reason, naming the file.
[[nodiscard]] bool WriteCertificate(const std::string& path, const Run& run, std::string& error);

// "time scale 0.01: every wait of the measurement method was 100 times shorter; these results
// verify nothing".
std::string TimeScaleText(double scale);

}  // namespace results
