// The history's reader on what comes from outside it: the command line of ostracal-results, and
// the texts a results database holds (any program may have written the file). The input is a
// list of words, each ended by a zero byte.
//
// Properties: a command line is refused (exit code 2, with its reason) exactly when it does not
// parse, and a command that ran prints no control character; texts stored read back unchanged,
// reach the certificate escaped (its markup is that of the same run with plain texts) and the
// CSV export as fields that read back as written.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTempDir.h"
#include "results/Certificate.h"
#include "results/Export.h"
#include "results/ResultsCommand.h"
#include "results/SqliteResultsStore.h"

namespace {

constexpr size_t kMaxWords = 24;
constexpr size_t kMaxWordBytes = 512;

std::vector<std::string> Words(const uint8_t* data, size_t size) {
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < size && words.size() < kMaxWords; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else if (word.size() < kMaxWordBytes) {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty() && words.size() < kMaxWords)
        words.push_back(word);
    return words;
}

// The store every input reads and writes: one file in the target's directory.
const std::string& StorePath() {
    static const std::string path = fuzz::TempDir() + "/history.sqlite";
    return path;
}

results::SqliteResultsStore& Store() {
    static results::SqliteResultsStore* store = [] {
        std::string error;
        auto opened = results::SqliteResultsStore::Open(StorePath(), {}, error);
        if (!opened)
            std::abort();
        return opened.release();
    }();
    return *store;
}

// Every file the command line names (-o, --output, --database) moved into the target's directory
// under a name of its own, so no input writes elsewhere or over the store.
std::vector<std::string> InTargetDirectory(std::vector<std::string> words) {
    auto place = [](const std::string& name) {
        std::string plain = name;
        std::replace(plain.begin(), plain.end(), '/', '_');
        return fuzz::TempDir() + "/named-" + plain;
    };
    for (size_t i = 0; i < words.size(); ++i) {
        for (const std::string option : {"-o", "--output", "--database"}) {
            if (words[i] == option && i + 1 < words.size()) {
                words[i + 1] = place(words[i + 1]);
                ++i;
                break;
            }
            if (words[i].rfind(option + "=", 0) == 0) {
                words[i] = option + "=" + place(words[i].substr(option.size() + 1));
                break;
            }
        }
    }
    return words;
}

// The words as the texts of a run of two measurements, one found and one left.
results::Run RunOf(const std::vector<std::string>& words) {
    auto word = [&](size_t i) { return i < words.size() ? words[i] : std::string(); };
    results::Run run;
    results::RunHeader& h = run.header;
    h.key = "fuzz";
    h.time = static_cast<long long>(word(0).size()) * 86400;
    h.date = word(0);
    h.mode = word(1);
    h.user = word(2);
    h.byName = word(3);
    h.programVersion = word(4);
    h.probe = word(5);
    h.fixtureModel = word(6);
    h.dmmIdentity = word(7);
    h.modules.push_back({static_cast<int>(word(8).size()), word(8), word(9), word(10), word(11)});
    for (results::Phase phase : {results::Phase::AsFound, results::Phase::AsLeft}) {
        results::Measurement m;
        m.model = word(8);
        m.serial = word(9);
        m.procedureName = word(12);
        m.sectionName = word(13);
        m.channel = word(14);
        m.quantity = word(15);
        m.unit = word(16);
        m.note = word(17);
        m.value = static_cast<double>(word(18).size()) - 3.5;
        m.lower = -1;
        m.verdict = phase == results::Phase::AsFound ? results::Verdict::Fail : results::Verdict::Pass;
        m.phase = phase;
        run.measurements.push_back(m);
    }
    return run;
}

// Every non-empty text made "x": the same run, with nothing in its texts to escape.
results::Run PlainTexts(results::Run run) {
    auto plain = [](std::string& text) {
        if (!text.empty())
            text = "x";
    };
    results::RunHeader& h = run.header;
    for (std::string* text :
         {&h.date, &h.mode, &h.user, &h.byName, &h.programVersion, &h.probe, &h.fixtureModel, &h.dmmIdentity})
        plain(*text);
    for (results::ModuleIdentity& module : h.modules) {
        for (std::string* text : {&module.model, &module.serial, &module.firmware, &module.identity})
            plain(*text);
    }
    for (results::Measurement& m : run.measurements) {
        for (std::string* text : {&m.model, &m.serial, &m.procedureName, &m.sectionName, &m.channel,
                                  &m.quantity, &m.unit, &m.note})
            plain(*text);
    }
    return run;
}

// The fields of one CSV text (RFC 4180), row by row.
std::vector<std::vector<std::string>> ReadCsv(const std::string& csv) {
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    bool started = false;
    for (size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && !started) {
            quoted = true;
            started = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
            started = false;
        } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
            rows.back().push_back(field);
            field.clear();
            started = false;
            rows.emplace_back();
            ++i;
        } else {
            field += c;
            started = true;
        }
    }
    if (rows.back().empty())
        rows.pop_back();
    return rows;
}

// What the CSV field of `text` reads back as: the text, after the apostrophe that keeps a
// spreadsheet from taking it for a formula.
std::string CsvReading(const std::string& text) {
    const std::string field = results::CsvField(text);
    return ReadCsv(field + "\r\n").at(0).at(0);
}

void CheckCommandLine(const std::vector<std::string>& given) {
    const std::vector<std::string> words = InTargetDirectory(given);
    Store();
    results::CommandLine line;
    std::string error;
    const bool parsed = results::ParseCommandLine(words, line, error);
    results::CommandEnvironment environment;
    environment.defaultDatabase = StorePath();
    environment.version = "0";
    environment.busyTimeoutMs = 10;
    std::string out, err;
    const int code = results::RunResultsCommand(words, environment, out, err);
    fuzz::Check(code == 0 || code == 1 || code == 2, "the exit code is 0, 1 or 2");
    fuzz::Check((code == 2) == !parsed, "a command line is refused exactly when it does not parse");
    fuzz::Check(code == 0 || err.rfind("ostracal-results: ", 0) == 0, "a failure says why");
    fuzz::Check(parsed || !error.empty(), "a refusal has a reason");
    // CSV quotes stored texts as they are; every other output is the terminal's or JSON's.
    const bool csv = line.command == results::CommandLine::Command::Export && line.format == "csv";
    for (const std::string* text : {&out, &err}) {
        if (text == &out && csv)
            continue;
        for (char c : *text)
            fuzz::Check(static_cast<unsigned char>(c) >= 0x20 || c == '\n',
                        "what the command prints holds no control character");
    }
}

void CheckStoredTexts(const std::vector<std::string>& words) {
    const results::Run run = RunOf(words);
    std::string error;
    fuzz::Check(Store().StoreRun(run, error), "any texts can be stored");
    long long id = 0;
    results::Run back;
    fuzz::Check(Store().LoadRun("fuzz", id, back, error), "a stored run reads back");
    fuzz::Check(back.measurements.size() == 2, "every measurement reads back");
    const results::RunHeader& h = back.header;
    fuzz::Check(h.date == run.header.date && h.mode == run.header.mode && h.byName == run.header.byName &&
                    h.probe == run.header.probe && h.fixtureModel == run.header.fixtureModel &&
                    h.dmmIdentity == run.header.dmmIdentity,
                "the header's texts read back as stored");
    for (size_t i = 0; i < 2; ++i) {
        const results::Measurement& a = run.measurements[i];
        const results::Measurement& b = back.measurements[i];
        fuzz::Check(a.channel == b.channel && a.quantity == b.quantity && a.unit == b.unit &&
                        a.note == b.note && a.procedureName == b.procedureName &&
                        a.sectionName == b.sectionName && a.value == b.value,
                    "a measurement's texts and value read back as stored");
    }

    const std::string html = results::CertificateHtml(back);
    const std::string plain = results::CertificateHtml(PlainTexts(back));
    fuzz::Check(std::count(html.begin(), html.end(), '<') == std::count(plain.begin(), plain.end(), '<') &&
                    std::count(html.begin(), html.end(), '>') == std::count(plain.begin(), plain.end(), '>'),
                "stored texts add no markup to the certificate");

    const std::vector<std::vector<std::string>> rows = ReadCsv(results::ExportCsv({{id, back}}));
    fuzz::Check(rows.size() == 3, "the CSV has its header and one row per measurement");
    for (size_t r = 1; r < rows.size(); ++r) {
        fuzz::Check(rows[r].size() == rows[0].size(), "every CSV row has every column");
        const results::Measurement& m = back.measurements[r - 1];
        fuzz::Check(rows[r][4] == CsvReading(h.byName) && rows[r][11] == CsvReading(m.channel) &&
                        rows[r][12] == CsvReading(m.quantity) && rows[r].back() == CsvReading(m.note),
                    "texts read back from the CSV as exported");
        fuzz::Check(CsvReading(m.note) == m.note || CsvReading(m.note) == "'" + m.note,
                    "a CSV field is its text, or the text after an apostrophe");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> words = Words(data, size);
    CheckCommandLine(words);
    CheckStoredTexts(words);
    return 0;
}
