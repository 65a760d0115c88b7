// Probe and test fixture headers read from what the bench's cabling plugs into a module.
#include <gtest/gtest.h>

#include "tests/module/ModuleBenchSupport.h"

namespace {

using moduletest::Module;

class ModuleHeadersBenchTest : public moduletest::ModuleBenchFixture {
protected:
    // The caller's text goes straight under the [cabling.0] heading, so it must start with plain
    // keys such as section.0. Returns null unless exactly one module was found, so each test
    // checks the pointer before using it.
    CAcqModule* StartTarn(const std::string& cabling) {
        StartBench(Module(0, 3, "0x5AA", "Vantrel,Tarn-A,C030001,FVER:5.7.0") +
                   "[cabling.0]\nmodule = module.0\n" + cabling);
        FindModules();
        EXPECT_EQ(m_modules->GetSize(), 1);
        return m_modules->GetSize() == 1 ? m_modules->GetAt(0) : nullptr;
    }
};

TEST_F(ModuleHeadersBenchTest, HeadersOfPluggedProbesAndFixtures) {
    // The number after the dot in a key is the connector number that the calls below take as their
    // first argument.
    CAcqModule* module = StartTarn("section.0 = probe QX-41 B012345\n"
                                   "section.1 = fixture QX4X\ncal_date.1 = 2024-03-01\ncal_value.1 = 135\n"
                                   "threshold.1 = 0.57\n"
                                   "section.2 = mic 2\n");
    ASSERT_NE(module, nullptr);
    AcqProbeHeader probe;
    ASSERT_EQ(module->GetProbeHeader(0, probe), AcqPhdrOk);
    EXPECT_EQ(probe.probeModel.str(), "QX-41");
    EXPECT_EQ(probe.serialNumber.str(), "B012345");
    FixtureHeader fixture;
    EXPECT_EQ(module->GetTestFixtureHeader(0, fixture), AcqPhdrError);  // a probe is no fixture

    CString companion;
    // The search begins at connector 0, passes over the probe there and returns the number of the
    // connector that holds the fixture.
    EXPECT_EQ(module->NextTestFixture(0, companion), 1);
    EXPECT_EQ(companion.str(), "QX4X");
    CString date;
    LONG value = 0;
    ASSERT_EQ(module->GetTestFixtureCal(1, date, value), 1);
    EXPECT_EQ(date.str(), "2024-03-01");
    EXPECT_EQ(value, 135);
    LONG millivolts = 0;
    ASSERT_EQ(module->GetTestFixtureThreshold(1, millivolts), 1);
    // The cabling gives the threshold in volts and the call returns millivolts: 0.57 becomes 570.
    EXPECT_EQ(millivolts, 570);

    // A MIC cable counts as connected; an empty connector does not.
    EXPECT_EQ(module->IsProbeOrFixtureConnected(2), 1);
    EXPECT_EQ(module->IsProbeOrFixtureConnected(3), 0);
    // An empty connector gives AcqPhdrNone, unlike the AcqPhdrError above for a header of the
    // wrong kind.
    EXPECT_EQ(module->GetProbeHeader(3, probe), AcqPhdrNone);
    // Connector 2 holds the MIC cable and 3 is empty, so the search runs out and returns -1.
    EXPECT_EQ(module->NextTestFixture(2, companion), -1);
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(ModuleHeadersBenchTest, AFixtureWithoutValidCalibrationGivesNoValues) {
    CAcqModule* module = StartTarn("section.1 = fixture\ncal_status.1 = 1\n");
    ASSERT_NE(module, nullptr);
    // Starts non-empty so that the empty string expected below shows that the call wrote it.
    CString companion = "x";
    EXPECT_EQ(module->IsTestFixture(1, companion), 1);
    EXPECT_EQ(companion.str(), "");  // the manufacturing deskew fixture
    LONG millivolts = 0;
    // The fixture is recognised, but with cal_status 1 the call returns 0 in place of a threshold.
    EXPECT_EQ(module->GetTestFixtureThreshold(1, millivolts), 0);
}

// Locating a fixture and reading its calibration do not judge its threshold, which they do not
// use: a header whose threshold is empty is found and calibrated, and its threshold is not
// available while the calibration is not valid.
TEST_F(ModuleHeadersBenchTest, AFixtureWithAnEmptyThresholdIsStillLocated) {
    // Connector 2 lacks only a threshold, while connector 3 also has an invalid calibration, which
    // separates the two conditions.
    CAcqModule* module = StartTarn("section.2 = fixture\nthreshold.2 =\ncal_value.2 = 77\n"
                                   "section.3 = fixture QX4X\nthreshold.3 =\ncal_status.3 = 1\n");
    ASSERT_NE(module, nullptr);
    CString companion = "x";
    EXPECT_EQ(module->NextTestFixture(0, companion), 2);
    EXPECT_EQ(companion.str(), "");
    EXPECT_EQ(module->IsTestFixture(3, companion), 1);
    EXPECT_EQ(companion.str(), "QX4X");
    CString date;
    LONG value = 0;
    ASSERT_EQ(module->GetTestFixtureCal(2, date, value), 1);
    EXPECT_EQ(value, 77);
    // A marker value: the refused threshold call below must leave the output argument alone.
    LONG millivolts = 5;
    EXPECT_EQ(module->GetTestFixtureCal(3, date, value), 0);
    EXPECT_EQ(module->GetTestFixtureThreshold(3, millivolts), 0);
    EXPECT_EQ(millivolts, 5);
    Sync();
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

// Inherits StartTarn and adds the name of one header fault as the parameter, so each fault runs as
// a test of its own.
class MalformedHeaderBenchTest : public ModuleHeadersBenchTest,
                                 public testing::WithParamInterface<const char*> {};

TEST_P(MalformedHeaderBenchTest, IsAnErrorNotAProbe) {
    const std::string fault = GetParam();
    std::string faults;
    // One fault block per connector: the same number names the block and picks the section it
    // spoils, 0 for the probe and 1 for the fixture.
    for (const char* section : {"0", "1"}) {
        faults += std::string("[fault.") + section +
                  "]\ntarget = module\nmodule = module.0\nkind = header\nsection = " + section +
                  "\nheader = " + fault + "\n";
    }
    // The fault blocks come last because each opens its own heading, and a cabling key after them
    // would fall into the last fault block.
    CAcqModule* module = StartTarn("section.0 = probe QX-41\nsection.1 = fixture QX3X\n" + faults);
    ASSERT_NE(module, nullptr);
    AcqProbeHeader probe;
    // A damaged header must be told apart from an empty connector, which would give AcqPhdrNone.
    EXPECT_EQ(module->GetProbeHeader(0, probe), AcqPhdrError);
    CString companion;
    EXPECT_EQ(module->IsTestFixture(1, companion), 0);
    // Something is there all the same.
    EXPECT_EQ(module->IsProbeOrFixtureConnected(0), 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, MalformedHeaderBenchTest,
                         testing::Values("missing-field", "bad-status", "wrong-length"));

}  // namespace
