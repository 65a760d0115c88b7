#pragma once
// What a module's probe connector reports about the thing plugged into it: the header (identity
// record) of a probe, or that of a deskew test fixture. The module answers
// "SYST:CONF:PROB:HEAD? <probe>" with comma-separated fields, field 0 being the kind: 0 nothing
// readable, 1 a probe header (14 fields in all), 10 a test fixture header (10 fields in all).
#include "platform/os/CString.h"
#include "platform/os/WinTypes.h"

enum AcqPhdrStatus {
    AcqPhdrNone = 0,  // nothing readable at that connector
    AcqPhdrOk = 1,
    AcqPhdrError = 2,
};

struct AcqProbeHeader {
    LONG headerId = 0;
    CString probeModel;  // matched exactly against the probe names
    CString serialNumber;
    CString headerText3;
    CString headerText4;
    CString headerText5;
    LONG headerValue1 = 0;
    LONG headerValue2 = 0;
    LONG headerValue3 = 0;
    LONG headerValue4 = 0;
    LONG headerValue5 = 0;
    LONG headerValue6 = 0;
    LONG headerValue7 = 0;
};

struct FixtureHeader {
    LONG headerId = 0;
    CString fixtureName;  // "DK" followed by the probe family the fixture serves
    CString headerText2;
    CString headerText3;
    CString headerText4;
    CString calDate;
    LONG calStatus = 0;    // the calibration values count only while this is 0
    LONG calValue = 0;     // pulse delay calibration
    LONG mvThreshold = 0;  // 0 when the field is no decimal fraction (GetTestFixtureThreshold ends
                           // the program then)
};
