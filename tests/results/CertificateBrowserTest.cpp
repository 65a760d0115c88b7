// The certificate in a real browser engine, where one is installed (Chromium headless, found on
// PATH or named by OSTRA_CHROMIUM; the suite does not install one, so elsewhere this skips): the
// page loads from its file alone, and the document the browser builds holds the header, the
// measurement table and the plot with its lines and marks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "results/Certificate.h"
#include "tests/results/ResultsTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

std::string FindChromium() {
    if (const char* named = std::getenv("OSTRA_CHROMIUM"); named && *named)
        return ::access(named, X_OK) == 0 ? named : "";
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        for (const char* name : {"chromium", "chromium-browser"}) {
            const std::string candidate = dir + "/" + name;
            if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
    }
    return "";
}

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class CertificateBrowserTest : public testsupport::TestDirectoryTest {};

TEST_F(CertificateBrowserTest, ABrowserBuildsTheWholePageFromTheFileAlone) {
    const std::string chromium = FindChromium();
    if (chromium.empty())
        GTEST_SKIP() << "no Chromium on PATH (or OSTRA_CHROMIUM): the XML reading of the page stands alone";
    results::Run run = resultstest::SampleRun("in a browser");
    run.header.timeScale = 0.01;
    for (int i = 0; i < 4; ++i) {
        results::Measurement point = resultstest::Delta(0, results::Verdict::Pass);
        point.quantity = "threshold error";
        point.channel = "C0";
        point.unit = "mV";
        point.value = 2.0 * i;
        point.lower = -5;
        point.upper = 5;
        point.verdict = *point.value > 5 ? results::Verdict::Fail : results::Verdict::Pass;
        point.sweep = results::SweepPoint{"threshold", "mV", 100.0 * i};
        run.measurements.push_back(point);
    }
    const std::string page = File("certificate.html");
    std::string error;
    ASSERT_TRUE(results::WriteCertificate(page, run, error)) << error;

    // A closed network: nothing but the file is fetched, and the browser asks for nothing else.
    std::string command =
        "timeout 60 '" + chromium +
        "' --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking "
        "--disable-component-update --disable-sync --user-data-dir='" +
        File("profile") + "'";
    if (::geteuid() == 0)
        command += " --no-sandbox";
    command += " --dump-dom 'file://" + page + "' 2>/dev/null";
    int status = 0;
    const std::string dom = resultstest::Capture(command, status);
    ASSERT_EQ(status, 0) << dom;
    EXPECT_NE(dom.find("<h1>Calibration certificate \u2014 OstraM230 B030117</h1>"), std::string::npos)
        << dom;
    EXPECT_NE(dom.find("time scale 0.01: every wait of the measurement method was 100 times shorter"),
              std::string::npos);
    EXPECT_NE(dom.find("<td>timebase delta</td><td>CK3</td><td class=\"number\">159792270 counts</td>"),
              std::string::npos);
    // The plot as the browser's SVG: the two limits and the values as lines, four marks, one failed.
    EXPECT_EQ(Count(dom, "<svg"), 1u);
    EXPECT_EQ(Count(dom, "<polyline"), 3u);
    EXPECT_EQ(Count(dom, "<circle"), 4u);
    EXPECT_EQ(Count(dom, "class=\"fail\""), 1u);
}

}  // namespace
