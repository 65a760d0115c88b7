// The headers a module's probe connectors report: probes and deskew test fixtures.
#include "module/CAcqModule.h"

#include "app/core/GblAppSwError.h"
#include "module/ModuleFamilies.h"
#include "module/ReplyFields_p.h"
#include "module/StopwatchRun_p.h"

namespace {

// The kind of header, in field 0 of the reply.
constexpr LONG kHeaderNone = 0;
constexpr LONG kHeaderProbe = 1;
constexpr LONG kHeaderFixture = 10;
constexpr int kProbeHeaderFields = 14;
constexpr int kFixtureHeaderFields = 10;

constexpr const char kTestFixturePrefix[] = "DK";

// A decimal fraction in volts ("0.75", "-1.2", "2") as whole millivolts, truncated toward zero.
// The digits are taken as digits, so 0.57 gives 570 and not the 569 of a binary fraction.
bool ParseMilliVolts(const char* text, LONG& millivolts) {
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long long whole = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        whole = whole * 10 + (*p - '0');
        if (whole > 2000000)
            return false;
    }
    long long thousandths = 0;
    if (*p == '.') {
        ++p;
        int places = 0;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
            if (places < 3) {
                thousandths = thousandths * 10 + (*p - '0');
                ++places;
            }
        }
        for (; places < 3; ++places)
            thousandths *= 10;  // 0.7 V is 700 mV
    }
    if (*p != '\0' || digits == 0)
        return false;
    long long value = whole * 1000 + thousandths;
    millivolts = static_cast<LONG>(negative ? -value : value);
    return true;
}

}  // namespace

int CAcqModule::ProbeHeadersReadable() const {
    return FamilyOf(m_instType).probeHeadersReadable ? 1 : 0;
}

bool CAcqModule::IsProbeIndex(int probe) {
    return probe >= 0 && probe < NumProbes();
}

void CAcqModule::QueryHeader(int probe, CStringArray& fields) {
    CString command;
    command.Format("SYST:CONF:PROB:HEAD? %d", probe);
    Write(command);
    CString reply;
    Read(reply);
    SplitReplyFields(reply, ',', fields);
}

int CAcqModule::IsProbeOrFixtureConnected(int probe) {
    if (!IsProbeIndex(probe))
        return 0;
    StopwatchRun run(m_stopwatch);
    CStringArray fields;
    QueryHeader(probe, fields);
    if (fields.IsEmpty())
        return 0;
    return NumberStringToLong(fields[0]) != kHeaderNone ? 1 : 0;
}

// The header of `kind` with exactly `count` fields; AcqPhdrError for an index outside the
// module, which is still asked.
AcqPhdrStatus CAcqModule::ReadHeader(int probe, LONG kind, int count, CStringArray& fields) {
    AcqPhdrStatus result = IsProbeIndex(probe) ? AcqPhdrOk : AcqPhdrError;
    QueryHeader(probe, fields);
    if (fields.IsEmpty())
        return AcqPhdrError;
    LONG status = NumberStringToLong(fields[0]);
    if (status == kHeaderNone)
        return AcqPhdrNone;
    if (status != kind || fields.GetSize() != count)
        return AcqPhdrError;
    return result;
}

// Texts are kept as the module sends them: its header fields carry no quotes, and a name
// compared with the probe names must keep every character it has.
AcqPhdrStatus CAcqModule::GetProbeHeader(int probe, AcqProbeHeader& header) {
    StopwatchRun run(m_stopwatch);
    CStringArray fields;
    AcqPhdrStatus result = ReadHeader(probe, kHeaderProbe, kProbeHeaderFields, fields);
    if (result != AcqPhdrOk)
        return result;
    header.headerId = NumberStringToLong(fields[1]);
    header.probeModel = fields[2];
    header.serialNumber = fields[3];
    header.headerText3 = fields[4];
    header.headerText4 = fields[5];
    header.headerText5 = fields[6];
    LONG* values[] = {&header.headerValue1, &header.headerValue2, &header.headerValue3, &header.headerValue4,
                      &header.headerValue5, &header.headerValue6, &header.headerValue7};
    for (int i = 0; i < 7; ++i)
        *values[i] = NumberStringToLong(fields[7 + i]);
    return result;
}

AcqPhdrStatus CAcqModule::GetTestFixtureHeader(int probe, FixtureHeader& header) {
    StopwatchRun run(m_stopwatch);
    CStringArray fields;
    AcqPhdrStatus result = ReadHeader(probe, kHeaderFixture, kFixtureHeaderFields, fields);
    if (result != AcqPhdrOk)
        return result;
    LONG millivolts = 0;
    if (!ParseMilliVolts(fields[9], millivolts)) {
        CString message;
        message.Format("CAcqModule::GetTestFixtureHeader: invalid threshold: \"%s\"", fields[9].GetString());
        GBL_APP_SW_ERROR(message);
    }
    header.headerId = NumberStringToLong(fields[1]);
    header.fixtureName = fields[2];
    header.headerText2 = fields[3];
    header.headerText3 = fields[4];
    header.headerText4 = fields[5];
    header.calDate = fields[6];
    header.calStatus = NumberStringToLong(fields[7]);
    header.calValue = NumberStringToLong(fields[8]);
    header.mvThreshold = millivolts;
    return result;
}

int CAcqModule::IsTestFixture(int probe, CString& companion) {
    companion.Empty();
    FixtureHeader header;
    if (GetTestFixtureHeader(probe, header) != AcqPhdrOk)
        return 0;
    if (header.fixtureName.Left(2) != kTestFixturePrefix)
        return 0;
    companion = header.fixtureName.Mid(2);
    return 1;
}

int CAcqModule::NextTestFixture(int start, CString& companion) {
    for (int probe = start < 0 ? 0 : start; probe < NumProbes(); ++probe) {
        if (IsTestFixture(probe, companion))
            return probe;
    }
    return -1;
}

int CAcqModule::GetTestFixtureCal(int probe, CString& date, LONG& value) {
    FixtureHeader header;
    if (GetTestFixtureHeader(probe, header) != AcqPhdrOk || header.calStatus != 0)
        return 0;
    date = header.calDate;
    value = header.calValue;
    return 1;
}

int CAcqModule::GetTestFixtureThreshold(int probe, LONG& millivolts) {
    FixtureHeader header;
    if (GetTestFixtureHeader(probe, header) != AcqPhdrOk || header.calStatus != 0)
        return 0;
    millivolts = header.mvThreshold;
    return 1;
}
