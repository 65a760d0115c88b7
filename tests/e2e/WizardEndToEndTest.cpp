// The wizard through the real OSTRACAL program on the bench, driven by a script: a merged set of
// three Tarn modules, the selection page with merged deskew chosen on the command line, the
// merged-deskew steps naming the master and each slave, and the unwelding the bench saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/harness/WizardRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

class WizardEndToEnd : public ::testing::Test {
protected:
    testsupport::TempDir m_dir{"ostra-e2e-wizard"};
};

bool TraceHasText(const std::vector<std::string>& trace, int id, const std::string& text) {
    for (const std::string& line : trace) {
        if (line.find("\"event\":\"text\"") == std::string::npos ||
            line.find("\"id\":" + std::to_string(id) + ",") == std::string::npos)
            continue;
        if (harness::TraceString(line, "text").value_or("").find(text) != std::string::npos)
            return true;
    }
    return false;
}

TEST_F(WizardEndToEnd, MergedDeskewStepsNameTheMasterAndEachSlave) {
    const std::string script = R"(timeout 60
wait window 102
click 1002
wait window "Adjustment"
expect text 1006 "Adjustment Procedures"
expect checked 1067 1
next
expect text 1006 "Adjustment - Merged Deskew A2/A3/C2/C3 Instructions"
expect text 1007 "Slot 3-4 - Tarn-A"
expect text 1008 "Serial #: C030117"
expect contains 1009 "1. Connect the MFG_DESKEW_FIXT to the Slot 5-6 module A2/A3/C2/C3 probe input."
expect contains 1009 "2. Connect the deskew fixture clock cable to the Slot 5-6 module CAL OUT connector."
next
expect text 1006 "Adjustment - Merged Deskew Slave 0 Results"
next
expect contains 1009 "1. Connect the MFG_DESKEW_FIXT to the Slot 7-8 module A2/A3/C2/C3 probe input."
expect contains 1009 "2. Leave the deskew fixture clock cable connected to the Slot 5-6 module CAL OUT connector."
cancel
wait box "Are you sure you want to cancel?"
answer Yes
click 1
wait exit
expect exit 0
)";
    const harness::WizardRunResult run = harness::RunUnderBench(
        harness::ScriptedRun(
            testsupport::ReadFile(std::string(OSTRA_SCENARIO_DIR) + "/merged-tarn-set.scenario"),
            {"Manufacturing", "NoWarmupCheck", "MergeDeskew"}, script),
        m_dir.Path());
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // What the page showed is in the trace too.
    EXPECT_TRUE(TraceHasText(run.trace, 1009, "to the Slot 7-8 module A2/A3/C2/C3 probe input."));
    // Every module of the set was told to leave weld mode: when the wizard opened, on the first
    // merged-deskew step and when it ended.
    for (const char* resource : {"VXI0::3::INSTR", "VXI0::5::INSTR", "VXI0::7::INSTR"}) {
        const std::string unweld = std::string(resource) + " < SYST:CONF:WELD:MOD 0,0";
        EXPECT_EQ(std::count(run.transcript.begin(), run.transcript.end(), unweld), 3) << resource;
    }
}

}  // namespace
