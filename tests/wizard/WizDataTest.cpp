// The wizard data without instruments: the probe-name table, the companion rule, the result arrays
// and their flat index with its bounds, the per-procedure flags, the date string, the set-up
// groups' procedures, and the probe type written back when the run ends.
#include "wizard/CWizData.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/core/CIniReader.h"
#include "resources/OstracalStrings.h"
#include "tests/support/ConfigSandbox.h"
#include "wizard/CWizBasePage.h"

namespace {

// Google Test makes a new fixture object for each test, so the configuration member gives each one
// its own private file, present before SetUp and removed after the test body.
class WizDataTest : public testing::Test {
protected:
    void SetUp() override { ostra::OstracalStrings::Register(); }

    // The wizard data reads and writes the configuration file: a private one.
    testsupport::ConfigSandbox m_config;
};

struct SpellingCase {
    const char* name;
    int type;
};

TEST_F(WizDataTest, ProbeNameToFlavorKnowsEverySpellingExactly) {
    // Several spellings lead to one type, and the letters after the number matter: "QX-41DA" is
    // the DBL type while "QX-41HB" is the HCD type. The name is compared as a whole, so "QX-4",
    // the beginning of several names, is unknown.
    const SpellingCase cases[] = {
        {"QX-12", QX_12},
        {"QX-11", QX_11},
        {"QX-21", QX_21},
        {"QX-32", QX_32},
        {"QX-32+CQ", QX_32},
        {"QX-41DA", QX_41DBL},
        {"QX-41HB", QX_41HCD},
        {"QX-42EA0", QX_42},
        {"QX-42DB2", QX_42DBL},
        {"QX-42HA1", QX_42HCD},
        {"QX-43_A3", QX_43},
        {"QX-43cC3", QX_43},
        {"QX-52", QX_52},
        {"LNK4X", LNK4X},
        {"AUX1XL", AUX1X},
        {"AUX2XL_2", AUX2X},
        {"AUX-IDC", AUX_IDC},
        {"MFG_DESKEW_FIXT", MFG_DESKEW_FIXT},
        {"CUST_DESKEW_FIXT", CUST_DESKEW_FIXT},
        // Case, extra blanks and near names are no match.
        {"qx-43_a3", CWizData::kUnknownProbe},
        {"QX-43_A3 ", CWizData::kUnknownProbe},
        {"QX-4", CWizData::kUnknownProbe},
        {"", CWizData::kUnknownProbe},
        {"DKQX4X", CWizData::kUnknownProbe},
    };
    for (const SpellingCase& c : cases)
        EXPECT_EQ(CWizData::ProbeNameToFlavor(c.name), c.type) << c.name;
    // A null name is treated like an unknown one.
    EXPECT_EQ(CWizData::ProbeNameToFlavor(nullptr), CWizData::kUnknownProbe);
    // Every type's own name maps back to it.
    for (int type = 0; type < ProbeTypeCount; ++type)
        EXPECT_EQ(CWizData::ProbeNameToFlavor(CWizData::ProbeTypeToProbeName(type)), type) << type;
}

TEST_F(WizDataTest, ProbeTypeToProbeNameIsEmptyOutsideTheTable) {
    EXPECT_EQ(CWizData::ProbeTypeToProbeName(QX_21), "QX-21");
    EXPECT_EQ(CWizData::ProbeTypeToProbeName(CUST_DESKEW_FIXT), "CUST_DESKEW_FIXT");
    // One index on each side of the table gives an empty name, and an empty name in turn maps to
    // no probe type, as the test above shows.
    EXPECT_EQ(CWizData::ProbeTypeToProbeName(-1), "");
    EXPECT_EQ(CWizData::ProbeTypeToProbeName(25), "");
}

TEST_F(WizDataTest, ProbeCompanionMatches) {
    struct Case {
        int type;
        const char* companion;
        BOOL match;
    };
    // The companion is compared exactly, so a different case or a trailing blank is no match. A
    // similar number is not enough either: QX_33 does not go with "QX3X". Types outside the table
    // and a null companion answer FALSE.
    const Case cases[] = {
        {AUX2X, "AXSMT", TRUE}, {AUX_IDC, "AX12XL", TRUE}, {QX_31, "QX3X", TRUE},  {QX_42DBL, "QX4X", TRUE},
        {QX_51, "QX4X", FALSE}, {QX_33, "QX3X", FALSE},    {QX_41, "qx4x", FALSE}, {QX_41, "QX4X ", FALSE},
        {QX_41, "QX3X", FALSE}, {25, "QX4X", FALSE},       {-1, "QX3X", FALSE},    {QX_31, nullptr, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWizData::ProbeTypeMatchesProbeCompanion(c.type, c.companion), c.match)
            << c.type << " " << (c.companion ? c.companion : "(null)");
}

TEST_F(WizDataTest, FlatResultIndexAndItsBounds) {
    struct Case {
        int proc;
        int section;
        int index;
    };
    // The index is the procedure plus 18 times the section: 4 + 18 * 2 = 40, and 17 + 18 * 15 =
    // 287 is the last one. A negative section counts as section 0. A procedure of 18 or a section
    // of 16 is out of range and gives -1, not an index that would belong to another pair.
    const Case cases[] = {
        {4, 0, 4},    {4, -1, 4},  {4, 2, 40},  {0, 1, 18},  {17, 15, 287},
        {17, -5, 17}, {18, 0, -1}, {-1, 0, -1}, {0, 16, -1}, {3, 100, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWizData::ProcIndicesToStringIdx(c.proc, c.section), c.index) << c.proc << "," << c.section;

    CWizData data(nullptr, nullptr, nullptr, nullptr);
    // The addresses are compared, since equal contents would not prove that both calls reach the
    // same array. With kFlatIndex as the second argument the first one is taken as the flat index.
    EXPECT_EQ(&data.ProcedureStrings(4, 0), &data.ProcedureStrings(4, -1));
    EXPECT_EQ(&data.ProcedureStrings(4, 2), &data.ProcedureStrings(40, CWizData::kFlatIndex));
    EXPECT_EQ(&data.ProcedureStrings(17, 15), &data.ProcedureStrings(287, CWizData::kFlatIndex));
    data.ProcedureStrings(4, 2).Add("Deskew A0\tPass");

    // Out of bounds: a spare array, emptied each time, apart from every real one.
    for (auto [proc, section] :
         {std::pair{18, 0}, {0, 16}, {288, CWizData::kFlatIndex}, {-1, CWizData::kFlatIndex}}) {
        CStringArray& stray = data.ProcedureStrings(proc, section);
        EXPECT_EQ(stray.GetSize(), 0);
        stray.Add("lost");
    }
    // The last turn of the loop left "lost" in the spare array, and the next request out of bounds
    // finds it empty again. A reference to it is therefore no place to keep lines.
    EXPECT_EQ(data.ProcedureStrings(0, 16).GetSize(), 0);
    for (int index = 0; index < CWizData::kNumProcedureStrings; ++index) {
        // Index 40 is procedure 4 in section 2, the one line added above. Walking over the whole
        // flat range shows that none of the stray lines landed in a real array.
        const int expected = index == 40 ? 1 : 0;
        EXPECT_EQ(data.ProcedureStrings(index, CWizData::kFlatIndex).GetSize(), expected) << index;
    }
    data.ClearProcedureStrings();
    EXPECT_EQ(data.ProcedureStrings(4, 2).GetSize(), 0);
}

TEST_F(WizDataTest, ProcedureFlagsAndCountersIgnoreProcNone) {
    CWizData data(nullptr, nullptr, nullptr, nullptr);
    for (int proc = 0; proc < kNumProcTypes; ++proc) {
        // A new object has the procedures shown and selected, so a caller that wants just a few
        // must deselect the others first.
        EXPECT_EQ(data.ProcedureShown(proc), 1);
        EXPECT_EQ(data.ProcedureSelected(proc), 1);
        EXPECT_EQ(data.ProcedureLoopCount(proc), 0);
    }
    data.IncrementProcedureLoopCount(Deskew);
    data.IncrementProcedureLoopCount(Deskew);
    data.IncrementProcedureFailCount(Deskew);
    data.SelectProcedure(Timebase, 0);
    // ProcNone (the end of an unknown set-up's range) reads as nothing and changes nothing.
    for (int proc : {static_cast<int>(ProcNone), -1}) {
        // The four writing calls come before the reads, so a value stored out of range would show
        // up in the checks below.
        data.ShowProcedure(proc, 1);
        data.SelectProcedure(proc, 1);
        data.IncrementProcedureLoopCount(proc);
        data.IncrementProcedureFailCount(proc);
        EXPECT_EQ(data.ProcedureShown(proc), 0);
        EXPECT_EQ(data.ProcedureSelected(proc), 0);
        EXPECT_EQ(data.ProcedureLoopCount(proc), 0);
        EXPECT_EQ(data.ProcedureFailCount(proc), 0);
    }
    // The counts made before the loop are unchanged, so the calls out of range did not spill into
    // a neighbour.
    EXPECT_EQ(data.ProcedureLoopCount(Deskew), 2);
    EXPECT_EQ(data.ProcedureFailCount(Deskew), 1);
    EXPECT_EQ(data.ProcedureSelected(Timebase), 0);
    // The two counters are cleared separately.
    data.ClearProcedureLoopCount(Deskew);
    data.ClearProcedureFailCount(Deskew);
    EXPECT_EQ(data.ProcedureLoopCount(Deskew), 0);
    EXPECT_EQ(data.ProcedureFailCount(Deskew), 0);
}

TEST_F(WizDataTest, ConstructionDefaultsWithoutAModule) {
    // The file has to be written before the object is made, because the probe and the operator
    // checked below are taken from it during construction.
    m_config.WriteIni("OSTRACAL.ini", "[Probe]\nDefault=QX-43\n[Operator]\nDefault=Kim\n");
    CWizData data(nullptr, nullptr, nullptr, nullptr);
    // Without a module the data falls back to this instrument type.
    EXPECT_EQ(data.InstrumentType(), InstOstraM2xx);
    EXPECT_EQ(data.FixtureType(), KalderTypeNone);
    EXPECT_EQ(data.ProbeFlavor(), QX_43);
    EXPECT_EQ(data.ProbeName(), "QX-43");
    EXPECT_EQ(data.ByName(), "Kim");
    EXPECT_EQ(data.Status(), StatusNotRun);
    EXPECT_EQ(data.MergeDeskewDisabled(), 1);
    // With no module there is no merged set, not even a set of one, and asking for its first
    // member gives a null pointer.
    EXPECT_EQ(data.NumMergeableModules(), 0);
    EXPECT_EQ(data.MergeModule(0), nullptr);
    EXPECT_EQ(data.DirectionNext(), 1);
    EXPECT_EQ(data.LoopLimit(), 1);
    EXPECT_EQ(data.Dmm(), nullptr);
    EXPECT_EQ(data.Scope(), nullptr);
}

TEST_F(WizDataTest, TheProbeTypeIsWrittenBackWhenTheRunEnds) {
    {
        // The inner block ends the object's life, and it is the destructor that writes the probe
        // type. Reading before the closing brace would find the old value.
        CWizData data(nullptr, nullptr, nullptr, nullptr);
        data.ProbeFlavor(QX_42DBL);
    }
    // The type is stored per instrument type, and an object without a module counts as
    // InstOstraM2xx.
    EXPECT_EQ(CIniReader().DefaultProbeType(InstOstraM2xx), QX_42DBL);
}

TEST_F(WizDataTest, DateStringIsMonthDayYearAndTwentyFourHourTime) {
    CWizData data(nullptr, nullptr, nullptr, nullptr);
    // The date stays empty until it is asked for, so an unfinished run shows none.
    EXPECT_EQ(data.FinishDate(), "");
    data.UpdateDateString();
    const std::string date = data.FinishDate().GetString();
    // The whole string must match, with each part padded to two digits: seven in the morning has
    // to read 07, not 7.
    EXPECT_TRUE(std::regex_match(
        date, std::regex(R"((0[1-9]|1[0-2])/(0[1-9]|[12]\d|3[01])/\d\d ([01]\d|2[0-3]):[0-5]\d:[0-5]\d)")))
        << date;
}

TEST_F(WizDataTest, ProcedureRangeOfEachSetUpGroup) {
    struct Case {
        int setup;
        ProcType first;
        ProcType last;
    };
    // The first and last procedure both belong to the range, so a group of one has the same value
    // twice. The set-ups 8 and -1 are unknown and give ProcNone for both ends.
    const Case cases[] = {
        {SetupProbePIC, ProbeGainAndOffset, ProbeGainAndOffset},
        {SetupModuleMIC, InputResistance, AnalogGainAndOffset},
        {SetupCertification, CertifyThresholds, CertifyThresholds},
        {SetupModuleProbeGO, Thresholds, AnalogCharacterization},
        {SetupModuleProbeTiming, Deskew, AnalogMux},
        {SetupSetupHold, SetupAndHold, SetupAndHold},
        {SetupMergedDeskew, MergeDeskew, MergeDeskew},
        {SetupRestoreDefaults, RestoreDefaults, RestoreDefaults},
        {8, ProcNone, ProcNone},
        {-1, ProcNone, ProcNone},
    };
    for (const Case& c : cases) {
        // Both results start with a value that the unknown set-ups must not return, so a call that
        // left them untouched would fail those rows.
        ProcType first = InputResistance;
        ProcType last = InputResistance;
        CWizBasePage::GetProcRange(c.setup, first, last);
        EXPECT_EQ(first, c.first) << c.setup;
        EXPECT_EQ(last, c.last) << c.setup;
    }
}

}  // namespace
