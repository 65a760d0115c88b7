/*
 * Implements the ostracal-results command line from the words given to the exit code.
 * ParseCommandLine checks the words completely before any database is opened; RunCommand then
 * opens the store read-only, loads what the command needs and turns it into text. Output and
 * messages are appended to the caller's strings, and files are written only by a certificate or by
 * an export with an output name. Stored text meant for the terminal goes through TerminalText
 * first, while exported data is passed on unchanged.
 */
#include "results/ResultsCommand.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/os/TextFile.h"
#include "platform/os/TranscriptFile.h"
#include "results/Certificate.h"
#include "results/Export.h"
#include "results/SqliteResultsStore.h"
#include "results/SweepPlot.h"

namespace results {
namespace {

using Command = CommandLine::Command;

struct CommandName {
    const char* name;
    Command command;
};

// The words accepted as commands. Help and Version are missing because they are reached by
// options.
constexpr CommandName kCommands[] = {{"list", Command::List},
                                     {"show", Command::Show},
                                     {"history", Command::History},
                                     {"export", Command::Export},
                                     {"certificate", Command::Certificate}};

// Columns padded to their widest cell, two blanks apart; the last column is not padded.
std::string Table(const std::vector<std::vector<std::string>>& rows) {
    // Rows may differ in length: widths grows to the longest one, and new columns start at 0.
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        // Widths are counted in bytes, not in characters.
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // In a column 4 wide, a cell of 2 bytes gets 2 blanks to fill it and 2 more as the
            // gap.
            if (i + 1 < row.size())
                line += std::string(widths[i] - row[i].size() + 2, ' ');
        }
        // Blanks are left at the end when the last cells are empty; they are cut so that lines end
        // in text.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + "\n";
    }
    return text;
}

// A dash stands for a missing value, as a blank cell would be hard to tell from the padding
// between columns.
std::string CellNumber(const std::optional<double>& value) {
    return value ? FormatNumber(*value) : std::string("-");
}

std::string UnitsText(const RunHeader& header) {
    std::string units;
    for (const ModuleIdentity& module : header.modules) {
        if (!units.empty())
            units += ", ";
        units += module.model + " " + module.serial;
    }
    return units.empty() ? "-" : units;
}

// The name comes first, then the number; a negative number means there is no section to show.
std::string SectionText(const Measurement& m) {
    if (!m.sectionName.empty())
        return m.sectionName;
    return m.section < 0 ? "-" : std::to_string(m.section);
}

std::string ChannelText(const std::string& channel) {
    return channel.empty() ? "-" : channel;
}

// Cells are terminal text.
std::vector<std::string> Safe(std::vector<std::string> cells) {
    // This has to happen before Table joins the cells: Table adds its own line ends, and
    // TerminalText would turn those into question marks.
    for (std::string& cell : cells)
        cell = TerminalText(cell);
    return cells;
}

// A run without a stored time scale ran at full length and is listed with scale 1.
std::string ListText(const std::vector<RunSummary>& runs) {
    std::vector<std::vector<std::string>> rows = {
        {"RUN", "DATE", "TASK", "USER", "OPERATOR", "UNITS", "PASS", "FAIL", "NOT MEASURED", "TIME SCALE"}};
    for (const RunSummary& run : runs) {
        const RunHeader& h = run.header;
        rows.push_back(
            Safe({std::to_string(run.id), h.date, h.mode, h.user, h.byName.empty() ? "-" : h.byName,
                  UnitsText(h), std::to_string(run.passed), std::to_string(run.failed),
                  std::to_string(run.notMeasured), h.timeScale ? FormatNumber(*h.timeScale) : "1"}));
    }
    return Table(rows);
}

// Gives two tables one after the other, the run's header and then its measurements, each with its
// own column widths.
std::string ShowText(long long id, const Run& run) {
    const RunHeader& h = run.header;
    std::string fixture = h.fixtureModel.empty() ? "none" : h.fixtureModel;
    if (!h.fixtureModel.empty() && h.fixtureVersion) {
        char version[16];
        // The version is cut to 16 bits and padded to at least two digits, as on the certificate,
        // so both show the same text.
        std::snprintf(version, sizeof version, "0x%02X", static_cast<unsigned>(*h.fixtureVersion) & 0xFFFFu);
        fixture += ", version " + std::string(version);
    }
    std::vector<std::vector<std::string>> header = {
        {"Run:", std::to_string(id) + " (" + h.key + ")"},
        {"Date:", h.date},
        {"Task:", h.mode + " (" + h.user + ")"},
        {"Operator:", h.byName.empty() ? "-" : h.byName},
        {"Program:", "OSTRACAL " + h.programVersion},
        {"Probe:", h.probe},
        {"Fixture:", fixture},
        {"Multimeter:", h.dmmIdentity.empty() ? "none" : h.dmmIdentity},
        {"Oscilloscope:", h.scopeIdentity.empty() ? "none" : h.scopeIdentity}};
    if (h.timeScale)
        header.push_back({"Time scale:", TimeScaleText(*h.timeScale)});
    for (const ModuleIdentity& module : h.modules)
        header.push_back({"Unit:", module.model + " " + module.serial + " (slot " +
                                       std::to_string(module.slot) + "), firmware " + module.firmware});
    // Cleaned in one pass after the optional rows are added, so the time scale and unit rows are
    // covered too.
    for (auto& row : header)
        row = Safe(row);
    std::string text = Table(header) + "\n";
    // A run can be stored without any measurement; the header is still shown, and a sentence
    // replaces the second table.
    if (run.measurements.empty())
        return text + "No judged quantity was recorded in this run.\n";
    std::vector<std::vector<std::string>> rows = {{"PROCEDURE", "SECTION", "CHANNEL", "QUANTITY", "PHASE",
                                                   "VALUE", "UNIT", "LOWER", "UPPER", "VERDICT", "CODE",
                                                   "NOTE"}};
    // Values found and left stay on separate lines in the run's order, whereas the certificate
    // pairs them in one row.
    for (const Measurement& m : run.measurements) {
        std::string quantity = m.quantity;
        // The setting is part of the quantity's text, since otherwise the points of a sweep would
        // look like repeats of one value.
        if (m.sweep)
            quantity += " at " + m.sweep->name + " " + FormatNumber(m.sweep->value) + " " + m.sweep->unit;
        rows.push_back(
            Safe({m.procedureName, SectionText(m), ChannelText(m.channel), quantity, PhaseName(PhaseOf(m)),
                  CellNumber(m.value), m.unit.empty() ? "-" : m.unit, CellNumber(m.lower),
                  CellNumber(m.upper), VerdictName(m.verdict),
                  m.codeWritten ? std::to_string(*m.codeWritten) : "-", m.note.empty() ? "-" : m.note}));
    }
    return text + Table(rows);
}

// The points keep the order in which the store gave them. The quantity has no column, because the
// command asks for one only; the channel has one, because leaving out --channel can bring in
// several.
std::string HistoryText(const std::vector<HistoryPoint>& points) {
    std::vector<std::vector<std::string>> rows = {{"RUN", "DATE", "TASK", "PROCEDURE", "SECTION", "CHANNEL",
                                                   "PHASE", "VALUE", "UNIT", "LOWER", "UPPER", "VERDICT",
                                                   "TIME SCALE"}};
    for (const HistoryPoint& p : points) {
        const Measurement& m = p.measurement;
        rows.push_back(
            Safe({std::to_string(p.runId), p.header.date, p.header.mode, m.procedureName, SectionText(m),
                  ChannelText(m.channel), PhaseName(PhaseOf(m)), CellNumber(m.value),
                  m.unit.empty() ? "-" : m.unit, CellNumber(m.lower), CellNumber(m.upper),
                  VerdictName(m.verdict), p.header.timeScale ? FormatNumber(*p.header.timeScale) : "1"}));
    }
    return Table(rows);
}

// Takes the value of option `name` at words[i]: "--name VALUE" or "--name=VALUE".
bool OptionValue(const std::vector<std::string>& words, size_t& i, const std::string& name,
                 std::string& value, bool& matched, std::string& error) {
    // There are two answers: matched tells whether the word was this option, and the return value
    // is false only when the option was there without a value. A word that is something else gives
    // true with matched false, and the caller tries the next name.
    const std::string& word = words[i];
    matched = false;
    if (word == name) {
        matched = true;
        // An empty word counts as no value. A next word that starts with a dash is taken as the
        // value, which lets a serial number begin with one.
        if (i + 1 >= words.size() || words[i + 1].empty()) {
            error = name + " needs a value";
            return false;
        }
        // Moving i makes the caller's loop pass over the value as well.
        value = words[++i];
        return true;
    }
    // The equals sign is part of the comparison, so a longer word that merely begins with the name
    // does not match. From --format=csv the value is csv.
    if (word.rfind(name + "=", 0) == 0) {
        matched = true;
        value = word.substr(name.size() + 1);
        if (value.empty()) {
            error = name + " needs a value";
            return false;
        }
    }
    return true;
}

// Sets the error itself, so callers just return false.
bool Exactly(const std::vector<std::string>& operands, size_t count, const char* usage, std::string& error) {
    if (operands.size() == count)
        return true;
    error = std::string(operands.size() < count ? "too few" : "too many") + " arguments; usage: " + usage;
    return false;
}

std::unique_ptr<SqliteResultsStore>
OpenForReading(const CommandLine& line, const CommandEnvironment& environment, std::string& error) {
    // A database named on the command line takes precedence over the configured one.
    const std::string path = line.database.empty() ? environment.defaultDatabase : line.database;
    if (path.empty()) {
        error = "no results database is configured; name one with --database FILE";
        return nullptr;
    }
    SqliteResultsStore::Options options;
    // The commands only read stored runs, so the database is opened without write access.
    options.access = SqliteResultsStore::Access::ReadOnly;
    options.busyTimeoutMs = environment.busyTimeoutMs;
    return SqliteResultsStore::Open(path, options, error);
}

// The content replaces the file as a whole, so a failed write does not leave half an export under
// the name. The error names the path as well as the reason.
bool WriteOutput(const std::string& path, const std::string& content, std::string& error) {
    int code = 0;
    if (plat::ReplaceFileAtomically(path, content, code))
        return true;
    error = path + ": " + plat::TranscriptFile::ErrorText(code);
    return false;
}

// The runs `export` takes: the one named, or every run that worked on the serial number, with
// only that module's measurements.
bool ExportedRuns(SqliteResultsStore& store, const CommandLine& line, std::vector<StoredRun>& runs,
                  std::string& error) {
    // The parser accepts a RUN or a serial number for an export, not both, so the run decides
    // which way is taken.
    if (!line.run.empty()) {
        StoredRun stored;
        // RUN may be the number or the key; LoadRun gives back the number, which the CSV export
        // writes in its first column.
        if (!store.LoadRun(line.run, stored.id, stored.run, error))
            return false;
        runs.push_back(std::move(stored));
        return true;
    }
    RunFilter filter;
    filter.serial = line.serial;
    std::vector<RunSummary> summaries;
    if (!store.ListRuns(filter, summaries, error))
        return false;
    // The list gives only summaries, so each run is loaded again by its number.
    for (const RunSummary& summary : summaries) {
        StoredRun stored;
        // One run that fails to load ends the whole export. The runs collected up to then stay in
        // the vector, but the caller writes nothing after a failure.
        if (!store.LoadRun(std::to_string(summary.id), stored.id, stored.run, error))
            return false;
        auto& measurements = stored.run.measurements;
        // A run can cover several modules. If it worked on A and B and the export is for A, B's
        // measurements go and A's keep their order; the header still names both modules.
        measurements.erase(std::remove_if(measurements.begin(), measurements.end(),
                                          [&](const Measurement& m) { return m.serial != line.serial; }),
                           measurements.end());
        runs.push_back(std::move(stored));
    }
    return true;
}

int RunCommand(const CommandLine& line, const CommandEnvironment& environment, std::string& out,
               std::string& err) {
    std::string error;
    std::unique_ptr<SqliteResultsStore> store = OpenForReading(line, environment, error);
    if (!store) {
        err += "ostracal-results: " + error + "\n";
        return 1;
    }
    // Each case leaves its success in ok and its reason in error; the lines after the switch turn
    // them into the message and the exit code.
    bool ok = true;
    switch (line.command) {
    case Command::List: {
        RunFilter filter;
        filter.serial = line.serial;
        filter.since = line.since;
        std::vector<RunSummary> runs;
        ok = store->ListRuns(filter, runs, error);
        // An empty list is a valid answer and ends with exit code 0, unlike a history without
        // points below.
        if (ok)
            out += runs.empty() ? "No run matches.\n" : ListText(runs);
        break;
    }
    case Command::Show: {
        long long id = 0;
        Run run;
        ok = store->LoadRun(line.run, id, run, error);
        if (ok)
            out += ShowText(id, run);
        break;
    }
    case Command::History: {
        std::vector<HistoryPoint> points;
        ok = store->History(line.serial, line.quantity, line.channel, points, error);
        // Nothing stored under these names is reported as an error with exit code 1, so a misspelt
        // quantity is noticed.
        if (ok && points.empty()) {
            err += "ostracal-results: no value of \"" + TerminalText(line.quantity) + "\" is stored for " +
                   TerminalText(line.serial) +
                   (line.channel.empty() ? "" : " on " + TerminalText(line.channel)) + "\n";
            return 1;
        }
        if (ok)
            out += HistoryText(points);
        break;
    }
    case Command::Export: {
        std::vector<StoredRun> runs;
        ok = ExportedRuns(*store, line, runs, error);
        if (ok) {
            // The parser lets only csv and json through, so anything other than csv is JSON here.
            const std::string text = line.format == "csv" ? ExportCsv(runs) : ExportJsonLines(runs);
            // Without an output name the data goes out as it is. TerminalText would replace its
            // line ends and spoil the format.
            if (line.output.empty())
                out += text;
            else
                ok = WriteOutput(line.output, text, error);
        }
        break;
    }
    case Command::Certificate: {
        long long id = 0;
        Run run;
        // The certificate is written only after the run has loaded, so an unknown run leaves an
        // existing file alone.
        ok = store->LoadRun(line.run, id, run, error) && WriteCertificate(line.output, run, error);
        if (ok)
            out +=
                "The certificate of run " + std::to_string(id) + " is in " + TerminalText(line.output) + "\n";
        break;
    }
    // Help and Version are answered in RunResultsCommand and do not get this far.
    default:
        break;
    }
    if (ok)
        return 0;
    // The message may quote stored or typed text, so it is cleaned here, once for all the commands
    // above.
    err += "ostracal-results: " + TerminalText(error) + "\n";
    return 1;
}

}  // namespace

// Replaces control characters by question marks, so stored text cannot move the cursor, change
// colours or break a table row. Tabs and line ends are replaced too, so it must be applied to
// single pieces of text and not to finished output. The length in bytes stays the same.
std::string TerminalText(const std::string& text) {
    std::string safe = text;
    for (char& c : safe) {
        // Where char is signed, the bytes of a UTF-8 character are negative and would count as
        // below 0x20; as unsigned values they are 0x80 or more and stay unchanged.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = '?';
    }
    return safe;
}

// Takes three exact forms in local time and sets time only on success.
bool ParseSinceDate(const std::string& text, long long& time) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char rest = 0;
    // The last conversion catches anything after the seconds: one extra character makes seven
    // fields, which none of the forms below allows.
    int fields = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute,
                             &second, &rest);
    // The length forces the leading zeros and rules out trailing text. "2026-1-2" also gives three
    // fields but has 8 characters instead of 10, so it is refused.
    const bool dateOnly = fields == 3 && text.size() == 10;
    const bool minutes = fields == 5 && text.size() == 16;
    const bool seconds = fields == 6 && text.size() == 19;
    if (!dateOnly && !minutes && !seconds)
        return false;
    // These checks are needed because mktime would quietly carry an hour of 25 over into the next
    // day. The lower bounds matter because %2d also reads a sign, as in -5.
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0)
        return false;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime find out whether summer time applies on that date; 0 would
    // shift summer dates by the hour.
    local.tm_isdst = -1;
    // mktime also writes the corrected date back into local: 30 February 2026 becomes 2 March, so
    // the day is 2 and no longer 30.
    const std::time_t when = std::mktime(&local);
    // A day the month does not have (2026-02-30) comes back as another date.
    if (when == static_cast<std::time_t>(-1) || local.tm_mday != day || local.tm_mon != month - 1)
        return false;
    time = static_cast<long long>(when);
    return true;
}

// Works in four steps: sort the words into options and operands, look up the command, refuse
// options it does not take, then check its operands. Options may stand before or after the
// command. On false, error holds the reason and line may be partly filled.
bool ParseCommandLine(const std::vector<std::string>& words, CommandLine& line, std::string& error) {
    line = CommandLine();
    std::vector<std::string> operands;
    std::string since;
    bool seenSince = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Help and version end the parsing at once, so what follows them is not checked; a mistake
        // before them is still reported first.
        if (word == "--help" || word == "-h") {
            line.command = Command::Help;
            return true;
        }
        if (word == "--version") {
            line.command = Command::Version;
            return true;
        }
        struct Option {
            const char* name;
            std::string* value;
        };
        // Each entry points at the variable its value goes to. Both output names share one
        // variable, so the last one given counts.
        const Option options[] = {
            {"--database", &line.database}, {"--serial", &line.serial}, {"--channel", &line.channel},
            {"--format", &line.format},     {"--since", &since},        {"-o", &line.output},
            {"--output", &line.output}};
        bool matched = false;
        for (const Option& option : options) {
            if (!OptionValue(words, i, option.name, *option.value, matched, error))
                return false;
            if (matched) {
                // The date is kept as text until the command is known to take it.
                seenSince = seenSince || option.value == &since;
                break;
            }
        }
        if (matched)
            continue;
        // A single dash is an operand, as are words without a dash.
        if (word.size() > 1 && word[0] == '-') {
            error = "unknown option " + TerminalText(word) + " (ostracal-results --help lists them)";
            return false;
        }
        operands.push_back(word);
    }
    if (operands.empty()) {
        error = "no command given (ostracal-results --help lists them)";
        return false;
    }
    // The name is copied because the erase below moves the other operands forward, and a reference
    // would then show a different word.
    const std::string name = operands.front();
    operands.erase(operands.begin());
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CommandName& c) { return name == c.name; });
    if (found == std::end(kCommands)) {
        error = "unknown command " + TerminalText(name) + " (ostracal-results --help lists them)";
        return false;
    }
    line.command = found->command;

    // What each command takes; an option it does not take is refused rather than ignored.
    const bool takesSerial = line.command == Command::List || line.command == Command::Export;
    const bool takesChannel = line.command == Command::History;
    const bool takesFormat = line.command == Command::Export;
    const bool takesOutput = line.command == Command::Export || line.command == Command::Certificate;
    const bool takesSince = line.command == Command::List;
    // Returns true when the option is refused, the reverse of the functions around it, so the
    // chain below stops at the first refusal.
    auto refuse = [&](bool given, bool takes, const char* option) {
        if (given && !takes) {
            error = name + " does not take " + option;
            return true;
        }
        return false;
    };
    // This must come before the operands are stored: history puts its SERIAL operand into
    // line.serial, which would then look like a --serial option.
    if (refuse(!line.serial.empty(), takesSerial, "--serial") ||
        refuse(!line.channel.empty(), takesChannel, "--channel") ||
        refuse(!line.format.empty(), takesFormat, "--format") ||
        refuse(!line.output.empty(), takesOutput, "-o") || refuse(seenSince, takesSince, "--since"))
        return false;
    // The date is read only after the command has accepted the option, so "show 5 --since x" is
    // told that show does not take --since, not that x is no date.
    if (seenSince && !ParseSinceDate(since, line.since)) {
        error = "--since takes a date as YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], not " + TerminalText(since);
        return false;
    }

    switch (line.command) {
    case Command::List:
        return Exactly(operands, 0, "list [--serial S] [--since DATE]", error);
    case Command::Show:
        if (!Exactly(operands, 1, "show RUN", error))
            return false;
        line.run = operands[0];
        return true;
    case Command::History:
        if (!Exactly(operands, 2, "history SERIAL QUANTITY [--channel CH]", error))
            return false;
        line.serial = operands[0];
        line.quantity = operands[1];
        return true;
    case Command::Export:
        // An export names its runs in one of two ways: by one RUN operand, or by --serial with no
        // operand at all.
        if (line.serial.empty() &&
            !Exactly(operands, 1, "export RUN|--serial S --format csv|json [-o FILE]", error))
            return false;
        if (!line.serial.empty() &&
            !Exactly(operands, 0, "export RUN|--serial S --format csv|json [-o FILE]", error))
            return false;
        if (!operands.empty())
            line.run = operands[0];
        // There is no default format; a missing one gets its own message.
        if (line.format != "csv" && line.format != "json") {
            error = line.format.empty() ? "export needs --format csv or --format json"
                                        : "--format takes csv or json, not " + TerminalText(line.format);
            return false;
        }
        return true;
    case Command::Certificate:
        if (!Exactly(operands, 1, "certificate RUN -o FILE.html", error))
            return false;
        line.run = operands[0];
        // The certificate goes only to a file, so unlike for an export the output name is
        // required.
        if (line.output.empty()) {
            error = "certificate needs the file to write: -o FILE.html";
            return false;
        }
        return true;
    default:
        return true;
    }
}

// The text is kept by hand: a command or option added to the parser has to be added here too. The
// configured database is filled in, so the help shows which file would be read.
std::string ResultsUsage(const std::string& defaultDatabase) {
    return "Usage: ostracal-results [--database FILE] COMMAND [ARGUMENTS]\n"
           "\n"
           "Reads the history of OSTRACAL's finished runs from its results database.\n"
           "\n"
           "Commands:\n"
           "  list [--serial S] [--since DATE]         the runs, one line each, oldest first\n"
           "  show RUN                                 a run's header and measurements as a table\n"
           "  history SERIAL QUANTITY [--channel CH]   one quantity of one module across runs\n"
           "  export RUN|--serial S --format csv|json [-o FILE]\n"
           "                                           a run, or every run of a module, as CSV or\n"
           "                                           JSON Lines (to standard output without -o)\n"
           "  certificate RUN -o FILE.html             the printable certificate of a run\n"
           "\n"
           "RUN is the number list shows, or the run's key. DATE is YYYY-MM-DD or\n"
           "YYYY-MM-DDTHH:MM[:SS], local time. QUANTITY is a quantity's name as show prints it\n"
           "(\"timebase delta\").\n"
           "\n"
           "Options:\n"
           "  --database FILE   the results database; default: " +
           (defaultDatabase.empty() ? std::string("none configured") : defaultDatabase) +
           "\n"
           "                    (OSTRACAL.ini: [Results] Database, else ostracal-results.sqlite in\n"
           "                    [SaveDirectory] Default)\n"
           "  --help            this text\n"
           "  --version         the program's version\n"
           "\n"
           "Exit codes: 0 done; 1 the database or a file could not be read or written; 2 the\n"
           "command line was refused.\n";
}

int RunResultsCommand(const std::vector<std::string>& words, const CommandEnvironment& environment,
                      std::string& out, std::string& err) {
    CommandLine line;
    std::string error;
    // Exit code 2 is kept for a refused command line, so a script can tell it from a failure of
    // the database or a file, which gives 1.
    if (!ParseCommandLine(words, line, error)) {
        err += "ostracal-results: " + error + "\n";
        return 2;
    }
    // Help and version are answered before RunCommand opens the database, so they work without
    // one.
    if (line.command == Command::Help) {
        out += ResultsUsage(environment.defaultDatabase);
        return 0;
    }
    if (line.command == Command::Version) {
        out += "ostracal-results " + environment.version + "\n";
        return 0;
    }
    return RunCommand(line, environment, out, err);
}

}  // namespace results
