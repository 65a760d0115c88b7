// The setup-and-hold steps on modules of every width (against the scripted VISA library): how many
// steps each probe and user takes, their names, the reduced-test tables and the texts that need
// no fixture board.
#include "wizard/CSetupHoldSteps.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "module/CAcqModule.h"
#include "resources/ResourceIds.h"
#include "tests/fakes/FakeVisa.h"
#include "resources/OstracalStrings.h"
#include "tests/support/TempDir.h"
#include "tests/support/ConfigSandbox.h"
#include "wizard/CWizData.h"

namespace {

// SetUp and TearDown mirror each other: the base comes up first and goes down last, with the
// private configuration living in between.
class SetupHoldStepsTest : public testsupport::TestDirectoryTest {
protected:
    void SetUp() override {
        TestDirectoryTest::SetUp();
        ostra::OstracalStrings::Register();
        // The wizard data reads and writes the configuration file: a private one.
        m_config = std::make_unique<testsupport::ConfigSandbox>();
        // The scripted answers are static and shared by the tests of this program, so they are
        // reset before a test sets its own module width.
        FakeVisa::Reset();
    }
    void TearDown() override {
        m_config.reset();
        TestDirectoryTest::TearDown();
    }
    // A module with `sections` probe sections.
    std::unique_ptr<CAcqModule> Module(int sections, InstrumentType kind = InstOstraM2xx) {
        // The width is answered as 34 per section, so four sections answer 136. The answer is in
        // place before the module is made. There is one answer for the whole fake, so a later call
        // of this helper replaces it for earlier modules too; the tests finish asking about one
        // module before they make the next.
        FakeVisa::SetAnswer("SYST:CONF:WIDT?", std::to_string(sections * 34));
        return std::make_unique<CAcqModule>("VXI0::3::INSTR", kind);
    }

private:
    std::unique_ptr<testsupport::ConfigSandbox> m_config;
};

TEST_F(SetupHoldStepsTest, NumberOfStepsByProbeUserAndWidth) {
    struct Case {
        ProbeType probe;
        InstrumentType kind;
        int sections;
        UserType user;
        int steps;
    };
    // In these rows QX_31 and QX_43 give the customer four steps per section: 4 sections make 16,
    // 3 make 12 and 2 make 8. QX_32 takes 1, 1, 2 and 3 steps on one to four sections, which adds
    // up to the seven entries of its table. On a Tarn module the count equals the number of
    // sections.
    const Case cases[] = {
        {QX_31, InstOstraM2xx, 4, UserCustomer, 16},     {QX_31, InstOstraM2xx, 3, UserCustomer, 12},
        {QX_31, InstOstraM2xx, 4, UserManufacturing, 1}, {QX_14, InstOstraB5x, 1, UserProbeVendor, 2},
        {QX_43, InstOstraM1x, 2, UserCustomer, 8},       {QX_32, InstOstraM2xx, 1, UserCustomer, 1},
        {QX_32, InstOstraM2xx, 2, UserCustomer, 1},      {QX_32, InstOstraM2xx, 3, UserManufacturing, 2},
        {QX_32, InstOstraM2xx, 4, UserCustomer, 3},      {QX_41, InstOstraM2xx, 2, UserCustomer, 2},
        {QX_41, InstOstraM2xx, 4, UserManufacturing, 1}, {QX_33, InstOstraM2xx, 4, UserManufacturing, 0},
        {QX_21, InstOstraM2xx, 4, UserCustomer, 0},      {LNK2X, InstOstraM2xx, 4, UserCustomer, 0},
        {QX_21, InstTarn, 2, UserCustomer, 2},           {MFG_DESKEW_FIXT, InstTarn, 4, UserManufacturing, 4},
    };
    for (const Case& c : cases) {
        auto module = Module(c.sections, c.kind);
        EXPECT_EQ(CSetupHoldSteps::NumProbeSetups(c.probe, module.get(), c.user), c.steps)
            << c.probe << " on " << c.sections << " sections, user " << c.user;
    }
    // Without a module there is no width to count by, and the answer is zero steps rather than a
    // failure.
    EXPECT_EQ(CSetupHoldSteps::NumProbeSetups(QX_31, nullptr, UserCustomer), 0);
}

TEST_F(SetupHoldStepsTest, StepNamesNameTheClockAndTheSectionsAgainstIt) {
    auto wide = Module(4);
    // The step index starts at 0 and the number in the name at 1, so index 0 reads "1 of 16" and
    // index 4 below reads "5 of 16".
    EXPECT_EQ(CSetupHoldSteps::StepName(QX_31, wide.get(), UserCustomer, 0),
              "(1 of 16) CK0 against E3/E2/E1/E0/QL3/QL2");
    EXPECT_EQ(CSetupHoldSteps::StepName(QX_14, wide.get(), UserProbeVendor, 4),
              "(5 of 16) CK3 against C1/C0/D3/D2/QL1/QL0");
    // The QX-32 table counts the entries of exactly the module's width: entries 4, 5 and 6 here.
    EXPECT_EQ(CSetupHoldSteps::StepName(QX_32, wide.get(), UserCustomer, 1),
              "(2 of 3) CK3 against E3/C3/A3/A1/CK1");
    // Three entries fit this width, so index 3 is the first one past the end and gives an empty
    // name.
    EXPECT_EQ(CSetupHoldSteps::StepName(QX_32, wide.get(), UserCustomer, 3), "");
    // An empty name does not mean that there is no step: manufacturing has one step for QX_31 at
    // this width, and the customer has steps for QX_41, yet neither is named.
    EXPECT_EQ(CSetupHoldSteps::StepName(QX_31, wide.get(), UserManufacturing, 0), "");
    EXPECT_EQ(CSetupHoldSteps::StepName(QX_41, wide.get(), UserCustomer, 0), "");
    EXPECT_EQ(CSetupHoldSteps::StepName(QX_31, nullptr, UserCustomer, 0), "");

    // This call changes the scripted width to two sections, which is why the checks on the wide
    // module come before it.
    auto tarn = Module(2, InstTarn);
    // Tarn steps are named by their section alone, without a counter or a clock, and the step
    // index is the section's index.
    EXPECT_EQ(CSetupHoldSteps::StepName(QX_31, tarn.get(), UserCustomer, 0), "A2/A3/C2/C3");
    EXPECT_EQ(CSetupHoldSteps::StepName(QX_31, tarn.get(), UserCustomer, 1), "D0/D1/A0/A1");
}

TEST_F(SetupHoldStepsTest, ReducedTestEntriesByWidth) {
    // Three sections: the high-density entries of width 3 or less are 4 to 15, one per step.
    HdCrippledSHConfig entry{};
    // The step counts from the first entry that fits the width: step 0 is table entry 4 here, step
    // 11 is entry 15, and step 12 would be entry 16, past the end. The assertion ends the test on
    // a failure, so the masks are not compared on an entry that was not filled in.
    ASSERT_TRUE(CSetupHoldSteps::GetHdCrippledSHConfig(QX_31, 0, 3, entry));
    EXPECT_EQ(entry.clockMask, 0x8u);
    EXPECT_EQ(entry.j630Mask, 0xC0008u);
    ASSERT_TRUE(CSetupHoldSteps::GetHdCrippledSHConfig(QX_31, 11, 3, entry));
    EXPECT_EQ(entry.enableMask, 0x3302u);
    EXPECT_FALSE(CSetupHoldSteps::GetHdCrippledSHConfig(QX_31, 12, 3, entry));
    // QX-32 on four sections: entries 4, 5 and 6.
    ASSERT_TRUE(CSetupHoldSteps::GetHdCrippledSHConfig(QX_32, 0, 4, entry));
    EXPECT_EQ(entry.enableMask, 0x80200u);
    ASSERT_TRUE(CSetupHoldSteps::GetHdCrippledSHConfig(QX_32, 2, 4, entry));
    EXPECT_EQ(entry.j620Mask, 0x880008u);
    EXPECT_FALSE(CSetupHoldSteps::GetHdCrippledSHConfig(QX_32, 3, 4, entry));
    // QX-32 entries must match the width exactly, and none is made for five sections, so even step
    // 0 is refused.
    EXPECT_FALSE(CSetupHoldSteps::GetHdCrippledSHConfig(QX_32, 0, 5, entry));
    EXPECT_FALSE(CSetupHoldSteps::GetHdCrippledSHConfig(QX_31, -1, 4, entry));
    EXPECT_EQ(CSetupHoldSteps::HighDensityTable().size(), 16u);
    // One entry each for one and two sections, two for three and three for four: 1 + 1 + 2 + 3 =
    // 7. The entries for four sections therefore start at 4.
    EXPECT_EQ(CSetupHoldSteps::Qx32Table().size(), 7u);
}

TEST_F(SetupHoldStepsTest, TextsOfTarnModulesAndDifferentialProbes) {
    auto tarn = Module(2, InstTarn);
    // The data keeps working on this module, so the module is declared first and is destroyed
    // after it.
    CWizData data(tarn.get(), nullptr, nullptr, nullptr);
    const std::string next = ostra::OstracalStrings::Text(IDS_INSTRUCTIONS_CLICK_NEXT);
    auto text = [](UINT id) { return std::string(ostra::OstracalStrings::Text(id)); };

    data.ProbeFlavor(MFG_DESKEW_FIXT);
    EXPECT_EQ(std::string(CSetupHoldSteps::InstructionText(&data, 1)),
              text(IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE) + next);
    // The probe and the concise flag are read again on each call, so one data object serves for
    // the checks that follow. The concise text differs between the first step and the second.
    data.ConciseInstructions(1);
    EXPECT_EQ(std::string(CSetupHoldSteps::InstructionText(&data, 0)),
              text(IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE_CONCISE) + next);
    EXPECT_EQ(std::string(CSetupHoldSteps::InstructionText(&data, 1)),
              text(IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE_CONCISE2) + next);
    data.ProbeFlavor(CUST_DESKEW_FIXT);
    // The concise flag is still 1 here, so this also shows that the customer fixture keeps its
    // full text.
    EXPECT_EQ(std::string(CSetupHoldSteps::InstructionText(&data, 0)),
              text(IDS_INSTRUCTIONS_TIMING_TARN_CUST_FIXTURE) + next);
    // Past the module's sections, and for a probe that is no deskew fixture: nothing.
    EXPECT_EQ(CSetupHoldSteps::InstructionText(&data, 2), "");
    data.ProbeFlavor(QX_41);
    EXPECT_EQ(CSetupHoldSteps::InstructionText(&data, 0), "");

    auto m2xx = Module(4);
    CWizData differential(m2xx.get(), nullptr, nullptr, nullptr);
    differential.ProbeFlavor(QX_51);
    const CString dp = CSetupHoldSteps::InstructionText(&differential, 0);
    // CString's Find returns -1 when the text is absent. The search is for the exact text,
    // including its two blanks before the probe's name.
    EXPECT_NE(dp.Find("fixture's  QX-51 Setup and Hold data pins."), -1) << dp.GetString();
    // The probe's number is filled in at this stage, while the section is not.
    EXPECT_EQ(dp.Find("<DPPROBENUMBER>"), -1);
    EXPECT_NE(dp.Find("<SECTION>"), -1);  // left for the instruction page
    // Without a fixture board the high-density texts have no fixture to name.
    differential.ProbeFlavor(QX_31);
    EXPECT_EQ(CSetupHoldSteps::InstructionText(&differential, 0), "");
    EXPECT_EQ(CSetupHoldSteps::InstructionText(nullptr, 0), "");
}

}  // namespace
