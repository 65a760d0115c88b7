// The probe channel map and the probe and test fixture headers against the scripted VISA library.
#include <gtest/gtest.h>

#include <memory>

#include "module/CAcqModule.h"
#include "tests/fakes/FakeVisa.h"
#include "tests/module/ModuleTestSupport.h"

using testing::ExitedWithCode;

namespace {

// Each test scripts the instrument's replies through FakeVisa, builds a module on top of them, and
// compares what the module returns with what it wrote. FakeVisa is reached through static calls,
// so its state belongs to the process and not to the fixture. That is why SetUp resets it, and why
// replies can be changed while a module is alive.
class CAcqModuleHeadersTest : public moduletest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        FakeVisa::Reset();
    }
    // The module is built on request, not in SetUp, because construction already works out the
    // probe count. A width reply must therefore be scripted before this call. Without one, the
    // tests get a module of four probes.
    std::unique_ptr<CAcqModule> MakeModule(InstrumentType type = InstTarn) {
        return std::make_unique<CAcqModule>("VXI0::3::INSTR", type);
    }
    // The probe number is part of the query text, so each probe has its own scripted reply.
    // Setting the same probe again replaces the earlier reply for later queries.
    static void SetHeader(int probe, const std::string& reply) {
        FakeVisa::SetAnswer("SYST:CONF:PROB:HEAD? " + std::to_string(probe), reply);
    }
};

TEST_F(CAcqModuleHeadersTest, MoreThanFourProbesIsAMalformedWidth) {
    // A probe carries 34 channels, 32 data and 2 clock or qualifier, so 170 / 34 = 5 is one probe
    // too many, while 169 / 34 rounds down to 4.
    FakeVisa::SetAnswer("SYST:CONF:WIDT?", "170");
    // EXPECT_EXIT runs its statement in a child process, so the exit during construction ends only
    // the child, and the test goes on with the next width.
    EXPECT_EXIT(MakeModule(), ExitedWithCode(1),
                "CAcqModule::NumProbes: 170 channels are more than 4 probes\\.");
    // 169 channels are still four whole probes.
    FakeVisa::SetAnswer("SYST:CONF:WIDT?", "169");
    EXPECT_EQ(MakeModule()->NumProbes(), 4);
}

// The mask is scanned from bit 0 upwards and the first set bit names the result. Bits 0 to 7 are
// the clocks and qualifiers (CK0 is bit 0, QL3 is bit 7), and the data groups follow from A0 at
// bit 8 to E3 at bit 23. For example 0xC00 has bits 10 and 11 set, and bit 10 gives A2. Bits from
// 24 up name nothing, so they give an empty string alone and are ignored beside a lower bit, as in
// 0x1800000.
TEST_F(CAcqModuleHeadersTest, SectionCQMaskToNameTakesTheLowestGroupBit) {
    auto module = MakeModule();
    struct {
        DWORD mask;
        const char* name;
    } cases[] = {{0x1, "CK0"},    {0x0C, "CK2"},     {0x80, "QL3"},      {0x100, "A0"}, {0x10008, "CK3"},
                 {0xC00, "A2"},   {0x800000, "E3"},  {0x1000000, ""},    {0, ""},       {0xFF000000, ""},
                 {0x10000, "C0"}, {0x1800000, "E3"}, {0xFFFFFFFF, "CK0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(module->SectionCQMaskToName(c.mask).str(), c.name);
    }
}

TEST_F(CAcqModuleHeadersTest, EveryProbeOfAWideModuleHasItsGroups) {
    auto module = MakeModule();
    // Groups are listed from the lowest data channels up, eight channels each, so channel 31 of
    // probe 3 is 3 * 8 + 7, bit 7 of its fourth group, E3.
    const char* names[4] = {"C0/C1/C2/C3", "D0/D1/A0/A1", "D2/D3/A2/A3", "E0/E1/E2/E3"};
    // Column 0 is the name of channel 32 and column 1 that of channel 33. The pairs follow the
    // wiring of the wide module and are not in numeric order.
    const char* cq[4][2] = {{"CK3", "QL1"}, {"CK1", "CK2"}, {"CK0", "QL0"}, {"QL3", "QL2"}};
    DWORD all = 0;
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(module->ProbeName(p).str(), names[p]);
        EXPECT_EQ(module->ProbeCQName(p, 0).str(), cq[p][0]);
        EXPECT_EQ(module->ProbeCQName(p, 1).str(), cq[p][1]);
        // The masks gathered so far must not overlap the next one. Together with the final
        // comparison against ModuleMask, this shows that the probes split the module's groups
        // among them with none shared and none left over.
        EXPECT_EQ(module->ProbeMask(p) & all, 0u);  // no group on two probes
        all |= module->ProbeMask(p);
    }
    EXPECT_EQ(all, module->ModuleMask());
    // The two name forms differ in their brackets: the UI name puts the bit in round ones, the
    // hardware name in square ones. Channels 32 and 33 have no bit part and use the clock or
    // qualifier name as it is.
    EXPECT_EQ(module->GetUIChannelName(3, 31).str(), "E3(7)");
    EXPECT_EQ(module->GetHWChannelName(0, 32).str(), "CK3");
    EXPECT_EQ(module->GetHWChannelName(2, 0).str(), "D2[0]");
    EXPECT_EQ(module->SectionToPell(3), 3);
    EXPECT_EQ(module->SectionToPell(4), -1);
    EXPECT_EQ(module->SectionToPell(-1), -1);
}

// One scripted reply with the outcome expected from each of the three readers. The expectations
// are separate because a reply can be sound for one reader and an error for another, and can count
// as connected while being sound for neither.
struct HeaderCase {
    const char* name;
    const char* reply;
    AcqPhdrStatus probe;    // GetProbeHeader
    AcqPhdrStatus fixture;  // GetTestFixtureHeader
    int connected;
};

// The first field is the status: 0 for nothing, 1 for a probe, 10 for a fixture. A probe header
// must have exactly 14 fields and a fixture header exactly 10, and empty texts still count as
// fields. Connection looks at the status alone, so a bare "2" is connected although both header
// readers reject it. An empty reply is an error to the header readers, yet not connected.
const HeaderCase kHeaderCases[] = {
    {"nothing", "0", AcqPhdrNone, AcqPhdrNone, 0},
    {"empty reply", "", AcqPhdrError, AcqPhdrError, 0},
    {"probe", "1,5,PMODEL,B01234,a,b,c,1,2,3,4,5,6,7", AcqPhdrOk, AcqPhdrError, 1},
    {"probe, field missing", "1,5,PMODEL,B01234,a,b,c,1,2,3,4,5,6", AcqPhdrError, AcqPhdrError, 1},
    {"probe, field too many", "1,5,PMODEL,B01234,a,b,c,1,2,3,4,5,6,7,8", AcqPhdrError, AcqPhdrError, 1},
    {"probe, empty texts", "1,5,PMODEL,,,,,1,2,3,4,5,6,7", AcqPhdrOk, AcqPhdrError, 1},
    {"fixture", "10,3,DKQX4X,x,y,z,2024-01-15,0,120,0.75", AcqPhdrError, AcqPhdrOk, 1},
    {"fixture, field missing", "10,3,DKQX4X,x,y,z,2024-01-15,0,120", AcqPhdrError, AcqPhdrError, 1},
    {"fixture with probe length", "10,5,PMODEL,B01234,a,b,c,1,2,3,4,5,6,7", AcqPhdrError, AcqPhdrError, 1},
    {"unknown status", "7,3,DKQX4X,x,y,z,2024-01-15,0,120,0.75", AcqPhdrError, AcqPhdrError, 1},
    {"status 2", "2", AcqPhdrError, AcqPhdrError, 1},
};

TEST_F(CAcqModuleHeadersTest, EveryReplyShape) {
    auto module = MakeModule();
    for (const HeaderCase& c : kHeaderCases) {
        SCOPED_TRACE(c.name);
        SetHeader(1, c.reply);
        // Both records are created anew for each reply, so a model or fixture name left by an
        // earlier sound header cannot hide a record that was not filled.
        AcqProbeHeader probe;
        FixtureHeader fixture;
        EXPECT_EQ(module->GetProbeHeader(1, probe), c.probe);
        EXPECT_EQ(module->GetTestFixtureHeader(1, fixture), c.fixture);
        EXPECT_EQ(module->IsProbeOrFixtureConnected(1), c.connected);
        // The records are untouched unless the header is sound.
        EXPECT_EQ(probe.probeModel.IsEmpty(), c.probe != AcqPhdrOk);
        EXPECT_EQ(fixture.fixtureName.IsEmpty(), c.fixture != AcqPhdrOk);
    }
    EXPECT_EQ(FakeVisa::Written().back(), "SYST:CONF:PROB:HEAD? 1");
}

TEST_F(CAcqModuleHeadersTest, TheFieldsOfAProbeHeader) {
    auto module = MakeModule();
    // Numeric fields also accept the instrument's hexadecimal notation, so the last field, #H7, is
    // read as 7.
    SetHeader(2, "1,5,QX-41,B01234,a,\"b\",c,1,2,3,4,5,6,#H7");
    AcqProbeHeader header;
    ASSERT_EQ(module->GetProbeHeader(2, header), AcqPhdrOk);
    EXPECT_EQ(header.headerId, 5);
    EXPECT_EQ(header.probeModel.str(), "QX-41");
    EXPECT_EQ(header.serialNumber.str(), "B01234");
    EXPECT_EQ(header.headerText3.str(), "a");
    EXPECT_EQ(header.headerText4.str(), "\"b\"");  // texts are kept as they stand
    EXPECT_EQ(header.headerText5.str(), "c");
    EXPECT_EQ(header.headerValue1, 1);
    EXPECT_EQ(header.headerValue6, 6);
    EXPECT_EQ(header.headerValue7, 7);

    // The field count is right here, but one numeric field holds text. That is not reported as
    // AcqPhdrError like a wrong count: the number conversion ends the process. The status field
    // goes through the same conversion, so a reply of "one" ends it as well.
    SetHeader(2, "1,5,QX-41,B01234,a,b,c,1,2,x,4,5,6,7");
    EXPECT_EXIT(module->GetProbeHeader(2, header), ExitedWithCode(1),
                "CAcqModule::NumberStringToLong: invalid string: \"x\"");
    SetHeader(2, "one");
    EXPECT_EXIT(module->IsProbeOrFixtureConnected(2), ExitedWithCode(1),
                "CAcqModule::NumberStringToLong: invalid string: \"one\"");
}

TEST_F(CAcqModuleHeadersTest, AnIndexOutsideTheModuleIsAskedButNeverOk) {
    auto module = MakeModule();
    SetHeader(5, "1,5,PMODEL,B01234,a,b,c,1,2,3,4,5,6,7");
    AcqProbeHeader header;
    // The query goes out for index 5 and a well-formed probe reply comes back, but the index lies
    // beyond the four probes, so the result is an error. A reply of 0 still gives AcqPhdrNone.
    EXPECT_EQ(module->GetProbeHeader(5, header), AcqPhdrError);
    EXPECT_EQ(FakeVisa::Written().back(), "SYST:CONF:PROB:HEAD? 5");
    SetHeader(5, "0");
    EXPECT_EQ(module->GetProbeHeader(5, header), AcqPhdrNone);
    // The connection test asks nothing outside the module.
    size_t before = FakeVisa::Written().size();
    EXPECT_EQ(module->IsProbeOrFixtureConnected(4), 0);
    EXPECT_EQ(module->IsProbeOrFixtureConnected(-1), 0);
    EXPECT_EQ(FakeVisa::Written().size(), before);
}

TEST_F(CAcqModuleHeadersTest, TestFixturesByName) {
    auto module = MakeModule();
    // A fixture is recognized by the exact, case-sensitive prefix DK at the start of its name, and
    // the rest of the name is the companion. "DKQX4X" gives "QX4X", and "DK" alone is a fixture
    // with an empty companion.
    struct {
        const char* name;
        int fixture;
        const char* companion;
    } cases[] = {{"DK", 1, ""},   {"DKQX4X", 1, "QX4X"}, {"DKAXSMT", 1, "AXSMT"},
                 {"XDK1", 0, ""}, {"dkQX4X", 0, ""},     {"D", 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetHeader(0, std::string("10,1,") + c.name + ",,,,2024-01-15,0,120,0.75");
        // The output starts with a marker so that the comparison below shows it is cleared even
        // when the name is not a fixture's.
        CString companion = "stale";
        EXPECT_EQ(module->IsTestFixture(0, companion), c.fixture);
        EXPECT_EQ(companion.str(), c.companion);
    }
    SetHeader(0, "1,5,PMODEL,B01234,a,b,c,1,2,3,4,5,6,7");
    SetHeader(1, "0");
    SetHeader(2, "10,1,DKQX3X,,,,2024-01-15,0,120,0.75");
    SetHeader(3, "10,1,DK,,,,2024-01-15,0,120,0.75");
    CString companion;
    // The search includes its starting index and goes upwards: index 0 holds a probe and index 1
    // nothing, so 2 is found. Starting at 3 finds 3 itself and replaces the old companion with an
    // empty one. With nothing from the start onwards, the result is -1.
    EXPECT_EQ(module->NextTestFixture(0, companion), 2);
    EXPECT_EQ(companion.str(), "QX3X");
    EXPECT_EQ(module->NextTestFixture(3, companion), 3);
    EXPECT_EQ(companion.str(), "");
    SetHeader(3, "0");
    EXPECT_EQ(module->NextTestFixture(3, companion), -1);
}

TEST_F(CAcqModuleHeadersTest, CalibrationAndThresholdOfATestFixture) {
    auto module = MakeModule();
    // The threshold text is in volts and the result in whole millivolts, cut towards zero and not
    // rounded: 0.1239 gives 123 and -1.9999 gives -1999. Values such as 0.57 must come out exact,
    // since a product of binary fractions can fall just below the whole number and lose a unit
    // when cut.
    struct {
        const char* threshold;
        LONG millivolts;
    } thresholds[] = {{"0.75", 750}, {"0.57", 570},   {"1", 1000},        {"-0.075", -75},
                      {"0.7", 700},  {"0.1239", 123}, {"-1.9999", -1999}, {".5", 500}};
    for (const auto& t : thresholds) {
        SCOPED_TRACE(t.threshold);
        SetHeader(1, std::string("10,1,DK,,,,2024-01-15,0,120,") + t.threshold);
        LONG millivolts = 0;
        ASSERT_EQ(module->GetTestFixtureThreshold(1, millivolts), 1);
        EXPECT_EQ(millivolts, t.millivolts);
    }
    CString date;
    LONG value = 0;
    // The reply from the last pass of the loop is still in force. Only its threshold varied, so
    // the date and the calibration value are the same for all the cases.
    ASSERT_EQ(module->GetTestFixtureCal(1, date, value), 1);
    EXPECT_EQ(date.str(), "2024-01-15");
    EXPECT_EQ(value, 120);

    // A fixture whose calibration is not valid gives neither, and leaves the outputs alone.
    SetHeader(1, "10,1,DK,,,,2023-02-01,1,99,0.5");
    date = "kept";
    value = 7;
    LONG millivolts = 3;
    EXPECT_EQ(module->GetTestFixtureCal(1, date, value), 0);
    EXPECT_EQ(module->GetTestFixtureThreshold(1, millivolts), 0);
    EXPECT_EQ(date.str(), "kept");
    EXPECT_EQ(value, 7);
    EXPECT_EQ(millivolts, 3);

    // A threshold that is no decimal fraction is judged only where it is used: locating the
    // fixture and reading its calibration take the header as it is, and so does the threshold
    // of a fixture whose calibration is not valid.
    for (const char* bad : {"", "x", "1.2.3", "-", "0.75 V"}) {
        SCOPED_TRACE(bad);
        SetHeader(1, std::string("10,1,DKQX4X,,,,2024-01-15,0,120,") + bad);
        CString companion;
        EXPECT_EQ(module->IsTestFixture(1, companion), 1);
        EXPECT_EQ(companion.str(), "QX4X");
        EXPECT_EQ(module->NextTestFixture(1, companion), 1);
        FixtureHeader header;
        EXPECT_EQ(module->GetTestFixtureHeader(1, header), AcqPhdrOk);
        // The header record still counts as sound, with a threshold of 0 in place of the
        // unreadable text. Code that needs the real value must call GetTestFixtureThreshold, which
        // ends the process on such a text.
        EXPECT_EQ(header.mvThreshold, 0);
        ASSERT_EQ(module->GetTestFixtureCal(1, date, value), 1);
        EXPECT_EQ(value, 120);
        EXPECT_EXIT(module->GetTestFixtureThreshold(1, millivolts), ExitedWithCode(1),
                    "CAcqModule::GetTestFixtureThreshold: invalid threshold: \"");
        // With the flag at 1 the function returns 0 before it looks at the threshold text, so the
        // same bad texts no longer end the process.
        SetHeader(1, std::string("10,1,DK,,,,2024-01-15,1,120,") + bad);
        EXPECT_EQ(module->GetTestFixtureThreshold(1, millivolts), 0);
    }
    // A decimal comma splits the threshold into two fields, and the header then fails the field
    // count before any number is read.
    SetHeader(1, "10,1,DK,,,,2024-01-15,0,120,0,75");
    EXPECT_EQ(module->GetTestFixtureThreshold(1, millivolts), 0);  // eleven fields
}

TEST_F(CAcqModuleHeadersTest, OnlyTheB5xCannotReadProbeHeaders) {
    for (InstrumentType type : {InstOstraM2xx, InstOstraM1x, InstTarn, InstOstraB5x}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(MakeModule(type)->ProbeHeadersReadable(), type == InstOstraB5x ? 0 : 1);
    }
}

}  // namespace
