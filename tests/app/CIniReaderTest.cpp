/*
 * Checks how settings are read from and written to the program's INI file, and how probe names and
 * probe types are turned into each other. The fixture replaces the whole file inside a sandbox
 * with WriteIni, lets the reader work on it and compares either the values returned or the raw
 * text from IniText. Several tests rewrite the file and go on with the same reader, so they also
 * require that it returns the new values and not remembered ones. Bad or missing entries are
 * expected to give a default instead of an error.
 */
#include "app/core/CIniReader.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ConfigSandbox.h"
#include "tests/support/TextFiles.h"

namespace {

using testsupport::ConfigSandbox;
using testsupport::ReadFile;

class CIniReaderTest : public ::testing::Test {
protected:
    void WriteIni(const std::string& content) { m_sandbox.WriteIni(CIniReader::FileName, content); }
    std::string IniText() const { return ReadFile(m_sandbox.WindowsFile(CIniReader::FileName)); }

    // Declared before the reader, so the sandbox is in place when the reader is constructed and
    // outlives it.
    ConfigSandbox m_sandbox;
    CIniReader m_reader;
};

// The defaults are not uniform: the probe type depends on the instrument, an absent operator or
// directory is an empty text, and an absent serial or lot number is "?".
TEST_F(CIniReaderTest, MissingFileGivesEveryDefault) {
    EXPECT_EQ(QX_21, m_reader.DefaultProbeType(InstTarn));
    EXPECT_EQ(QX_21, m_reader.DefaultProbeType(InstOstraM2xx));
    EXPECT_EQ(QX_14, m_reader.DefaultProbeType(InstOstraB5x));
    EXPECT_EQ(CString(""), m_reader.DefaultOperator());
    EXPECT_EQ(CString(""), m_reader.DefaultSaveDirectory());
    EXPECT_EQ(0u, CIniReader::DebugFlag());
    EXPECT_EQ(90ul, m_reader.MonitorSleep());
    EXPECT_EQ(1ul, m_reader.GetPortNumber());
    EXPECT_EQ(CString("?"), m_reader.GetProbeSerialNumber("QX-41"));
    EXPECT_EQ(CString("?"), m_reader.GetProbeLotNumber("QX-41"));
}

TEST_F(CIniReaderTest, ProbeNamesAndTypes) {
    // The index is the enum value, so a new probe type needs its name at the same position here.
    // The loop checks both directions of the conversion.
    const char* names[ProbeTypeCount] = {
        "QX-21",    "QX-31",    "QX-33",           "QX-32",           "QX-41", "QX-41DBL", "QX-42",
        "QX-42DBL", "QX-43",    "QX-51",           "QX-52",           "LNK2X", "LNK3X",    "LNK4X",
        "QX-41HCD", "QX-42HCD", "QX-12",           "QX-13",           "QX-14", "QX-11",    "AUX1X",
        "AUX2X",    "AUX-IDC",  "MFG_DESKEW_FIXT", "CUST_DESKEW_FIXT"};
    for (int type = 0; type < ProbeTypeCount; ++type) {
        SCOPED_TRACE(names[type]);
        EXPECT_EQ(CString(names[type]), CIniReader::ProbeTypeToName(static_cast<ProbeType>(type)));
        EXPECT_EQ(static_cast<ProbeType>(type), CIniReader::ProbeNameToType(names[type]));
    }
    EXPECT_EQ(QX_21, CIniReader::ProbeNameToType("qx-41"));  // case-sensitive
    EXPECT_EQ(QX_21, CIniReader::ProbeNameToType(""));
    // Names are compared whole, without trimming, and an unknown one gives QX_21.
    EXPECT_EQ(QX_21, CIniReader::ProbeNameToType("QX-41 "));
    // The table has 25 names, so 25 is the first value past its end; -1 checks the other side.
    EXPECT_EQ(CString("QX-21"), CIniReader::ProbeTypeToName(static_cast<ProbeType>(25)));
    EXPECT_EQ(CString("QX-21"), CIniReader::ProbeTypeToName(static_cast<ProbeType>(-1)));
}

// The configured probe is kept or replaced depending on the instrument: QX-41 stays QX_41 for
// InstOstraM1x but becomes QX_14 for InstOstraB5x. An unknown name such as "garbage" first counts
// as QX_21, which InstTarn keeps.
TEST_F(CIniReaderTest, DefaultProbeTypeFollowsTheModuleKind) {
    struct Case {
        const char* configured;  // nullptr: no entry
        InstrumentType kind;
        ProbeType expected;
    } cases[] = {
        {"QX-13", InstTarn, QX_41},
        {"QX-13", InstOstraB5x, QX_13},
        {"QX-13", InstOstraM2xx, QX_31},
        {"QX-11", InstOstraB5x, QX_11},
        {"QX-11", InstTarn, QX_11},
        {"QX-11", InstOstraM1x, QX_11},
        {"QX-41", InstOstraB5x, QX_14},
        {"QX-41", InstOstraM1x, QX_41},
        {"CUST_DESKEW_FIXT", InstTarn, CUST_DESKEW_FIXT},
        {"CUST_DESKEW_FIXT", InstOstraM2xx, QX_31},
        {"CUST_DESKEW_FIXT", InstOstraM1x, QX_31},
        {"CUST_DESKEW_FIXT", InstOstraB5x, QX_14},
        {"MFG_DESKEW_FIXT", InstTarn, MFG_DESKEW_FIXT},
        {"MFG_DESKEW_FIXT", InstOstraM2xx, QX_31},
        {"QX-21", InstTarn, QX_21},
        {"QX-21", InstOstraM2xx, QX_21},
        {"garbage", InstTarn, QX_21},
        {nullptr, InstOstraB5x, QX_14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.configured ? c.configured : "(none)") + " kind " + std::to_string(c.kind));
        // Without a configured name the file is written empty, which differs from the missing file
        // tested above.
        WriteIni(c.configured ? std::string("[Probe]\nDefault=") + c.configured + "\n" : std::string());
        EXPECT_EQ(c.expected, m_reader.DefaultProbeType(c.kind));
    }
}

TEST_F(CIniReaderTest, SetProbeTypeWritesTheName) {
    ASSERT_TRUE(m_reader.SetProbeType(QX_21));
    // There was no file before, so the exact text shows that the section and the key are both
    // created.
    EXPECT_EQ("[Probe]\nDefault=QX-21\n", IniText());
    EXPECT_EQ(QX_21, m_reader.DefaultProbeType(InstTarn));
    ASSERT_TRUE(m_reader.SetProbeType(AUX_IDC));
    EXPECT_EQ(AUX_IDC, m_reader.DefaultProbeType(InstTarn));
}

TEST_F(CIniReaderTest, QuestionMarkCountsAsMissingAndLongTextsAreCut) {
    // The lower-case section and key are still found, so a "?" that was not recognised would come
    // back as the operator. Of the 600 characters 511 are kept.
    WriteIni("[operator]\ndefault=?\n[SaveDirectory]\nDefault=" + std::string(600, 'd') + "\n");
    EXPECT_EQ(CString(""), m_reader.DefaultOperator());
    EXPECT_EQ(511, m_reader.DefaultSaveDirectory().GetLength());
    WriteIni("[Operator]\nDefault=?? \n[SaveDirectory]\nDefault=/data/results\n");
    EXPECT_EQ(CString("??"), m_reader.DefaultOperator());
    EXPECT_EQ(CString("/data/results"), m_reader.DefaultSaveDirectory());
}

// Each text is tried as both settings, whose ranges differ. Port 6 is accepted and 7 gives the
// default 1; a sleep of 9000 is accepted and 9001 gives 90. Zero, negative and non-numeric texts
// give the defaults, while "4x" is read as 4 from its leading digit.
TEST_F(CIniReaderTest, NumbersOutOfRangeGiveTheirDefault) {
    struct Case {
        const char* text;
        unsigned long port;
        unsigned long sleep;
    } cases[] = {
        {"7", 1, 7},       {"0", 1, 90},    {"abc", 1, 90}, {"6", 6, 6},  {"1", 1, 1},
        {"9000", 1, 9000}, {"9001", 1, 90}, {"-3", 1, 90},  {"4x", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteIni(std::string("[COMPort]\nPortNumber=") + c.text + "\n[Kalder]\nMonitorSleep=" + c.text +
                 "\n");
        EXPECT_EQ(c.port, m_reader.GetPortNumber());
        EXPECT_EQ(c.sleep, m_reader.MonitorSleep());
    }
}

TEST_F(CIniReaderTest, WritesKeepTheRestOfTheFile) {
    const std::string before =
        "; bench settings\n[Operator]\nDefault=Ann\nDebugFlag=1\n\n[COMPort]\nPortNumber=2\n";
    WriteIni(before);
    // The port is replaced in its place, with the comment, the blank line and the other keys
    // untouched. The first probe entry adds its section at the end and the second goes into that
    // same section.
    ASSERT_TRUE(m_reader.SetPortNumber("4"));
    ASSERT_TRUE(m_reader.SetProbeSerialNumber("QX-41", "B010101"));
    ASSERT_TRUE(m_reader.SetProbeLotNumber("QX-41", "L7"));
    EXPECT_EQ("; bench settings\n[Operator]\nDefault=Ann\nDebugFlag=1\n\n[COMPort]\nPortNumber=4\n"
              "[QX-41]\nSerialNumber=B010101\nLotNumber=L7\n",
              IniText());
    EXPECT_EQ(4ul, m_reader.GetPortNumber());
    EXPECT_EQ(1u, CIniReader::DebugFlag());
    // The section is found in lower case too, unlike in ProbeNameToType, which distinguishes case.
    EXPECT_EQ(CString("B010101"), m_reader.GetProbeSerialNumber("qx-41"));
    EXPECT_EQ(CString("L7"), m_reader.GetProbeLotNumber("QX-41"));
    EXPECT_EQ(CString("?"), m_reader.GetProbeLotNumber("QX-42"));
    // A value with a line break would put a second line into the file, here a section header, so
    // it is refused.
    EXPECT_FALSE(m_reader.SetProbeSerialNumber("QX-41", "1\n[Operator]"));
}

}  // namespace
