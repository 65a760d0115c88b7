/*
 * Builds the certificate of one run as a single string, from the top of the page to its end, and
 * has it put in place as a whole file. The measurements pass through two steps: GroupsOf splits
 * the run by module, procedure and section, then RowsOf pairs the values found and left within a
 * group. The result line at the top and the tables below both go through these steps, so they
 * judge the same rows. Groups and rows hold pointers into the Run, which must stay alive and
 * unchanged while they are in use.
 */
#include "results/Certificate.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "platform/os/ScaledClock.h"
#include "platform/os/TextFile.h"
#include "platform/os/TranscriptFile.h"
#include "results/SweepPlot.h"

namespace results {
namespace {

// The class names must match those written further down: the verdict classes by VerdictClass, the
// value classes by ValueCell, the row classes by RowHtml. A name changed on one side only loses
// its style without an error. The sheet is put into the page unescaped, so a less-than sign or an
// ampersand in it would break the well-formed XML.
constexpr const char* kStyle = R"css(
body { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 10pt; margin: 2em; color: #111; }
h1 { font-size: 16pt; margin-bottom: 0.2em; }
h2 { font-size: 12pt; margin-top: 1.6em; border-bottom: 1px solid #888; }
table { border-collapse: collapse; margin: 0.5em 0; page-break-inside: avoid; }
th, td { border: 1px solid #999; padding: 2px 6px; text-align: left; vertical-align: top; }
table.header th { background: #eee; width: 11em; }
table.measurements th { background: #eee; }
td.number { text-align: right; font-variant-numeric: tabular-nums; }
.verdict-pass { color: #176b1f; font-weight: bold; }
.verdict-fail { color: #b00000; font-weight: bold; }
.verdict-not-measured { color: #8a5a00; font-weight: bold; }
.note { color: #555; font-size: 9pt; }
td.value-fail { color: #b00000; font-weight: bold; }
td.value-not-measured { color: #8a5a00; }
tr.row-fail td { background: #fff3f3; }
.time-scale { border: 2px solid #b00000; background: #fff0f0; padding: 0.5em; font-weight: bold; }
.summary { font-size: 12pt; }
svg.plot { display: block; margin: 0.5em 0; page-break-inside: avoid; }
svg .tick, svg .axis, svg .legend { font-size: 10px; }
svg .plot-title { font-size: 12px; }
footer { margin-top: 2em; font-size: 9pt; color: #555; }
@media print { body { margin: 0; } h2 { page-break-after: avoid; } }
)css";

// There is no default case, so a compiler that checks switches over enumerations can point out a
// verdict added later. NotMeasured shares the return at the end.
const char* VerdictClass(Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass:
        return "verdict-pass";
    case Verdict::Fail:
        return "verdict-fail";
    case Verdict::NotMeasured:
        break;
    }
    return "verdict-not-measured";
}

// Failures first, then what could not be measured, then the passes.
int VerdictRank(Verdict verdict) {
    // The sort in RowsOf and the comparison in OverallVerdict both read the smaller rank as the
    // worse verdict, so these numbers must keep their order.
    switch (verdict) {
    case Verdict::Fail:
        return 0;
    case Verdict::NotMeasured:
        return 1;
    case Verdict::Pass:
        break;
    }
    return 2;
}

// Without a unit the bare number is returned, with no blank after it.
std::string WithUnit(double value, const std::string& unit) {
    return unit.empty() ? FormatNumber(value) : FormatNumber(value) + " " + unit;
}

std::string Limits(const Measurement& m) {
    if (m.lower && m.upper)
        return WithUnit(*m.lower, "") + " \u2026 " + WithUnit(*m.upper, m.unit);
    if (m.lower)
        return "\u2265 " + WithUnit(*m.lower, m.unit);
    if (m.upper)
        return "\u2264 " + WithUnit(*m.upper, m.unit);
    return "\u2014";
}

// Slot 0 is a real slot and is shown; a negative number leaves the slot out. An empty model is
// replaced by the word "module", so the text is never empty.
std::string ModuleText(const std::string& model, const std::string& serial, int slot) {
    std::string text = model.empty() ? "module" : model;
    if (!serial.empty())
        text += " " + serial;
    if (slot >= 0)
        text += " (slot " + std::to_string(slot) + ")";
    return text;
}

// One row of a section's table: the value found and the value left of one quantity on one
// channel (at one sweep setting), either of which may be missing.
struct Row {
    // Both pointers are borrowed from the run. RowsOf fills one of them before it stores a row,
    // and Any relies on that: with both null it would dereference a null pointer.
    const Measurement* found = nullptr;
    const Measurement* left = nullptr;
    size_t order = 0;
    // The value left wins when both are there, so a row that failed as found and passed as left
    // counts as a pass.
    const Measurement& Any() const { return left ? *left : *found; }
    Verdict FinalVerdict() const { return Any().verdict; }
};

// The measurements of one procedure and section on one module, in the run's order.
struct Group {
    std::string title;
    // Pointers into the run's own vector; nothing may be added to or removed from that vector
    // while a group is in use.
    std::vector<const Measurement*> measurements;
};

// A procedure without a name is called by its number, such as "Procedure 3". The module is added
// only when the run holds several, since otherwise each heading would repeat it.
std::string GroupTitle(const Measurement& m, bool severalModules) {
    std::string title =
        m.procedureName.empty() ? "Procedure " + std::to_string(m.procedure) : m.procedureName;
    if (!m.sectionName.empty())
        title += " " + m.sectionName;
    if (severalModules)
        title += " \u2014 " + ModuleText(m.model, m.serial, m.slot);
    return title;
}

// Groups come in the order in which their first measurement appears; the map only finds the group
// again. A section that comes up again later in the run joins its first group instead of opening a
// second.
std::vector<Group> GroupsOf(const Run& run) {
    std::vector<std::string> serials;
    for (const Measurement& m : run.measurements) {
        if (std::find(serials.begin(), serials.end(), m.serial) == serials.end())
            serials.push_back(m.serial);
    }
    // Modules are told apart by serial number alone, here and in the key below.
    const bool severalModules = serials.size() > 1;
    std::vector<Group> groups;
    std::map<std::tuple<std::string, std::string, int, int>, size_t> index;
    for (const Measurement& m : run.measurements) {
        // The procedure's name and number are both in the key, so procedures without a name stay
        // apart by number.
        const auto key = std::make_tuple(m.serial, m.procedureName, m.procedure, m.section);
        // The emplace stores groups.size() only for a new key, and that is the index the push_back
        // below then fills. The two steps must stay together, or later measurements would land in
        // the wrong group.
        auto [it, added] = index.emplace(key, groups.size());
        if (added)
            groups.push_back({GroupTitle(m, severalModules), {}});
        // The group is reached by index, because a push_back may move the groups and leave a kept
        // pointer dangling.
        groups[it->second].measurements.push_back(&m);
    }
    return groups;
}

// Pairs the n-th value found with the n-th value left of the same quantity, channel and sweep
// setting; failures first, each kind in the run's order.
std::vector<Row> RowsOf(const Group& group) {
    using Key = std::tuple<std::string, std::string, bool, double>;
    // For each key, two queues of row numbers: rows that still lack a value found and rows that
    // still lack a value left.
    std::map<Key, std::pair<std::vector<size_t>, std::vector<size_t>>>
        open;  // rows awaiting a found / a left
    std::vector<Row> rows;
    for (const Measurement* m : group.measurements) {
        // The flag keeps an unswept value apart from one swept at 0, as both carry 0.0 here.
        // Settings are compared exactly, so a found and a left value pair up only when their
        // settings are equal to the last bit.
        const Key key{m->quantity, m->channel, m->sweep.has_value(), m->sweep ? m->sweep->value : 0.0};
        auto& [awaitingFound, awaitingLeft] = open[key];
        // Any phase other than AsLeft goes to the found side.
        const bool left = PhaseOf(*m) == Phase::AsLeft;
        std::vector<size_t>& waiting = left ? awaitingLeft : awaitingFound;
        // The oldest waiting row is served first. For found A, found B, left A, left B of one key,
        // rows 0 and 1 open and wait; the first left value goes into row 0, the second into row 1.
        if (!waiting.empty()) {
            Row& row = rows[waiting.front()];
            waiting.erase(waiting.begin());
            (left ? row.left : row.found) = m;
            continue;
        }
        // Nothing waits for this value, so it opens a row of its own, which is queued for the
        // other phase under the index it is about to get. If no partner comes, the row keeps one
        // empty cell.
        Row row;
        (left ? row.left : row.found) = m;
        row.order = rows.size();
        (left ? awaitingFound : awaitingLeft).push_back(rows.size());
        rows.push_back(row);
    }
    // Sorting has to wait until the pairing is done, because the queues hold positions in rows.
    // The stable sort keeps the run's order among equal verdicts.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return VerdictRank(a.FinalVerdict()) < VerdictRank(b.FinalVerdict());
    });
    return rows;
}

// A value with its unit; a value out of its limits says so in words too, for a print without
// colour.
std::string ValueCell(const Measurement* m) {
    // A missing phase still gives a cell, or the later columns of the row would shift to the left.
    if (!m)
        return "<td class=\"number\"></td>";
    const bool failed = m->verdict == Verdict::Fail;
    // The missing value is tested first, so a measurement without a value gets the not-measured
    // style whatever its verdict says.
    std::string cell = m->value ? (failed ? "<td class=\"number value-fail\">" : "<td class=\"number\">")
                                : "<td class=\"number value-not-measured\">";
    cell += m->value ? XmlEscape(WithUnit(*m->value, m->unit)) : std::string("not measured");
    if (m->value && failed)
        cell += " (Fail)";
    // The code and the note are shown with or without a value, so a note can explain why nothing
    // was measured.
    if (m->codeWritten)
        cell += "<br/><span class=\"note\">code " + XmlEscape(std::to_string(*m->codeWritten)) + "</span>";
    if (!m->note.empty())
        cell += "<br/><span class=\"note\">" + XmlEscape(m->note) + "</span>";
    return cell + "</td>";
}

std::string RowHtml(const Row& row) {
    // Quantity, channel and limits are taken from the value left when there is one, and so is the
    // verdict.
    const Measurement& m = row.Any();
    std::string quantity = m.quantity;
    if (m.sweep)
        quantity += " at " + m.sweep->name + " " + WithUnit(m.sweep->value, m.sweep->unit);
    const Verdict verdict = row.FinalVerdict();
    const char* rowClass = verdict == Verdict::Fail   ? "row-fail"
                           : verdict == Verdict::Pass ? "row-pass"
                                                      : "row-not-measured";
    return "<tr class=\"" + std::string(rowClass) + "\"><td>" + XmlEscape(quantity) + "</td><td>" +
           XmlEscape(m.channel) + "</td>" + ValueCell(row.found) + ValueCell(row.left) + "<td>" +
           XmlEscape(Limits(m)) + "</td><td class=\"" + VerdictClass(verdict) + "\">" + VerdictName(verdict) +
           "</td></tr>\n";
}

// One plot per quantity and channel that was swept.
std::string PlotsHtml(const Group& group) {
    // The map finds a plot by its key but would sort by name; order remembers the sequence in
    // which the plots first appeared.
    std::map<std::pair<std::string, std::string>, SweepPlot> plots;
    std::vector<std::pair<std::string, std::string>> order;
    for (const Measurement* m : group.measurements) {
        // A point needs both a setting and a value, so a group without swept values gives an empty
        // string.
        if (!m->sweep || !m->value)
            continue;
        const auto key = std::make_pair(m->quantity, m->channel);
        auto [it, added] = plots.emplace(key, SweepPlot{});
        SweepPlot& plot = it->second;
        // Title and axis labels come from the first point of the plot; later points do not change
        // them.
        if (added) {
            order.push_back(key);
            plot.title = m->channel.empty() ? m->quantity : m->quantity + ", " + m->channel;
            plot.xLabel =
                m->sweep->unit.empty() ? m->sweep->name : m->sweep->name + " (" + m->sweep->unit + ")";
            plot.yLabel = m->unit.empty() ? m->quantity : m->quantity + " (" + m->unit + ")";
        }
        const std::string label = PhaseName(PhaseOf(*m));
        auto series = std::find_if(plot.series.begin(), plot.series.end(),
                                   [&](const PlotSeries& s) { return s.label == label; });
        if (series == plot.series.end()) {
            plot.series.push_back({label, {}});
            // The push_back may have moved the series, so the iterator is taken anew.
            series = plot.series.end() - 1;
        }
        series->points.push_back({m->sweep->value, *m->value, m->verdict});
        // The limits once per setting, whichever phase gave them first.
        const double x = m->sweep->value;
        // Lower and upper limits are kept in separate lists, so a point with only an upper limit
        // adds nothing to the lower line.
        auto add = [x](std::vector<std::pair<double, double>>& limits, const std::optional<double>& limit) {
            const bool known =
                std::any_of(limits.begin(), limits.end(), [x](const auto& p) { return p.first == x; });
            if (limit && !known)
                limits.emplace_back(x, *limit);
        };
        add(plot.lower, m->lower);
        add(plot.upper, m->upper);
    }
    std::string html;
    for (const auto& key : order)
        html += SweepPlotSvg(plots[key]) + "\n";
    return html;
}

// Both texts are escaped here, so callers pass them raw; text escaped beforehand would show its
// entities on the page.
std::string HeaderRow(const std::string& name, const std::string& value) {
    return "<tr><th>" + XmlEscape(name) + "</th><td>" + XmlEscape(value) + "</td></tr>\n";
}

// Modules are separated by semicolons because a comma already stands before the firmware.
std::string Units(const Run& run) {
    std::string units;
    for (const ModuleIdentity& module : run.header.modules) {
        if (!units.empty())
            units += "; ";
        units += ModuleText(module.model, module.serial, module.slot);
        if (!module.firmware.empty())
            units += ", firmware " + module.firmware;
    }
    return units.empty() ? "none" : units;
}

Verdict OverallVerdict(const Run& run, bool& anything) {
    // The last word on each row counts: a value failed as found and adjusted into its limits
    // passes as left.
    anything = false;
    // Pass has the highest rank, so the first worse row replaces it. With no rows the result is
    // still Pass and means nothing; the caller has to look at anything first.
    Verdict overall = Verdict::Pass;
    for (const Group& group : GroupsOf(run)) {
        for (const Row& row : RowsOf(group)) {
            anything = true;
            if (VerdictRank(row.FinalVerdict()) < VerdictRank(overall))
                overall = row.FinalVerdict();
        }
    }
    return overall;
}

}  // namespace

// Returned unescaped, because the show command prints the same sentence on a terminal.
std::string TimeScaleText(double scale) {
    return "time scale " + plat::FormatTimeScale(scale) + ": every wait of the measurement method was " +
           plat::FormatTimeFactor(scale) + " times shorter; these results verify nothing";
}

std::string CertificateHtml(const Run& run) {
    const RunHeader& h = run.header;
    std::string unitTitle;
    for (const ModuleIdentity& module : h.modules) {
        if (!unitTitle.empty())
            unitTitle += ", ";
        unitTitle += module.model + " " + module.serial;
    }
    const std::string title =
        "Calibration certificate" + (unitTitle.empty() ? std::string() : " \u2014 " + unitTitle);

    std::string html = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
                       "<meta charset=\"utf-8\"/>\n<title>" +
                       XmlEscape(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    html += "<h1>" + XmlEscape(title) + "</h1>\n";
    // The warning stands above the result, so it is read before any verdict.
    if (h.timeScale)
        html += "<p class=\"time-scale\">" + XmlEscape(TimeScaleText(*h.timeScale)) + "</p>\n";

    bool anything = false;
    const Verdict overall = OverallVerdict(run, anything);
    html += "<p class=\"summary\">Result: ";
    html += anything ? "<span class=\"" + std::string(VerdictClass(overall)) + "\">" + VerdictName(overall) +
                           "</span>"
                     : std::string("no judged quantity was recorded");
    html += "</p>\n";

    html += "<table class=\"header\">\n";
    html += HeaderRow("Unit", Units(run));
    html += HeaderRow("Task", h.mode);
    html += HeaderRow("Date", h.date);
    html += HeaderRow("Operator", h.byName);
    html += HeaderRow("User", h.user);
    html += HeaderRow("Probe", h.probe);
    std::string fixture = h.fixtureModel.empty() ? "none" : h.fixtureModel;
    // The version is cut to 16 bits and padded to two digits: 5 gives 0x05, and -1 gives 0xFFFF.
    // The longest text is six characters and fits the buffer.
    if (!h.fixtureModel.empty() && h.fixtureVersion) {
        char version[16];
        std::snprintf(version, sizeof version, "0x%02X", static_cast<unsigned>(*h.fixtureVersion) & 0xFFFFu);
        fixture += ", version " + std::string(version);
    }
    html += HeaderRow("Fixture", fixture);
    html += HeaderRow("Multimeter", h.dmmIdentity.empty() ? "none" : h.dmmIdentity);
    html += HeaderRow("Oscilloscope", h.scopeIdentity.empty() ? "none" : h.scopeIdentity);
    html += HeaderRow("Program", "OSTRACAL " + h.programVersion);
    if (h.timeScale)
        html += HeaderRow("Time scale", plat::FormatTimeScale(*h.timeScale));
    html += HeaderRow("Run", h.key);
    html += "</table>\n";

    for (const Group& group : GroupsOf(run)) {
        html += "<section>\n<h2>" + XmlEscape(group.title) + "</h2>\n";
        html += "<table class=\"measurements\">\n<tr><th>Quantity</th><th>Channel</th><th>As found</th>"
                "<th>As left</th><th>Limits</th><th>Verdict</th></tr>\n";
        for (const Row& row : RowsOf(group))
            html += RowHtml(row);
        html += "</table>\n" + PlotsHtml(group) + "</section>\n";
    }
    html += "<footer>Made by OSTRACAL " + XmlEscape(h.programVersion) + " from run " + XmlEscape(h.key) +
            ".</footer>\n</body>\n</html>\n";
    return html;
}

// The error is set only on failure, with the path in front of the system's reason.
bool WriteCertificate(const std::string& path, const Run& run, std::string& error) {
    int code = 0;
    if (plat::ReplaceFileAtomically(path, CertificateHtml(run), code))
        return true;
    error = path + ": " + plat::TranscriptFile::ErrorText(code);
    return false;
}

}  // namespace results
