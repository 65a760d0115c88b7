#pragma once
// Reader and writer of the configuration file "OSTRACAL.ini" in the Windows directory, and the
// names of all probe types. Every member reads the file anew; nothing is cached. A missing file,
// section or key gives the default of each reader; out-of-range numbers give the default too.
//
//   [Probe]          Default       probe type name (DefaultProbeType, SetProbeType)
//   [Operator]       Default       operator name; "?" counts as missing
//                    DebugFlag     non-zero: diagnostics go to "OstraDebug.txt"
//   [SaveDirectory]  Default       result directory; "?" counts as missing
//   [Results]        Database      the results database; default: ostracal-results.sqlite in
//                                  the result directory
//   [Kalder]         MonitorSleep  1..9000, else 90
//   [COMPort]        PortNumber    1..6, else 1 (SetPortNumber writes it)
//   [<probe name>]   SerialNumber, LotNumber   "?" when missing
#include "app/core/InstrumentType.h"
#include "app/core/ProbeType.h"
#include "platform/os/CString.h"
#include "platform/os/WinTypes.h"

class CIniReader {
public:
    static constexpr const char* FileName = "OSTRACAL.ini";
    static constexpr const char* kResultsDatabaseFileName = "ostracal-results.sqlite";

    // Case-sensitive match against the names of types 1 to 24; anything else, "QX-21"
    // included, gives 0.
    static ProbeType ProbeNameToType(const CString& name);
    // "QX-21" for 0 and for any value outside 1 to 24.
    static CString ProbeTypeToName(ProbeType type);

    // The configured probe type, adjusted to what a module of kind `instType` can use.
    ProbeType DefaultProbeType(InstrumentType instType);
    BOOL SetProbeType(ProbeType type);

    CString DefaultOperator();
    CString DefaultSaveDirectory();
    // The history database of finished runs: [Results] Database when set, else
    // kResultsDatabaseFileName in the save directory (joined with one separator, as the
    // unattended result file is). A path as configured: Windows separators map on use.
    CString ResultsDatabase();
    unsigned long MonitorSleep();
    unsigned long GetPortNumber();
    BOOL SetPortNumber(const CString& portNumber);
    static unsigned int DebugFlag();

    CString GetProbeSerialNumber(const CString& probeName);
    BOOL SetProbeSerialNumber(const CString& probeName, const CString& serialNumber);
    CString GetProbeLotNumber(const CString& probeName);
    BOOL SetProbeLotNumber(const CString& probeName, const CString& lotNumber);

private:
    // Reads into m_buffer and returns the number of characters read.
    DWORD Read(const char* section, const char* key, const char* defaultValue);
    // A text whose lone question mark stands for "not configured".
    CString ReadOptionalText(const char* section, const char* key);

    char m_buffer[512] = {};
};
