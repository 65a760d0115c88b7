#pragma once
// Stored runs as files for other tools: CSV (one row per measurement, with its run's columns,
// RFC 4180 quoting, CR LF line ends) or JSON Lines (the run objects the program writes beside
// its result file, so one reader takes both).
#include <string>
#include <vector>

#include "results/RunData.h"

namespace results {

struct StoredRun {
    long long id = 0;
    Run run;
};

std::string ExportCsv(const std::vector<StoredRun>& runs);
std::string ExportJsonLines(const std::vector<StoredRun>& runs);

// One CSV field, quoted when it holds a separator, a quote or a line end, or could be read as
// a formula by a spreadsheet (a leading = + - @ gets a leading apostrophe inside the quotes).
std::string CsvField(const std::string& text);

}  // namespace results
