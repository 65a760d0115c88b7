#pragma once
// What the results tests share: a run as the program would record it, a store opened for the
// test, and the certificate read by an XML parser of the distribution (Python's), which prints
// what a reader of the page sees: its headings, table cells and the figures of its plots.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "results/RunData.h"
#include "results/SqliteResultsStore.h"
#include "tests/support/TextFiles.h"

namespace resultstest {

inline results::Measurement Delta(double value, results::Verdict verdict) {
    results::Measurement m;
    m.slot = 3;
    m.model = "OstraM230";
    m.serial = "B030117";
    m.procedure = 13;
    m.procedureName = "Timebase";
    m.section = 0;
    m.sectionName = "C0/C1/C2/C3";
    m.channel = "CK3";
    m.quantity = "timebase delta";
    m.unit = "counts";
    m.value = value;
    m.lower = 159760310;
    m.upper = 159824230;
    m.verdict = verdict;
    m.phase = results::Phase::AsFound;
    return m;
}

inline results::Run SampleRun(const std::string& key, long long time = 1797000000) {
    results::Run run;
    results::RunHeader& h = run.header;
    h.key = key;
    h.time = time;
    h.date = results::IsoLocalTime(time);
    h.mode = "Verification";
    h.user = "Manufacturing";
    h.byName = "Ann";
    h.programVersion = "5.6.047.0";
    h.probe = "QX-41";
    h.fixtureModel = "OstraCal2";
    h.fixtureVersion = 0x21;
    h.dmmIdentity = "HEWLETT-PACKARD,34401A,0,11-5-2";
    h.modules.push_back({3, "OstraM230", "B030117", "5.6.14", "Vantrel,OstraM230,B030117,FVER:5.6.14"});
    run.measurements.push_back(Delta(159792270, results::Verdict::Pass));
    return run;
}

inline std::unique_ptr<results::SqliteResultsStore> OpenStore(const std::string& path, std::string& error,
                                                              int busyTimeoutMs = 5000) {
    results::SqliteResultsStore::Options options;
    options.busyTimeoutMs = busyTimeoutMs;
    return results::SqliteResultsStore::Open(path, options, error);
}

// Runs a command and gives back its standard output; the exit status in `status`.
inline std::string Capture(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    status = ::pclose(pipe);
    return output;
}

// The certificate as an XML parser reads it (failing the test when it does not parse): one line
// per heading ("h1: ...", "h2: ..."), per paragraph ("p.<class>: ..."), per table row ("row: cell | cell |
// ...") and per plot
// ("plot: <title>: <points of each line> / <marks>").
inline std::vector<std::string> ReadCertificate(const std::string& path) {
    const char* script = R"py(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
def local(tag): return tag.rsplit('}', 1)[-1]
def text(e): return ' '.join(' '.join(e.itertext()).split())
for e in root.iter():
    tag = local(e.tag)
    if tag in ('h1', 'h2'):
        print(tag + ': ' + text(e))
    elif tag == 'p':
        print('p.' + (e.get('class') or '') + ': ' + text(e))
    elif tag == 'tr':
        print('row: ' + ' | '.join(text(c) for c in e if local(c.tag) in ('td', 'th')))
    elif tag == 'svg':
        title = next((text(c) for c in e if local(c.tag) == 'title'), '')
        lines = [str(len(p.get('points').split())) for p in e.iter() if local(p.tag) == 'polyline']
        marks = sum(1 for c in e.iter() if local(c.tag) == 'circle')
        print('plot: %s: %s / %d' % (title, ' '.join(lines), marks))
)py";
    const std::string scriptPath = path + ".py";
    EXPECT_TRUE(testsupport::WriteFile(scriptPath, script));
    int status = 0;
    const std::string output =
        Capture(std::string(OSTRA_PYTHON) + " '" + scriptPath + "' '" + path + "' 2>&1", status);
    EXPECT_EQ(status, 0) << "the certificate does not parse: " << output;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        lines.push_back(output.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines) {
        if (l == line)
            return true;
    }
    return false;
}

}  // namespace resultstest
