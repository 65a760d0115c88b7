// The restore of the factory deskew settings against the bench's Tarn modules: with a customer
// deskew stored, without one, a restore the module does not take, a merge position that does not
// confirm, and the modes and modules it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/CAcqModule.h"
#include "tests/procedures/ProcedureBench.h"

namespace {

using proctest::M2xx;
using proctest::ProcedureRun;
using proctest::Tarn;

enum RestoreModule { Customized, Factory, RestoreFails, MergeNotConfirmed, Older };

std::string RestoreBench() {
    return Tarn(Customized, 3, "customer_deskew = yes\n") + Tarn(Factory, 5) +
           Tarn(RestoreFails, 7, "customer_deskew = yes\n") +
           Tarn(MergeNotConfirmed, 9, "customer_deskew = yes\n") + M2xx(Older, 11) +
           "[fault.1]\ntarget = module\nmodule = module.2\nkind = restore\n"
           "[fault.2]\ntarget = module\nmodule = module.3\nkind = reply\nmatch = CAL:WELD:EXT:ALIG:CUST?\n"
           "reply = 0\n";
}

class RestoreDefaultsBenchTest : public proctest::ProcedureBenchTest {
protected:
    void SetUp() override {
        ProcedureBenchTest::SetUp();
        // No fixture board: a customer restores defaults without one.
        ASSERT_NO_FATAL_FAILURE(StartBench(RestoreBench(), false));
    }
    ProcedureRun RestoreRun(int module, OperMode mode = ModeAdjustment) {
        return MakeRun(module, mode, CUST_DESKEW_FIXT, SetupRestoreDefaults, -1, RestoreDefaults);
    }
    std::string Resource(int module) { return m_modules->GetAt(module)->ResourceName().GetString(); }
    // What the run recorded, one line a record: quantity, channel, phase, value, verdict, code.
    static std::vector<std::string> Recorded(const ProcedureRun& run) {
        std::vector<std::string> lines;
        for (const MeasurementRecord& m : run.data->RunRecord().Measurements()) {
            std::string line = m.quantity + (m.channel.empty() ? "" : " " + m.channel) + ", " +
                               PhaseName(m.phase.value_or(MeasurementPhase::AsFound)) + ", " +
                               (m.value ? std::to_string(static_cast<int>(*m.value)) : "none") + ", " +
                               VerdictName(m.verdict);
            if (m.codeWritten)
                line += ", code " + std::to_string(*m.codeWritten);
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(RestoreDefaultsBenchTest, ACustomerDeskewIsRemovedAndEveryMergePositionZeroed) {
    ProcedureRun run = RestoreRun(Customized);
    EXPECT_EQ(run.Launch(), StatusPass);
    EXPECT_EQ(run.Lines(),
              (std::vector<std::string>{
                  "\tPass", "Factory Default Module Deskew settings successfully restored. (PASS)",
                  "Factory Default Merged Deskew settings successfully restored. (PASS)"}));
    EXPECT_EQ(m_modules->GetAt(Customized)->CustomerDeskewPresent(), 0);
    Sync(Customized);
    const std::vector<std::string> saves = SentTo(Resource(Customized), "CAL:WELD:EXT:ALIG:CUST ");
    ASSERT_EQ(saves.size(), 5u);
    for (int position = 0; position < 5; ++position)
        EXPECT_EQ(
            saves[size_t(position)].rfind("CAL:WELD:EXT:ALIG:CUST " + std::to_string(position) + ", 0, ", 0),
            0u)
            << saves[size_t(position)];
    EXPECT_EQ(SentTo(Resource(Customized), "CAL:EXT:ALIG:REST").size(), 1u);
    // The customer deskew found and gone, each merge position's delay written and confirmed.
    std::vector<std::string> recorded = {"customer module deskew present, as found, 1, Fail",
                                         "customer module deskew present, as left, 0, Pass"};
    for (int position = 0; position < 5; ++position)
        recorded.push_back("merged deskew delay merge position " + std::to_string(position) +
                           ", as left, 0, Pass, code 0");
    EXPECT_EQ(Recorded(run), recorded);
}

TEST_F(RestoreDefaultsBenchTest, FactorySettingsAlreadyInUseChangeNothing) {
    ProcedureRun run = RestoreRun(Factory);
    EXPECT_EQ(run.Launch(), StatusPass);
    EXPECT_EQ(run.Messages(),
              std::vector<std::string>{"This module is already using the Factory Default Module "
                                       "Deskew settings. No action is required. (PASS)"});
    Sync(Factory);
    EXPECT_TRUE(SentTo(Resource(Factory), "CAL:EXT:ALIG:REST").empty());
    EXPECT_TRUE(SentTo(Resource(Factory), "CAL:WELD").empty());
    EXPECT_EQ(Recorded(run), (std::vector<std::string>{"customer module deskew present, as found, 0, Pass",
                                                       "customer module deskew present, as left, 0, Pass"}));
}

TEST_F(RestoreDefaultsBenchTest, ARestoreThatDoesNotTakeOrAMergePositionThatDoesNotConfirmFails) {
    ProcedureRun restore = RestoreRun(RestoreFails);
    EXPECT_EQ(restore.Launch(), StatusFail);
    EXPECT_EQ(restore.Messages(),
              std::vector<std::string>{"Unable to Restore Factory Default Module Deskew settings. (FAIL)"});

    ProcedureRun merge = RestoreRun(MergeNotConfirmed);
    EXPECT_EQ(merge.Launch(), StatusFail);
    EXPECT_EQ(merge.Messages(),
              (std::vector<std::string>{
                  "Factory Default Module Deskew settings successfully restored. (PASS)",
                  "Unable to Restore Factory Default Merged Deskew settings for merge position "
                  "0. (FAIL)"}));
    EXPECT_EQ(Recorded(restore),
              (std::vector<std::string>{"customer module deskew present, as found, 1, Fail",
                                        "customer module deskew present, as left, 1, Fail"}));
    EXPECT_EQ(Recorded(merge).back(), "merged deskew delay merge position 0, as left, none, Fail, code 0");
}

TEST_F(RestoreDefaultsBenchTest, OnlyTarnModulesInAdjustment) {
    ProcedureRun older = RestoreRun(Older);
    EXPECT_EQ(older.Launch(), StatusError);
    ProcedureRun verification = RestoreRun(Customized, ModeVerification);
    EXPECT_EQ(verification.Launch(), StatusError);
    EXPECT_EQ(verification.Messages(), std::vector<std::string>{});
    EXPECT_EQ(m_modules->GetAt(Customized)->CustomerDeskewPresent(), 1);
}

}  // namespace
