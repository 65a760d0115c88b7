// The headers a module's probe connectors report: probes and deskew test fixtures.
#include "module/CAcqModule.h"

#include "app/core/GblAppSwError.h"
#include "module/ModuleFamilies.h"
#include "module/ModuleReplies.h"
#include "module/StopwatchRun_p.h"

namespace {

constexpr const char kTestFixturePrefix[] = "DK";

}  // namespace

int CAcqModule::ProbeHeadersReadable() const {
    return FamilyOf(m_instType).probeHeadersReadable ? 1 : 0;
}

bool CAcqModule::IsProbeIndex(int probe) {
    return probe >= 0 && probe < NumProbes();
}

CString CAcqModule::QueryHeader(int probe) {
    CString command;
    command.Format("SYST:CONF:PROB:HEAD? %d", probe);
    Write(command);
    CString reply;
    Read(reply);
    return reply;
}

int CAcqModule::IsProbeOrFixtureConnected(int probe) {
    if (!IsProbeIndex(probe))
        return 0;
    StopwatchRun run(m_stopwatch);
    CStringArray fields;
    SplitReplyFields(QueryHeader(probe), ',', fields);
    if (fields.IsEmpty())
        return 0;
    return NumberStringToLong(fields[0]) != kHeaderNone ? 1 : 0;
}

// A header is taken only for an index inside the module, which is still asked: outside it only
// the kind in field 0 is read. A field read that is no number is fatal, as any reply of a module
// that does not parse. A fixture's threshold is judged only where it is used
// (GetTestFixtureThreshold): locating a fixture and reading its calibration do not need it.
AcqPhdrStatus CAcqModule::TakeHeader(int probe, const HeaderParse& parse) {
    const bool inside = IsProbeIndex(probe);
    if (!inside && parse.faultField > 0)
        return AcqPhdrError;
    if (parse.fault == HeaderFault::Number)
        NumberStringToLong(parse.faultText);
    if (parse.status == AcqPhdrOk && !inside)
        return AcqPhdrError;
    return parse.status;
}

AcqPhdrStatus CAcqModule::GetProbeHeader(int probe, AcqProbeHeader& header) {
    StopwatchRun run(m_stopwatch);
    AcqProbeHeader read;
    AcqPhdrStatus result = TakeHeader(probe, ParseProbeHeader(QueryHeader(probe), read));
    if (result == AcqPhdrOk)
        header = read;
    return result;
}

AcqPhdrStatus CAcqModule::GetTestFixtureHeader(int probe, FixtureHeader& header) {
    HeaderParse parse;
    return ReadFixtureHeader(probe, header, parse);
}

AcqPhdrStatus CAcqModule::ReadFixtureHeader(int probe, FixtureHeader& header, HeaderParse& parse) {
    StopwatchRun run(m_stopwatch);
    FixtureHeader read;
    parse = ParseFixtureHeader(QueryHeader(probe), read);
    AcqPhdrStatus result = TakeHeader(probe, parse);
    if (result == AcqPhdrOk)
        header = read;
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

// The threshold is used only here, and only when the calibration is valid: a field that is no
// decimal fraction then is as fatal as any reply of a module that does not parse.
int CAcqModule::GetTestFixtureThreshold(int probe, LONG& millivolts) {
    FixtureHeader header;
    HeaderParse parse;
    if (ReadFixtureHeader(probe, header, parse) != AcqPhdrOk || header.calStatus != 0)
        return 0;
    if (!parse.thresholdValid) {
        CString message;
        message.Format("CAcqModule::GetTestFixtureThreshold: invalid threshold: \"%s\"",
                       parse.thresholdText.GetString());
        GBL_APP_SW_ERROR(message);
    }
    millivolts = header.mvThreshold;
    return 1;
}
