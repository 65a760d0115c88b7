/*
 * Settings pass between the configuration file and the program here, with probe types stored by
 * name and converted through one name table. Text reads go through a single member buffer, so each
 * read overwrites the last and results are handed out as CString objects. The default probe type
 * is also fitted to the module kind by a rule table before it is returned.
 */
#include "app/core/CIniReader.h"

#include <cstdint>
#include <cstring>

#include "platform/os/PrivateProfile.h"

namespace {

// The index is the ProbeType value, so the order must follow that enumeration; a name out of place
// would change what existing configuration files mean.
const char* const kProbeNames[ProbeTypeCount] = {
    "QX-21",    "QX-31", "QX-33",    "QX-32",           "QX-41",
    "QX-41DBL", "QX-42", "QX-42DBL", "QX-43",           "QX-51",
    "QX-52",    "LNK2X", "LNK3X",    "LNK4X",           "QX-41HCD",
    "QX-42HCD", "QX-12", "QX-13",    "QX-14",           "QX-11",
    "AUX1X",    "AUX2X", "AUX-IDC",  "MFG_DESKEW_FIXT", "CUST_DESKEW_FIXT",
};

const char* const kMissing = "?";

// The 25 probe types fit in 32 bits; a type numbered 32 or higher would need a wider mask.
constexpr uint32_t Bit(ProbeType type) {
    return uint32_t{1} << type;
}

// Which configured probe types suit a module kind. The first rule whose kind bit is set in the
// module's InstrumentType applies; a zero mask applies to every other kind.
struct DefaultProbeRule {
    unsigned kindMask;
    uint32_t listed;      // probe types the rule names
    bool keepOnlyListed;  // true: only the listed types stay; false: the listed types are replaced
    ProbeType replacement;
};

// Order matters: the last row has a zero mask and matches every kind, so a row added after it
// would never be reached.
constexpr DefaultProbeRule kDefaultProbeRules[] = {
    // The B5x modules take only the QX-1x probes.
    {InstOstraB5x, Bit(QX_11) | Bit(QX_12) | Bit(QX_13) | Bit(QX_14), true, QX_14},
    // Tarn modules take every type but the QX-12/13/14.
    {InstTarn, Bit(QX_12) | Bit(QX_13) | Bit(QX_14), false, QX_41},
    // The other modules take neither the QX-12/13/14 nor the deskew fixtures.
    {0, Bit(QX_12) | Bit(QX_13) | Bit(QX_14) | Bit(MFG_DESKEW_FIXT) | Bit(CUST_DESKEW_FIXT), false, QX_31},
};

}  // namespace

ProbeType CIniReader::ProbeNameToType(const CString& name) {
    // The search starts at 1 because type 0 is also the answer for an unknown name, so looking for
    // it would change nothing.
    for (int type = 1; type < ProbeTypeCount; ++type) {
        if (name == kProbeNames[type])
            return static_cast<ProbeType>(type);
    }
    return QX_21;
}

CString CIniReader::ProbeTypeToName(ProbeType type) {
    if (type < 1 || type >= ProbeTypeCount)
        return kProbeNames[QX_21];
    return kProbeNames[type];
}

DWORD CIniReader::Read(const char* section, const char* key, const char* defaultValue) {
    return plat::GetPrivateProfileString(section, key, defaultValue, m_buffer, sizeof m_buffer, FileName);
}

CString CIniReader::ReadOptionalText(const char* section, const char* key) {
    // An empty value and a lone question mark both come back as an empty string, so callers need
    // just one test for a missing setting.
    if (Read(section, key, kMissing) == 0 || std::strcmp(m_buffer, kMissing) == 0)
        return CString();
    return CString(m_buffer);
}

ProbeType CIniReader::DefaultProbeType(InstrumentType instType) {
    ProbeType type = QX_21;
    // A missing key reads as the question mark, which matches no probe name, so it ends as QX_21
    // just as an empty value does.
    if (Read("Probe", "Default", kMissing) > 0)
        type = ProbeNameToType(m_buffer);
    for (const DefaultProbeRule& rule : kDefaultProbeRules) {
        if (rule.kindMask != 0 && (instType & rule.kindMask) == 0)
            continue;
        bool listed = (rule.listed & Bit(type)) != 0;
        // The type is replaced when it is unlisted in a keep-only rule or listed in a replace
        // rule. QX_31 on a B5x module is unlisted with keepOnlyListed true, so it becomes QX_14;
        // QX_12 on a Tarn module is listed with it false, so it becomes QX_41.
        if (listed != rule.keepOnlyListed)
            type = rule.replacement;
        break;
    }
    return type;
}

BOOL CIniReader::SetProbeType(ProbeType type) {
    return plat::WritePrivateProfileString("Probe", "Default", ProbeTypeToName(type), FileName);
}

CString CIniReader::DefaultOperator() {
    return ReadOptionalText("Operator", "Default");
}

CString CIniReader::DefaultSaveDirectory() {
    return ReadOptionalText("SaveDirectory", "Default");
}

CString CIniReader::ResultsDatabase() {
    const CString configured = ReadOptionalText("Results", "Database");
    if (!configured.IsEmpty())
        return configured;
    CString directory = DefaultSaveDirectory();
    directory.TrimRight("\\/");
    return directory + "\\" + kResultsDatabaseFileName;
}

unsigned long CIniReader::MonitorSleep() {
    unsigned long sleep = plat::GetPrivateProfileInt("Kalder", "MonitorSleep", 90, FileName);
    return (sleep == 0 || sleep > 9000) ? 90 : sleep;
}

unsigned long CIniReader::GetPortNumber() {
    unsigned long port = plat::GetPrivateProfileInt("COMPort", "PortNumber", 1, FileName);
    return (port < 1 || port > 6) ? 1 : port;
}

BOOL CIniReader::SetPortNumber(const CString& portNumber) {
    return plat::WritePrivateProfileString("COMPort", "PortNumber", portNumber, FileName);
}

unsigned int CIniReader::DebugFlag() {
    return plat::GetPrivateProfileInt("Operator", "DebugFlag", 0, FileName);
}

CString CIniReader::GetProbeSerialNumber(const CString& probeName) {
    // Unlike ReadOptionalText, this passes the question mark on to the caller, so a missing number
    // is not an empty string.
    Read(probeName, "SerialNumber", kMissing);
    return CString(m_buffer);
}

BOOL CIniReader::SetProbeSerialNumber(const CString& probeName, const CString& serialNumber) {
    return plat::WritePrivateProfileString(probeName, "SerialNumber", serialNumber, FileName);
}

CString CIniReader::GetProbeLotNumber(const CString& probeName) {
    Read(probeName, "LotNumber", kMissing);
    return CString(m_buffer);
}

BOOL CIniReader::SetProbeLotNumber(const CString& probeName, const CString& lotNumber) {
    return plat::WritePrivateProfileString(probeName, "LotNumber", lotNumber, FileName);
}
