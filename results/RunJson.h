#pragma once
// The run as JSON: one header object and one object per judged quantity, written as JSON Lines
// (one object a line, LF line ends) to a file beside the result text, appended to and never
// rewritten. The objects carry the schema version and the run's key, so every line stands on
// its own: the lines of several runs, and of several saves of one run, may follow each other.
// The run's journal writes them as the run goes: its header marked open, each procedure's
// measurements as it ends, and an end object when the run finishes or ends without a finish.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "results/RunData.h"

namespace results {

// The version of the objects' layout; a reader refuses a newer one.
constexpr int kJsonSchemaVersion = 2;

nlohmann::json HeaderObject(const RunHeader& header);
// The header of a run the journal begins: "state": "open" until an end object closes it.
nlohmann::json OpenHeaderObject(const RunHeader& header);
// How a journal's run ended.
enum class RunEnd { Finished, Abandoned };
// The end of a run in the journal: how it ended, when, and the finish page's operator.
nlohmann::json EndObject(const RunHeader& header, RunEnd end);
nlohmann::json MeasurementObject(const std::string& runKey, const Measurement& measurement);
// The header object, then one object per measurement in the run's order.
std::vector<nlohmann::json> RunObjects(const Run& run);

// The objects as JSON Lines text.
std::string JsonLinesText(const std::vector<nlohmann::json>& objects);

// Appends the objects to the file in one write, creating it when missing, by the rule every
// result file is opened with (a link, or anything but a regular file, is refused). False with
// errno's value, or a refusal of plat::TranscriptFile (IsRefusal), in `error`.
[[nodiscard]] bool AppendJsonLines(const std::string& path, const std::vector<nlohmann::json>& objects,
                                   int& error);

// The JSON Lines file beside a result text file: the same name with ".jsonl" in place of its
// extension ("PvaSave.txt" gives "PvaSave.jsonl"); a name without one, or one that already ends
// in ".jsonl", gets ".jsonl" added, so the two files are never one.
std::string JsonLinesPathBeside(const std::string& textPath);

}  // namespace results
