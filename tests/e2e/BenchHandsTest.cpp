// The technician's hands in a wizard run: OSTRACAL's own entry in process on the bench, through
// the scripted display, driven by a script whose "bench" statements move the probe between the
// instruction pages, as the technician is asked to. The timebase check passes only on a section
// whose probe carries the clock, so what the program measures on the first section follows
// what the script plugged in there; the transcript shows each move where it happened, and the
// trace each statement with the bench's answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/harness/WizardRun.h"
#include "tests/support/TempDir.h"

namespace {

// An OstraM230 whose first connector holds `firstSection` and whose second is empty, the fixture
// board and the multimeter.
std::string Scenario(const std::string& firstSection) {
    return "[frame.0]\n[module.0]\nslot = 3\nmodel_code = 0x5A1\nidentity = "
           "Vantrel,OstraM230,B030117,FVER:5.6.14\n"
           "[cabling.0]\nmodule = module.0\nsection.0 = " +
           firstSection +
           "\nsection.2 = probe QX-41 B041003\nsection.3 = probe QX-41 B041004\n"
           "[fixture]\ncom = 1\nmodel = 2\n[dmm]\naddress = 22\n";
}

// The instruction pages wait for Next (an automatic run without NoWait); the results pages go on
// by themselves. On the first page the technician plugs in (or pulls) the probe of the first
// section; on the second the probe moves from the first section to the second.
std::string Script(const std::string& firstMove) {
    return "timeout 60\n"
           "wait window 133\n"
           "bench \"" +
           firstMove +
           "\"\n"
           "next\n"
           "wait gone 133\n"
           "wait window 133\n"
           "bench \"cable module.0 section 0 = none\"\n"
           "bench cable module.0 section 1 = probe QX-41 B041001\n"
           "next\n"
           "wait window 133\n"
           "next\n"
           "wait window 133\n"
           "next\n"
           "wait exit\n"
           "expect exit 0\n";
}

struct HandsCase {
    const char* name;
    const char* firstSection;  // in the scenario
    const char* firstMove;     // on the first instruction page
    const char* moved;         // the transcript's event of it
    const char* status;        // the first section's result
    const char* line;          // and its line in the result file
    bool acquires;             // the check gets as far as its acquisition
};

class BenchHands : public ::testing::TestWithParam<HandsCase> {};

// The part of `parts` that is not found in `lines` after the ones before it (each in a later
// line than the one before); empty when all are there in order.
std::string MissingInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& parts) {
    auto from = lines.begin();
    for (const std::string& part : parts) {
        from = std::find_if(from, lines.end(),
                            [&](const std::string& line) { return line.find(part) != std::string::npos; });
        if (from == lines.end())
            return part;
        ++from;
    }
    return {};
}

TEST_P(BenchHands, AScriptMovesTheProbeBetweenInstructionPagesAndTheMeasurementFollows) {
    const HandsCase& c = GetParam();
    testsupport::TempDir dir("ostra-hands");
    const harness::WizardRunResult run = harness::RunInProcess(
        harness::ScriptedRun(Scenario(c.firstSection),
                             {"Manufacturing", "AutoVerify", "NoWarmupCheck", "Timebase"},
                             Script(c.firstMove)),
        dir.Path());
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.scriptError, "");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.benchErrors, std::vector<std::string>{});
    const std::vector<std::string>& transcript = run.transcript;
    const std::string& results = run.resultFile;

    // What the first section measured follows the probe the script plugged in (or pulled).
    EXPECT_NE(results.find(std::string("\r\nTimebase C0/C1/C2/C3\t") + c.status + "\r\n" + c.line + "\r\n"),
              std::string::npos)
        << results;
    EXPECT_NE(results.find("\r\nTimebase D0/D1/A0/A1\tNot Run\r\n"), std::string::npos) << results;

    // The moves in the transcript: the first before the first section's acquisition (there is
    // none without the probe), the second after it.
    std::vector<std::string> moves = {c.moved, "VXI0::3::INSTR < STAR:INT",
                                      "control < cable module.0 section 0 = none",
                                      "VXI0::3::INSTR - cabling: section 1 = probe QX-41 B041001 (was none)"};
    if (!c.acquires) {
        EXPECT_EQ(MissingInOrder(transcript, {"VXI0::3::INSTR < STAR:INT"}), "VXI0::3::INSTR < STAR:INT");
        moves.erase(moves.begin() + 1);
    }
    EXPECT_EQ(MissingInOrder(transcript, moves), "");

    // In the trace: each statement with the bench's answer, the first on the first section's
    // instruction page, the others on the second section's.
    EXPECT_EQ(
        MissingInOrder(run.trace,
                       {"C0/C1/C2/C3 Instructions", std::string("\"command\":\"") + c.firstMove + "\"",
                        "C0/C1/C2/C3 Results", "D0/D1/A0/A1 Instructions",
                        "\"command\":\"cable module.0 section 1 = probe QX-41 B041001\",\"answer\":\"OK "
                        "module.0 section 1 = probe QX-41 B041001 (was none)\"}",
                        "D0/D1/A0/A1 Results"}),
        "");
}

INSTANTIATE_TEST_SUITE_P(
    Moves, BenchHands,
    ::testing::Values(HandsCase{"plugged_in", "none", "cable module.0 section 0 = probe QX-41 B041001",
                                "VXI0::3::INSTR - cabling: section 0 = probe QX-41 B041001 (was none)",
                                "Pass", "Timestamp0: 1000, Timestamp1: 159793270, delta: 159792270 (PASS)",
                                true},
                      HandsCase{"pulled", "probe QX-41 B041001", "cable module.0 section 0 = none",
                                "VXI0::3::INSTR - cabling: section 0 = none (was probe QX-41 B041001)",
                                "Fail", "No probe detected by module (FAIL)", false}),
    [](const ::testing::TestParamInfo<HandsCase>& info) { return std::string(info.param.name); });

}  // namespace
