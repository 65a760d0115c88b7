// The record's fields through to its three outputs: the JSON Lines object, the history database
// (stored and read back) and the certificate (read by an XML parser), a table of records that
// between them hold every field in each of its forms; the run's header the same way, with and
// without a time scale; the certificate's order (failures first) and its pairing of the value
// found with the value left; a sweep's plot.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "results/Certificate.h"
#include "results/RunJson.h"
#include "tests/results/ResultsTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using nlohmann::json;
using results::Measurement;
using results::Phase;
using results::Verdict;
using resultstest::ReadCertificate;

// One record with what each output must make of it. The expected value stands apart from the
// record's own because a value that is not finite goes in as a number and comes back as none.
struct RecordCase {
    const char* name;
    Measurement record;
    const char* json;             // the object's fields beyond the module, run and schema
    std::optional<double> value;  // what the database gives back
    const char* certificateRow;   // the row of the certificate's table
};

// Takes the record by value, so the change applies to a copy. The change is a plain function
// pointer, which means that the lambdas in the table cannot capture anything.
Measurement With(Measurement m, void (*change)(Measurement&)) {
    change(m);
    return m;
}

// Every case starts from the same timebase sample and changes only what it is about, so a field
// not mentioned keeps the sample's value: channel CK3, counts, and limits of 159760310 and
// 159824230. The JSON text lists only the fields worth checking for that case, whereas the
// certificate row is given whole.
std::vector<RecordCase> Cases() {
    using resultstest::Delta;
    return {
        {"both limits, passed, as found", Delta(159792270, Verdict::Pass),
         R"({"procedure":"Timebase","procedure_id":13,"section":0,"section_name":"C0/C1/C2/C3","channel":"CK3",
             "quantity":"timebase delta","unit":"counts","value":159792270.0,"lower":159760310.0,"upper":159824230.0,
             "verdict":"Pass","phase":"as found"})",
         159792270,
         "row: timebase delta | CK3 | 159792270 counts |  | 159760310 \u2026 159824230 counts | Pass"},
        {"a lower limit only, as left, with the code written",
         With(Delta(0, Verdict::Pass),
              [](Measurement& m) {
                  m.quantity = "offset";
                  m.channel = "D3";
                  m.unit = "mV";
                  m.value = 12.5;
                  m.lower = 10;
                  m.upper.reset();
                  // A value recorded only as left goes into the second value column; the column
                  // for the value found stays empty.
                  m.phase = Phase::AsLeft;
                  // The code is a field of its own in the JSON, but on the certificate it follows
                  // the value it belongs to: "12.5 mV code 1234".
                  m.codeWritten = 1234;
              }),
         R"({"quantity":"offset","unit":"mV","value":12.5,"lower":10.0,"upper":null,"verdict":"Pass",
             "phase":"as left","code_written":1234})",
         12.5, "row: offset | D3 |  | 12.5 mV code 1234 | \u2265 10 mV | Pass"},
        {"an upper limit only, failed",
         With(Delta(0, Verdict::Fail),
              [](Measurement& m) {
                  m.quantity = "gain error";
                  m.channel = "D4";
                  m.unit = "%";
                  m.value = 3;
                  // The mirror of the case above: 3 % against an upper limit of 2 %. The failure
                  // is shown twice in the row, beside the value and as the verdict.
                  m.lower.reset();
                  m.upper = 2;
              }),
         R"({"quantity":"gain error","value":3.0,"lower":null,"upper":2.0,"verdict":"Fail"})", 3,
         "row: gain error | D4 | 3 % (Fail) |  | \u2264 2 % | Fail"},
        {"not measured, with the reason",
         With(Delta(0, Verdict::NotMeasured),
              [](Measurement& m) {
                  // Without a value the row says "not measured" followed by the note, and it still
                  // shows the limits that would have applied.
                  m.value.reset();
                  m.note = "No probe detected by module";
              }),
         R"({"value":null,"verdict":"Not measured","note":"No probe detected by module"})", std::nullopt,
         "row: timebase delta | CK3 | not measured No probe detected by module |  | 159760310 \u2026 "
         "159824230 "
         "counts | Not measured"},
        {"a value that is not finite counts as not measured",
         With(Delta(0, Verdict::NotMeasured),
              [](Measurement& m) {
                  // JSON has no way to write NaN or infinity, so both become null. The infinite
                  // lower limit counts as no limit, and with the upper one gone too the range is a
                  // dash.
                  m.value = std::nan("");
                  m.lower = -INFINITY;
                  m.upper.reset();
              }),
         R"({"value":null,"lower":null,"upper":null})", std::nullopt,
         "row: timebase delta | CK3 | not measured |  | \u2014 | Not measured"},
        {"a point of a sweep",
         With(Delta(0, Verdict::Pass),
              [](Measurement& m) {
                  m.quantity = "threshold error";
                  m.channel = "C0";
                  m.unit = "mV";
                  m.value = 4;
                  m.lower = -10;
                  m.upper = 10;
                  // The setting becomes part of the quantity's text in the row, "threshold error
                  // at threshold 250 mV", while in the JSON it is an object of its own.
                  m.sweep = results::SweepPoint{"threshold", "mV", 250};
              }),
         R"({"quantity":"threshold error","sweep":{"name":"threshold","unit":"mV","value":250.0}})", 4,
         "row: threshold error at threshold 250 mV | C0 | 4 mV |  | -10 \u2026 10 mV | Pass"},
        {"the module as a whole, texts that need escaping",
         With(Delta(0, Verdict::Pass),
              [](Measurement& m) {
                  // Minus one stands for the module as a whole and is written to the JSON as it
                  // is, not as null.
                  m.section = -1;
                  m.sectionName = "";
                  m.channel = "";
                  // Holds the characters that XML and JSON each have to escape. The readers undo
                  // the escaping, so the expected row shows the plain text again.
                  m.quantity = "gain <a&b> \"q\"";
                  m.unit = "";
                  m.value = 1;
                  m.lower.reset();
                  m.upper.reset();
                  // The byte 0xff is not valid UTF-8 and becomes U+FFFD in the JSON and on the
                  // page. The control character 0x01 survives in the JSON as an escape but is
                  // dropped from the page, where XML would not allow it.
                  m.note = "bad\xff byte\x01";
              }),
         R"({"section":-1,"section_name":"","channel":"","quantity":"gain <a&b> \"q\"","unit":"",
             "note":"bad\ufffd byte\u0001"})",
         1, "row: gain <a&b> \"q\" |  | 1 bad\ufffd byte |  | \u2014 | Pass"},
    };
}

class RecordOutputsTest : public testsupport::TestDirectoryTest {};

// Follows each record along the whole path: to JSON directly, into the database and out again,
// then from the loaded copy to the certificate.
TEST_F(RecordOutputsTest, EveryFieldReachesTheJsonTheDatabaseAndTheCertificate) {
    std::string error;
    auto store = resultstest::OpenStore(File("history.sqlite"), error);
    ASSERT_TRUE(store) << error;
    int number = 0;
    for (const RecordCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // All cases share one store, so each run needs a key of its own; LoadRun finds the run
        // again by that key.
        results::Run run = resultstest::SampleRun("run-" + std::to_string(++number));
        run.measurements = {c.record};

        // The JSON object as written: the fields of the case, the module and the run's key.
        const std::string line =
            results::JsonLinesText({results::MeasurementObject(run.header.key, c.record)});
        // One object, one line.
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        // Parses the written text instead of looking at the object in memory, so escaping and the
        // replacement of bad bytes are tested as well.
        const json object = json::parse(line);
        const json expected = json::parse(c.json);
        // Walks the expected fields only, so an additional field in the output goes unnoticed
        // here. The two checks of contains further down make sure that code_written and sweep
        // appear just when the record has them. A missing field makes at() throw, which gtest
        // reports as a failure.
        for (const auto& [field, value] : expected.items())
            EXPECT_EQ(object.at(field), value) << field;
        EXPECT_EQ(object.at("record"), "measurement");
        EXPECT_EQ(object.at("schema"), results::kJsonSchemaVersion);
        EXPECT_EQ(object.at("run"), run.header.key);
        // The same for all cases, since none of them changes the sample's slot, model or serial.
        EXPECT_EQ(object.at("module"), json::parse(R"({"slot":3,"model":"OstraM230","serial":"B030117"})"));
        EXPECT_EQ(object.contains("code_written"), c.record.codeWritten.has_value());
        EXPECT_EQ(object.contains("sweep"), c.record.sweep.has_value());

        // The database gives back what was stored.
        ASSERT_TRUE(store->StoreRun(run, error)) << error;
        long long id = 0;
        results::Run back;
        ASSERT_TRUE(store->LoadRun(run.header.key, id, back, error)) << error;
        ASSERT_EQ(back.measurements.size(), 1u);
        const Measurement& m = back.measurements[0];
        // Compared with the case's value, not the record's: NaN is stored as no value, and
        // comparing it with itself would be false anyway.
        EXPECT_EQ(m.value, c.value);
        // An infinite limit comes back as none. The upper limit below needs no such treatment,
        // because no case in the table has an infinite one.
        EXPECT_EQ(m.lower, c.record.lower && std::isfinite(*c.record.lower) ? c.record.lower : std::nullopt);
        EXPECT_EQ(m.upper, c.record.upper);
        EXPECT_EQ(m.verdict, c.record.verdict);
        EXPECT_EQ(m.phase, c.record.phase);
        EXPECT_EQ(m.codeWritten, c.record.codeWritten);
        EXPECT_EQ(m.sweep.has_value(), c.record.sweep.has_value());
        // The check above does not end the test, so this keeps a missing sweep from being
        // dereferenced.
        if (m.sweep && c.record.sweep) {
            EXPECT_EQ(m.sweep->name, c.record.sweep->name);
            EXPECT_EQ(m.sweep->value, c.record.sweep->value);
        }
        // The texts must come back byte for byte, including the bad byte and the control character
        // of the last case. Replacing them is the business of the JSON and the page, not of the
        // database.
        EXPECT_EQ(std::tie(m.slot, m.model, m.serial, m.procedure, m.procedureName, m.section, m.sectionName,
                           m.channel, m.quantity, m.unit, m.note),
                  std::tie(c.record.slot, c.record.model, c.record.serial, c.record.procedure,
                           c.record.procedureName, c.record.section, c.record.sectionName, c.record.channel,
                           c.record.quantity, c.record.unit, c.record.note));

        // The certificate's row, as a reader of the page sees it.
        const std::string page = File("certificate-" + std::to_string(number) + ".html");
        // Written from the loaded run, not the original, so a field lost in the database would be
        // missing from the row too.
        ASSERT_TRUE(results::WriteCertificate(page, back, error)) << error;
        const std::vector<std::string> lines = ReadCertificate(page);
        EXPECT_TRUE(resultstest::Contains(lines, c.certificateRow)) << testing::PrintToString(lines);
    }
}

TEST_F(RecordOutputsTest, TheHeaderReachesEveryOutputAndATimeScaleIsSaidInEach) {
    std::string error;
    auto store = resultstest::OpenStore(File("history.sqlite"), error);
    ASSERT_TRUE(store) << error;
    // The first pass has no scale at all, which is not the same as a scale of 1: the outputs must
    // then leave the subject out altogether.
    for (const std::optional<double> scale : {std::optional<double>(), std::optional<double>(0.01)}) {
        SCOPED_TRACE(scale ? "scaled" : "the machine's time");
        // The key differs between the passes because both runs go into one store; it also names
        // the certificate's file below.
        results::Run run = resultstest::SampleRun(scale ? "scaled" : "real");
        run.header.timeScale = scale;

        const json header = results::HeaderObject(run.header);
        EXPECT_EQ(header.at("record"), "run");
        EXPECT_EQ(header.at("run"), run.header.key);
        EXPECT_EQ(header.at("time"), run.header.time);
        EXPECT_EQ(header.at("date"), run.header.date);
        EXPECT_EQ(header.at("mode"), "Verification");
        EXPECT_EQ(header.at("user"), "Manufacturing");
        EXPECT_EQ(header.at("operator"), "Ann");
        EXPECT_EQ(header.at("version"), "5.6.047.0");
        EXPECT_EQ(header.at("probe"), "QX-41");
        EXPECT_EQ(header.at("fixture"), json::parse(R"({"model":"OstraCal2","version":33})"));
        EXPECT_EQ(header.at("dmm"), "HEWLETT-PACKARD,34401A,0,11-5-2");
        // No oscilloscope is null in the JSON, while the certificate spells it out as "none".
        EXPECT_TRUE(header.at("scope").is_null());
        EXPECT_EQ(header.at("modules"), json::parse(R"([{"slot":3,"model":"OstraM230","serial":"B030117",
            "firmware":"5.6.14","identity":"Vantrel,OstraM230,B030117,FVER:5.6.14"}])"));
        // Without a scale the field is missing, not null, so a reader can tell by its presence
        // alone that the waits were shortened.
        EXPECT_EQ(header.contains("time_scale"), scale.has_value());
        // at() throws on a missing field, so the value is read only when a scale was set.
        if (scale) {
            EXPECT_EQ(header.at("time_scale"), 0.01);
        }

        ASSERT_TRUE(store->StoreRun(run, error)) << error;
        long long id = 0;
        results::Run back;
        ASSERT_TRUE(store->LoadRun(run.header.key, id, back, error)) << error;
        const results::RunHeader& h = back.header;
        // The optional scale is among the fields compared, so an absent scale has to come back
        // absent and not as 0 or 1.
        EXPECT_EQ(std::tie(h.key, h.time, h.date, h.mode, h.user, h.byName, h.programVersion, h.probe,
                           h.fixtureModel, h.fixtureVersion, h.dmmIdentity, h.scopeIdentity, h.timeScale),
                  std::tie(run.header.key, run.header.time, run.header.date, run.header.mode, run.header.user,
                           run.header.byName, run.header.programVersion, run.header.probe,
                           run.header.fixtureModel, run.header.fixtureVersion, run.header.dmmIdentity,
                           run.header.scopeIdentity, run.header.timeScale));
        ASSERT_EQ(h.modules.size(), 1u);
        EXPECT_EQ(h.modules[0].identity, "Vantrel,OstraM230,B030117,FVER:5.6.14");
        EXPECT_EQ(h.modules[0].firmware, "5.6.14");

        const std::string page = File(run.header.key + ".html");
        ASSERT_TRUE(results::WriteCertificate(page, back, error)) << error;
        const std::vector<std::string> lines = ReadCertificate(page);
        using resultstest::Contains;
        EXPECT_TRUE(Contains(lines, "h1: Calibration certificate \u2014 OstraM230 B030117"));
        EXPECT_TRUE(Contains(lines, "row: Unit | OstraM230 B030117 (slot 3), firmware 5.6.14"));
        EXPECT_TRUE(Contains(lines, "row: Operator | Ann"));
        EXPECT_TRUE(Contains(lines, "row: Date | " + run.header.date));
        // The certificate gives the fixture's version in hexadecimal and the JSON in decimal: 33
        // is 2 * 16 + 1, or 0x21.
        EXPECT_TRUE(Contains(lines, "row: Fixture | OstraCal2, version 0x21"));
        EXPECT_TRUE(Contains(lines, "row: Multimeter | HEWLETT-PACKARD,34401A,0,11-5-2"));
        EXPECT_TRUE(Contains(lines, "row: Oscilloscope | none"));
        // Compares presence with presence, so the row must be there with a scale and must not be
        // there without one.
        EXPECT_EQ(Contains(lines, "row: Time scale | 0.01"), scale.has_value());
        // The factor in the sentence is the inverse of the scale: 1 / 0.01 gives 100 times
        // shorter.
        EXPECT_EQ(Contains(lines,
                           "p.time-scale: time scale 0.01: every wait of the measurement method was 100 "
                           "times shorter; these results verify nothing"),
                  scale.has_value());
    }
}

TEST_F(RecordOutputsTest, TheCertificatePutsFailuresFirstPairsFoundWithLeftAndPlotsASweep) {
    results::Run run = resultstest::SampleRun("ordered");
    using resultstest::Delta;
    // The verdict is given, not worked out: 100 counts lies far below the lower limit and is still
    // printed as a pass. The certificate reports the recorded verdict and does not judge again.
    Measurement passed = Delta(100, Verdict::Pass);
    passed.quantity = "passed first";
    Measurement found = Delta(5, Verdict::Fail);
    found.quantity = "adjusted";
    found.lower = 0;
    found.upper = 1;
    // A copy, so quantity, channel, section and limits agree with the value found, and the two can
    // share one row. Only the value, the verdict, the phase and the code differ.
    Measurement left = found;
    left.value = 0.5;
    left.verdict = Verdict::Pass;
    left.phase = Phase::AsLeft;
    left.codeWritten = 77;
    Measurement failed = Delta(1, Verdict::Fail);
    failed.quantity = "failed last";
    // The lasting failure is put last on purpose; it can reach the first row only if the
    // certificate reorders them.
    run.measurements = {passed, found, left, failed};
    // A sweep of five settings, found and left, one setting outside its limits as found.
    for (int i = 0; i < 5; ++i) {
        // Five settings in two phases make ten points, which become five rows in the table and ten
        // marks in the plot.
        for (Phase phase : {Phase::AsFound, Phase::AsLeft}) {
            Measurement point = Delta(0, Verdict::Pass);
            point.quantity = "threshold error";
            point.channel = "C0";
            point.unit = "mV";
            // Found: 0, 3, 6, 9 and 12 mV; left: 0, 0.5, 1, 1.5 and 2 mV. Against limits of 10 mV
            // either way only the last value found, 12 mV at the 400 mV setting, fails.
            point.value = phase == Phase::AsFound ? 3.0 * i : 0.5 * i;
            point.lower = -10;
            point.upper = 10;
            point.verdict = *point.value > 10 ? Verdict::Fail : Verdict::Pass;
            point.phase = phase;
            point.sweep = results::SweepPoint{"threshold", "mV", 100.0 * i};
            run.measurements.push_back(point);
        }
    }
    std::string error;
    ASSERT_TRUE(results::WriteCertificate(File("ordered.html"), run, error)) << error;
    const std::vector<std::string> lines = ReadCertificate(File("ordered.html"));
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
        // The unit singles out the three rows of the first group, as the sweep's rows are in mV,
        // so their order can be compared exactly.
        if (line.rfind("row: ", 0) == 0 && line.find(" counts") != std::string::npos)
            rows.push_back(line);
    }
    // The adjusted quantity stands among the passes because the value left decides the row's
    // verdict; the failure found stays visible beside its value. Rows with the same verdict keep
    // the order in which they were recorded.
    EXPECT_EQ(rows,
              (std::vector<std::string>{
                  "row: failed last | CK3 | 1 counts (Fail) |  | 159760310 \u2026 159824230 counts | Fail",
                  "row: passed first | CK3 | 100 counts |  | 159760310 \u2026 159824230 counts | Pass",
                  "row: adjusted | CK3 | 5 counts (Fail) | 0.5 counts code 77 | 0 \u2026 1 counts | Pass",
              }));
    // The failed sweep point comes before the passes; every point is one row.
    EXPECT_TRUE(resultstest::Contains(lines,
                                      "row: threshold error at threshold 400 mV | C0 | 12 mV (Fail) | 2 mV | "
                                      "-10 \u2026 10 mV | Pass"));
    EXPECT_TRUE(resultstest::Contains(lines, "h2: Timebase C0/C1/C2/C3"));
    // The whole result is a failure although most rows pass: "failed last" was never brought
    // within its limits.
    EXPECT_TRUE(resultstest::Contains(lines, "p.summary: Result: Fail"));
    // One plot: the two limits, the values found and left, one mark per point.
    EXPECT_TRUE(resultstest::Contains(lines, "plot: threshold error, C0: 5 5 5 5 / 10"))
        << testing::PrintToString(lines);
}

TEST(JsonLinesPath, TheFileBesideTheResultFile) {
    // Only an extension of the last path component is replaced. The dot in "/save.d/run" belongs
    // to the directory and the one in ".hidden" starts the name, so in both cases the ending is
    // added. A result file already called run.jsonl gets a second ending, since otherwise the two
    // files would be one and the same.
    const std::pair<const char*, const char*> cases[] = {
        {"/save/PvaSave.txt", "/save/PvaSave.jsonl"}, {"/save/results", "/save/results.jsonl"},
        {"/save/.hidden", "/save/.hidden.jsonl"},     {"/save.d/run", "/save.d/run.jsonl"},
        {"/save/run.jsonl", "/save/run.jsonl.jsonl"}, {"run.log", "run.jsonl"}};
    for (const auto& [text, json] : cases)
        EXPECT_EQ(results::JsonLinesPathBeside(text), json) << text;
}

}  // namespace
