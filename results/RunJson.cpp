/*
 * Builds JSON objects for a run's header, its measurements and the end of a journal's run, then
 * turns lists of them into text with one object a line and appends that to a file. RunObjects puts
 * the header first and hands its key to each measurement. The journal's open header is built from
 * the plain one, so a field added to HeaderObject appears in both.
 */
#include "results/RunJson.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/os/TextFile.h"

namespace results {
namespace {

using nlohmann::json;

// A number JSON can hold, or null: a value that is not finite was not measured.
json JsonNumber(const std::optional<double>& value) {
    // Infinities are caught as well as NaN, for limits and sweep values too.
    if (!value || !std::isfinite(*value))
        return nullptr;
    return *value;
}

}  // namespace

json HeaderObject(const RunHeader& header) {
    json object = {{"record", "run"},       {"schema", kJsonSchemaVersion},
                   {"run", header.key},     {"time", header.time},
                   {"date", header.date},   {"mode", header.mode},
                   {"user", header.user},   {"operator", header.byName},
                   {"program", "OSTRACAL"}, {"version", header.programVersion},
                   {"probe", header.probe}};
    // Left out rather than null when unset, so a reader has to test for the key.
    if (header.timeScale)
        object["time_scale"] = *header.timeScale;
    // A version without a model is dropped: the fixture is either an object with a model or null.
    if (!header.fixtureModel.empty()) {
        object["fixture"] = {{"model", header.fixtureModel}};
        if (header.fixtureVersion)
            object["fixture"]["version"] = *header.fixtureVersion;
    } else {
        object["fixture"] = nullptr;
    }
    object["dmm"] = header.dmmIdentity.empty() ? json(nullptr) : json(header.dmmIdentity);
    object["scope"] = header.scopeIdentity.empty() ? json(nullptr) : json(header.scopeIdentity);
    json modules = json::array();
    for (const ModuleIdentity& module : header.modules) {
        modules.push_back({{"slot", module.slot},
                           {"model", module.model},
                           {"serial", module.serial},
                           {"firmware", module.firmware},
                           {"identity", module.identity}});
    }
    object["modules"] = std::move(modules);
    return object;
}

json OpenHeaderObject(const RunHeader& header) {
    json object = HeaderObject(header);
    object["state"] = "open";
    return object;
}

// Time, date and operator come from the header as passed, so the caller brings it up to date
// before the end is written.
json EndObject(const RunHeader& header, RunEnd end) {
    return {{"record", "end"},
            {"schema", kJsonSchemaVersion},
            {"run", header.key},
            {"state", end == RunEnd::Finished ? "finished" : "ended without a finish"},
            {"time", header.time},
            {"date", header.date},
            {"operator", header.byName}};
}

json MeasurementObject(const std::string& runKey, const Measurement& m) {
    json object = {{"record", "measurement"},
                   {"schema", kJsonSchemaVersion},
                   {"run", runKey},
                   {"module", {{"slot", m.slot}, {"model", m.model}, {"serial", m.serial}}},
                   {"procedure", m.procedureName},
                   {"procedure_id", m.procedure},
                   {"section", m.section},
                   {"section_name", m.sectionName},
                   {"channel", m.channel},
                   {"quantity", m.quantity},
                   {"unit", m.unit},
                   {"value", JsonNumber(m.value)},
                   {"lower", JsonNumber(m.lower)},
                   {"upper", JsonNumber(m.upper)},
                   {"verdict", VerdictName(m.verdict)},
                   {"phase", PhaseName(PhaseOf(m))}};
    // The code, the sweep and the note appear only when present, whereas a missing value or limit
    // above is written as null.
    if (m.codeWritten)
        object["code_written"] = *m.codeWritten;
    if (m.sweep)
        object["sweep"] = {
            {"name", m.sweep->name}, {"unit", m.sweep->unit}, {"value", JsonNumber(m.sweep->value)}};
    if (!m.note.empty())
        object["note"] = m.note;
    return object;
}

std::vector<json> RunObjects(const Run& run) {
    std::vector<json> objects;
    objects.reserve(run.measurements.size() + 1);
    objects.push_back(HeaderObject(run.header));
    for (const Measurement& measurement : run.measurements)
        objects.push_back(MeasurementObject(run.header.key, measurement));
    return objects;
}

// The indent of -1 keeps an object on one line, and JSON escapes line breaks inside strings, so a
// line feed in the text always ends an object.
std::string JsonLinesText(const std::vector<json>& objects) {
    std::string text;
    // Texts from instruments may hold any bytes: invalid UTF-8 is replaced rather than refused.
    for (const json& object : objects)
        text += object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    return text;
}

bool AppendJsonLines(const std::string& path, const std::vector<json>& objects, int& error) {
    return plat::AppendToFile(path, JsonLinesText(objects), error);
}

std::string JsonLinesPathBeside(const std::string& textPath) {
    const size_t slash = textPath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = textPath.find_last_of('.');
    // A dot counts only inside the file's name and not as its first character: "/a.b/run" gives
    // "/a.b/run.jsonl" and ".run" gives ".run.jsonl".
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    if (!hasExtension || textPath.compare(dot, std::string::npos, ".jsonl") == 0)
        return textPath + ".jsonl";
    return textPath.substr(0, dot) + ".jsonl";
}

}  // namespace results
