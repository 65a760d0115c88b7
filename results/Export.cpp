/*
 * Renders stored runs as text in memory, either as CSV or as JSON Lines; writing it anywhere is
 * left to the caller. The CSV form flattens each run, repeating the run's own columns on every
 * measurement row, and passes each value through CsvField. The JSON form joins the text of the run
 * objects and leaves the store's number out.
 */
#include "results/Export.h"

#include <nlohmann/json.hpp>

#include "results/RunJson.h"
#include "results/SweepPlot.h"

namespace results {
namespace {

// A missing value becomes an empty field, so it cannot be mistaken for a measured 0.
std::string Optional(const std::optional<double>& value) {
    return value ? FormatNumber(*value) : std::string();
}

}  // namespace

std::string CsvField(const std::string& text) {
    // A number stays a number ("-5", "1e-3"): only text that starts like a formula is guarded.
    const bool number = !text.empty() && text.find_first_not_of("0123456789.+-eE") == std::string::npos;
    // The text must be non-empty before its first character is read.
    const bool formula = !number && !text.empty() && std::string("=+-@").find(text[0]) != std::string::npos;
    if (!formula && text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    // The text =A1 becomes "'=A1", and a"b becomes "a""b".
    std::string quoted = formula ? "\"'" : "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ExportCsv(const std::vector<StoredRun>& runs) {
    // These names must stay in the same order and number as the fields below; nothing checks that
    // they agree.
    static const char* const kColumns[] = {
        "run",    "run_key",   "date",    "mode",         "operator",   "time_scale", "slot",        "model",
        "serial", "procedure", "section", "channel",      "quantity",   "unit",       "value",       "lower",
        "upper",  "verdict",   "phase",   "code_written", "sweep_name", "sweep_unit", "sweep_value", "note"};
    std::string csv;
    for (const char* column : kColumns)
        csv += std::string(csv.empty() ? "" : ",") + column;
    csv += "\r\n";
    for (const StoredRun& stored : runs) {
        const RunHeader& h = stored.run.header;
        // A run without measurements adds no line.
        for (const Measurement& m : stored.run.measurements) {
            const std::vector<std::string> fields = {
                std::to_string(stored.id),
                h.key,
                h.date,
                h.mode,
                h.byName,
                h.timeScale ? FormatNumber(*h.timeScale) : std::string(),
                std::to_string(m.slot),
                m.model,
                m.serial,
                m.procedureName,
                m.sectionName.empty() ? std::to_string(m.section) : m.sectionName,
                m.channel,
                m.quantity,
                m.unit,
                Optional(m.value),
                Optional(m.lower),
                Optional(m.upper),
                VerdictName(m.verdict),
                PhaseName(PhaseOf(m)),
                m.codeWritten ? std::to_string(*m.codeWritten) : std::string(),
                m.sweep ? m.sweep->name : std::string(),
                m.sweep ? m.sweep->unit : std::string(),
                m.sweep ? FormatNumber(m.sweep->value) : std::string(),
                m.note};
            for (size_t i = 0; i < fields.size(); ++i)
                csv += (i == 0 ? "" : ",") + CsvField(fields[i]);
            csv += "\r\n";
        }
    }
    return csv;
}

// The runs follow one another in the order given, with no separator added here.
std::string ExportJsonLines(const std::vector<StoredRun>& runs) {
    std::string text;
    for (const StoredRun& stored : runs)
        text += JsonLinesText(RunObjects(stored.run));
    return text;
}

}  // namespace results
