// The command that reads the history, in process: the command lines it refuses (each with its
// reason) and takes, and each command on a small history of three runs of two modules; a
// missing, locked or foreign database; stored texts that would drive a terminal.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sqlite3.h>

#include "results/ResultsCommand.h"
#include "tests/results/ResultsTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace {

using results::CommandLine;
using resultstest::Delta;
using resultstest::SampleRun;
using Words = std::vector<std::string>;

// Each refused line goes through twice: ParseCommandLine alone gives the reason, then
// RunResultsCommand must return 2, print that reason after the program's name and leave the output
// empty. The environment is a default one with no database, so the refusal has to come before a
// database is looked for; a missing one would give 1 instead.
TEST(ResultsCommandLine, RefusedCommandLinesSayWhy) {
    // Each case pairs the words after the program's name with a part of the expected reason. A
    // null reason marks a line that must parse.
    const std::pair<Words, const char*> cases[] = {
        {{}, "no command given"},
        {{"lst"}, "unknown command lst"},
        {{"list", "--colour"}, "unknown option --colour"},
        {{"list", "extra"}, "too many arguments; usage: list [--serial S] [--since DATE]"},
        {{"show"}, "too few arguments; usage: show RUN"},
        {{"show", "1", "2"}, "too many arguments; usage: show RUN"},
        {{"history", "B030117"}, "too few arguments; usage: history SERIAL QUANTITY [--channel CH]"},
        {{"export", "1"}, "export needs --format csv or --format json"},
        {{"export", "1", "--format", "xml"}, "--format takes csv or json, not xml"},
        {{"export", "--format", "csv"}, "too few arguments; usage: export RUN|--serial S"},
        {{"export", "1", "--serial", "S", "--format", "csv"}, "too many arguments; usage: export"},
        {{"certificate", "1"}, "certificate needs the file to write: -o FILE.html"},
        {{"show", "1", "--channel", "C3"}, "show does not take --channel"},
        {{"list", "--since", "yesterday"},
         "--since takes a date as YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], not yesterday"},
        {{"list", "--since", "2026-02-30"}, "--since takes a date"},
        {{"list", "--database"}, "--database needs a value"},
        {{"list", "--database="}, "--database needs a value"},
        {{"show", "\x1b[2J"}, nullptr},  // a run no store has: refused when read, not here
    };
    for (const auto& [words, reason] : cases) {
        SCOPED_TRACE(testing::PrintToString(words));
        CommandLine line;
        std::string error;
        // The null case has to leave the loop here, because find() below may not be given a null
        // pointer.
        if (!reason) {
            EXPECT_TRUE(results::ParseCommandLine(words, line, error)) << error;
            continue;
        }
        EXPECT_FALSE(results::ParseCommandLine(words, line, error));
        // A search, not an equality, so a case may quote just the start of a long message, as "too
        // many arguments; usage: export" does.
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        std::string out, err;
        EXPECT_EQ(results::RunResultsCommand(words, {}, out, err), 2);
        EXPECT_EQ(err, "ostracal-results: " + error + "\n");
        EXPECT_EQ(out, "");
    }
}

TEST(ResultsCommandLine, OptionsGoAnywhereInEitherForm) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(results::ParseCommandLine(
        {"--database=/d/h.sqlite", "list", "--serial", "B030117", "--since", "2026-12-01T08:30"}, line,
        error))
        << error;
    EXPECT_EQ(line.command, CommandLine::Command::List);
    EXPECT_EQ(line.database, "/d/h.sqlite");
    EXPECT_EQ(line.serial, "B030117");
    long long since = 0;
    // The expected time comes from the same parser with the seconds written out, so the check is
    // that leaving them off means second zero, without a fixed number of seconds in the test.
    ASSERT_TRUE(results::ParseSinceDate("2026-12-01T08:30:00", since));
    EXPECT_EQ(line.since, since);
    ASSERT_TRUE(
        results::ParseCommandLine({"history", "--channel=CK3", "B030117", "timebase delta"}, line, error));
    EXPECT_EQ(std::tie(line.serial, line.quantity, line.channel),
              std::make_tuple(std::string("B030117"), std::string("timebase delta"), std::string("CK3")));
    ASSERT_TRUE(results::ParseCommandLine({"export", "--serial", "B030117", "--format", "json", "-o", "x"},
                                          line, error));
    // With --serial choosing what to export, no RUN word is needed and the run stays empty.
    EXPECT_EQ(std::tie(line.run, line.format, line.output),
              std::make_tuple(std::string(), std::string("json"), std::string("x")));
    // --help wins over whatever else stands there.
    ASSERT_TRUE(results::ParseCommandLine({"show", "--help", "--bogus"}, line, error));
    EXPECT_EQ(line.command, CommandLine::Command::Help);
}

// Gives each test its own stored history. The runs are stored in the order first, second, other
// and the tests address them as 1, 2 and 3; the keys work as well.
class ResultsCommandTest : public testsupport::TestDirectoryTest {
protected:
    // The base class goes first because File() gives a path in the test's directory. The store is
    // a local, so it is closed when SetUp returns and the commands open the database themselves. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override {
        TestDirectoryTest::SetUp();
        m_db = File("history.sqlite");
        std::string error;
        auto store = resultstest::OpenStore(m_db, error);
        ASSERT_TRUE(store) << error;
        // Two runs of one module a week apart, the second on scaled time; one of another module
        // with a failure and a value that could not be measured.
        results::Run first = SampleRun("first", 1796000000);
        // 604800 seconds after the first run, which is seven days. The --since test uses this
        // exact second as its boundary.
        results::Run second = SampleRun("second", 1796604800);
        second.header.timeScale = 0.01;
        // Ten counts above the sample's 159792270, so the two values of the same quantity can be
        // told apart in the history and the export; both lie within the limits.
        second.measurements[0].value = 159792280;
        results::Run other = SampleRun("other", 1796700000);
        // Holds a real escape byte. The list must print it as "?", while the JSON export must give
        // it back unchanged.
        other.header.byName = "Bob\x1b[31m";
        other.header.modules[0] = {5, "Tarn-A", "C051203", "5.6.20", "Vantrel,Tarn-A,C051203,FVER:5.6.20"};
        // SampleRun comes with a passing measurement of B030117, which would otherwise be counted
        // in this other module's run.
        other.measurements.clear();
        // 150000000 lies below the lower limit of 159760310, so the Fail verdict agrees with the
        // number. The second round removes the value altogether and gives the reason in the note.
        for (results::Verdict verdict : {results::Verdict::Fail, results::Verdict::NotMeasured}) {
            results::Measurement m = Delta(150000000, verdict);
            m.model = "Tarn-A";
            m.serial = "C051203";
            m.slot = 5;
            if (verdict == results::Verdict::NotMeasured) {
                m.value.reset();
                m.note = "Failure to detect the deskew fixture";
            }
            other.measurements.push_back(m);
        }
        for (const results::Run* run : {&first, &second, &other})
            ASSERT_TRUE(store->StoreRun(*run, error)) << error;
    }

    // Puts the database option in front of the command, which works because options may stand
    // anywhere. Both strings are emptied first, since the tests use the same pair for several
    // calls and compare whole texts.
    int Run(Words words, std::string& out, std::string& err) {
        out.clear();
        err.clear();
        words.insert(words.begin(), "--database=" + m_db);
        results::CommandEnvironment environment;
        environment.version = "1.2.3";
        return results::RunResultsCommand(words, environment, out, err);
    }
    // Splits at line feeds only: "a\nb\n" gives two lines, not three, and a last line without a
    // line feed still counts. A carriage return stays at the end of its line, which the CSV check
    // needs.
    std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            // Without a further line feed, end - start is a huge count, which substr cuts to the
            // rest of the text.
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    std::string m_db;
};

TEST_F(ResultsCommandTest, ListShowsTheRunsOneLineEachAndFilters) {
    std::string out, err;
    ASSERT_EQ(Run({"list"}, out, err), 0) << err;
    std::vector<std::string> lines = Lines(out);
    // The heading and three runs, oldest first.
    ASSERT_EQ(lines.size(), 4u) << out;
    EXPECT_EQ(lines[0].rfind("RUN  DATE", 0), 0u) << lines[0];
    EXPECT_NE(lines[1].find("Verification  Manufacturing  Ann"), std::string::npos) << lines[1];
    // In the pattern " +" means one or more spaces, not a plus sign, so column widths may change.
    // The last four figures are passed, failed, not measured and the time scale: 1 0 0 1 here, and
    // 0 1 1 1 for the third run.
    EXPECT_TRUE(std::regex_search(lines[1], std::regex("  OstraM230 B030117 +1 +0 +0 +1$"))) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(" 0.01")) << lines[2];
    // A stored text cannot drive the terminal.
    EXPECT_NE(lines[3].find("Bob?[31m"), std::string::npos) << lines[3];
    EXPECT_TRUE(std::regex_search(lines[3], std::regex("  Tarn-A C051203 +0 +1 +1 +1$"))) << lines[3];

    ASSERT_EQ(Run({"list", "--serial", "C051203"}, out, err), 0) << err;
    EXPECT_EQ(Lines(out).size(), 2u) << out;
    long long since = 0;
    ASSERT_TRUE(results::ParseSinceDate(results::IsoLocalTime(1796604800).substr(0, 19), since));
    // The first 19 characters are YYYY-MM-DDTHH:MM:SS, the longest form --since takes. Run 2 began
    // in exactly that second and is still listed, so the limit is inclusive: the heading, run 2
    // and run 3 make three lines.
    ASSERT_EQ(Run({"list", "--since", results::IsoLocalTime(1796604800).substr(0, 19)}, out, err), 0) << err;
    lines = Lines(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    EXPECT_EQ(lines[1].rfind("2  ", 0), 0u) << lines[1];
    // A filter that matches nothing is an answer, not a failure: the status is 0. The history
    // command differs and returns 1 when it finds no value.
    ASSERT_EQ(Run({"list", "--serial", "none such"}, out, err), 0) << err;
    EXPECT_EQ(out, "No run matches.\n");
}

TEST_F(ResultsCommandTest, ShowHistoryAndExportGiveTheMeasurements) {
    std::string out, err;
    ASSERT_EQ(Run({"show", "3"}, out, err), 0) << err;
    EXPECT_NE(out.find("Run:           3 (other)"), std::string::npos) << out;
    EXPECT_NE(out.find("Fixture:       OstraCal2, version 0x21"), std::string::npos) << out;
    EXPECT_NE(out.find("Unit:          Tarn-A C051203 (slot 5), firmware 5.6.20"), std::string::npos) << out;
    EXPECT_NE(
        out.find("Timebase   C0/C1/C2/C3  CK3      timebase delta  as found  150000000  counts  159760310  "
                 "159824230  Fail"),
        std::string::npos)
        << out;
    // A measurement without a value shows a dash in its place, never a zero that could pass for a
    // reading, and keeps its limits and note.
    EXPECT_NE(
        out.find("-          counts  159760310  159824230  Not measured  -     Failure to detect the deskew "
                 "fixture"),
        std::string::npos)
        << out;
    // The same argument takes a run's key in place of its number.
    ASSERT_EQ(Run({"show", "second"}, out, err), 0) << err;
    EXPECT_NE(out.find("Time scale:    time scale 0.01: every wait"), std::string::npos) << out;
    EXPECT_NE(Run({"show", "9"}, out, err), 0);
    EXPECT_EQ(err,
              "ostracal-results: " + m_db + ": no run 9 is stored (ostracal-results list shows the runs)\n");

    // Collects one quantity of one module across runs: the heading, then 159792270 from run 1 and
    // 159792280 from run 2.
    ASSERT_EQ(Run({"history", "B030117", "timebase delta", "--channel", "CK3"}, out, err), 0) << err;
    std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    EXPECT_NE(lines[1].find("159792270  counts"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("159792280  counts"), std::string::npos) << lines[2];
    EXPECT_TRUE(lines[2].ends_with("Pass     0.01")) << lines[2];
    EXPECT_EQ(Run({"history", "B030117", "timebase delta", "--channel", "D0"}, out, err), 1);
    EXPECT_EQ(err, "ostracal-results: no value of \"timebase delta\" is stored for B030117 on D0\n");

    ASSERT_EQ(Run({"export", "--serial", "B030117", "--format", "csv"}, out, err), 0) << err;
    lines = Lines(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    EXPECT_EQ(lines[0].rfind("run,run_key,date,mode,operator,time_scale,slot,model,serial,procedure,", 0),
              0u);
    EXPECT_NE(lines[2].find(",second,"), std::string::npos) << lines[2];
    EXPECT_NE(
        lines[2].find(",0.01,3,OstraM230,B030117,Timebase,C0/C1/C2/C3,CK3,timebase delta,counts,159792280,"),
        std::string::npos)
        << lines[2];
    // Lines() leaves the carriage return in place, so it can be seen here.
    EXPECT_TRUE(lines[2].ends_with("\r")) << "CSV rows end in CR LF";

    ASSERT_EQ(Run({"export", "3", "--format", "json", "-o", File("run3.jsonl")}, out, err), 0) << err;
    lines = Lines(testsupport::ReadFile(File("run3.jsonl")));
    // One JSON object per line: the first is asked for the operator, and the last is the
    // unmeasured value with its note.
    ASSERT_EQ(lines.size(), 3u);
    // The escape byte comes back whole: only text meant for the terminal is altered, while
    // exported data stays as stored.
    EXPECT_EQ(nlohmann::json::parse(lines[0]).at("operator"), "Bob\x1b[31m");
    EXPECT_EQ(nlohmann::json::parse(lines[2]).at("note"), "Failure to detect the deskew fixture");
}

TEST_F(ResultsCommandTest, TheCertificateOfAStoredRun) {
    std::string out, err;
    // The space in the name checks that the path passes unbroken through the command and the shell
    // call in ReadCertificate.
    const std::string page = File("run 2.html");
    ASSERT_EQ(Run({"certificate", "2", "-o", page}, out, err), 0) << err;
    EXPECT_EQ(out, "The certificate of run 2 is in " + page + "\n");
    const std::vector<std::string> lines = resultstest::ReadCertificate(page);
    EXPECT_TRUE(resultstest::Contains(lines, "h1: Calibration certificate \u2014 OstraM230 B030117"));
    EXPECT_TRUE(resultstest::Contains(lines, "row: Time scale | 0.01"));
    // Contains compares whole lines, so every cell counts; the empty cell shows as two spaces
    // between the bars.
    EXPECT_TRUE(resultstest::Contains(
        lines, "row: timebase delta | CK3 | 159792280 counts |  | 159760310 \u2026 159824230 counts | Pass"));
    // A directory cannot be written over.
    EXPECT_EQ(Run({"certificate", "2", "-o", Dir()}, out, err), 1);
    // Just the start is compared, since the reason after the path is left open.
    EXPECT_EQ(err.rfind("ostracal-results: " + Dir() + ": ", 0), 0u) << err;
}

// Another program holding the database exclusively (its own locking mode) keeps even readers out:
// the command waits its while and says so.
TEST_F(ResultsCommandTest, ADatabaseLockedByAnotherProcessIsSaid) {
    // Two pipes set the order: the child writes to "locked" once it holds the database, and the
    // parent writes to "release" when it may let go.
    int locked[2];
    int release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    // Empties the output buffers before the fork, so the child does not inherit pending test
    // output that could be printed twice.
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // The child opens its own connection after the fork, as an SQLite connection must not be
        // carried across one.
        sqlite3* db = nullptr;
        // The DELETE matches no row, so the history stays as it was. If the lock cannot be had,
        // the child leaves without writing its byte and the parent's poll fails after ten seconds.
        // It leaves by _exit so that it runs none of the test program's cleanup.
        if (sqlite3_open(m_db.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db,
                         "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM runs WHERE id = 0;",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            ::_exit(1);
        (void)!::write(locked[1], "L", 1);
        // Waits ten seconds at most, so a parent that stops at a failed assertion does not leave
        // the child holding the database for good.
        pollfd wait{release[0], POLLIN, 0};
        ::poll(&wait, 1, 10000);
        // Closing rolls back the open transaction and gives up the lock.
        sqlite3_close(db);
        ::_exit(0);
    }
    ASSERT_GT(holder, 0);
    pollfd ready{locked[0], POLLIN, 0};
    char byte = 0;
    // Polling first keeps the read from blocking forever when the child never reports.
    ASSERT_EQ(::poll(&ready, 1, 10000), 1);
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);
    std::string out, err;
    results::CommandEnvironment environment;
    // Short, to keep the test quick; the same number must appear in the message.
    environment.busyTimeoutMs = 200;
    EXPECT_EQ(results::RunResultsCommand({"list", "--database", m_db}, environment, out, err), 1);
    EXPECT_NE(err.find("the results database is locked by another program (waited 200 ms)"),
              std::string::npos)
        << err;
    ASSERT_EQ(::write(release[1], "R", 1), 1);
    // The child must be gone before the second try, or the lock might still be held. Twenty
    // seconds is longer than the child's own limit of ten.
    const auto status = testsupport::WaitForExit(holder, std::chrono::seconds(20));
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    for (int fd : {locked[0], locked[1], release[0], release[1]})
        ::close(fd);
    err.clear();
    // The same command now succeeds, which shows that the lock alone was the cause.
    EXPECT_EQ(results::RunResultsCommand({"list", "--database", m_db}, environment, out, err), 0) << err;
}

TEST_F(ResultsCommandTest, AMissingOrForeignDatabaseIsSaid) {
    std::string out, err;
    results::CommandEnvironment environment;
    EXPECT_EQ(results::RunResultsCommand({"list", "--database", File("none.sqlite")}, environment, out, err),
              1);
    EXPECT_EQ(err, "ostracal-results: " + File("none.sqlite") +
                       ": no results database there (no run has been stored in it yet)\n");
    err.clear();
    // Neither the words nor the environment name a database here, which is told apart from a named
    // file that does not exist.
    EXPECT_EQ(results::RunResultsCommand({"list"}, environment, out, err), 1);
    EXPECT_EQ(err, "ostracal-results: no results database is configured; name one with --database FILE\n");

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File("foreign.sqlite").c_str(), &db), SQLITE_OK);
    // The table makes this a real SQLite file with content; opening alone would not write a
    // database.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    err.clear();
    EXPECT_EQ(results::RunResultsCommand({"show", "1", "--database", File("foreign.sqlite")}, environment,
                                         out, err),
              1);
    EXPECT_NE(err.find("an SQLite database of another program"), std::string::npos) << err;

    environment.version = "1.2.3";
    // This path is only quoted in the help text; --version and --help return 0 without a database
    // being opened.
    environment.defaultDatabase = "/var/results.sqlite";
    out.clear();
    EXPECT_EQ(results::RunResultsCommand({"--version"}, environment, out, err), 0);
    EXPECT_EQ(out, "ostracal-results 1.2.3\n");
    out.clear();
    EXPECT_EQ(results::RunResultsCommand({"--help"}, environment, out, err), 0);
    EXPECT_EQ(out.rfind("Usage: ostracal-results [--database FILE] COMMAND [ARGUMENTS]\n", 0), 0u);
    EXPECT_NE(out.find("default: /var/results.sqlite"), std::string::npos);
}

}  // namespace
