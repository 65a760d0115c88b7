/*
 * Takes DC voltage readings over GPIB and hands them back as integers. A measurement sends a text
 * command, lets ReadReading turn the reply into a float, then scales and rounds it. A failed
 * transfer or an unusable number takes the meter off line, so later calls return 0 at once; an
 * overload does not.
 */
#include "gpib/CDmm.h"

#include <cmath>

#include "app/core/GblAppSwError.h"
#include "gpib/MeterReplies.h"
#include "platform/gpib/Gpib488.h"
#include "resources/ResourceIds.h"

namespace {

constexpr const char* kModel = "34401A";
constexpr const char* kLanguageCommand = "SYST:LANG \"%s\"";
constexpr const char* kMicrovoltCommand = "MEAS:VOLT:DC? 1.0000, 0.000001";
}  // namespace

CDmm::CDmm(int primary, int secondary) : CGpib(primary, secondary, plat::T10s, 1, 0) {
    if (!Connected())
        return;
    CString identity;
    if (!Write("*RST") || !Write("*CLS") || !Write("*IDN?") || !Read(identity))
        return;
    if (identity.Find(kModel) >= 0)
        return;
    CString language;
    language.Format(kLanguageCommand, kModel);
    Write(language);
}

int CDmm::GetDCmV(int range, int resolution, int& measured, int divisor) {
    measured = 0;
    if (!Connected())
        return 0;
    // 64 bits: a divisor beyond 10^6 must not overflow the scale.
    long long scale = 1000;
    int decimals = 3;
    // One pass for each power of ten in the divisor: 1 keeps scale 1000 with 3 decimals, while 10
    // and 25 both give 10000 with 4.
    while (divisor >= 10) {
        scale *= 10;
        ++decimals;
        divisor /= 10;
    }
    CString command;
    // Volts are built from integer parts, zero-padded so that small fractions keep their place.
    // The resolution gets two more decimals: range 1000 and resolution 1 at scale 1000 send 1.000
    // and 0.00001.
    command.Format("MEAS:VOLT:DC? %lld.%0*lld, %lld.%0*lld", range / scale, decimals, range % scale,
                   resolution / scale, decimals + 2, resolution % scale);
    if (!Write(command))
        return 0;
    float value = 0.0f;
    if (!ReadReading(value))
        return 0;
    int result = 0;
    if (!RoundMeterReading(value * static_cast<float>(scale), result)) {
        Cleanup(GBL_LOAD_STRING(IDS_DMM_READING_ERROR));
        return 0;
    }
    measured = result;
    return 1;
}

int CDmm::GetDCuV(int& measured) {
    measured = 0;
    if (!Connected())
        return 0;
    if (!Write(kMicrovoltCommand))
        return 0;
    float value = 0.0f;
    if (!ReadReading(value))
        return 0;
    int tenths = 0;
    // Rounded to tenths of a microvolt first; the division below then cuts toward zero, so
    // 0.0000129 V gives 129 and is stored as 12.
    if (!RoundMeterReading(value * 10000000.0f, tenths)) {
        Cleanup(GBL_LOAD_STRING(IDS_DMM_READING_ERROR));
        return 0;
    }
    measured = tenths / 10;
    return 1;
}

int CDmm::FrontTerminalsSelected() {
    if (!Connected())
        return 0;
    CString reply;
    if (!Write("ROUT:TERM?") || !Read(reply))
        return 0;
    // A 0 can also mean a failed query; Connected() tells the two apart, because a failed transfer
    // takes the device off line.
    return reply.Find('F') >= 0 ? 1 : 0;
}

int CDmm::ReadReading(float& value) {
    CString reply;
    if (!Read(reply))
        return 0;
    reply.Remove(',');
    if (!ParseMeterNumber(reply, value)) {
        Cleanup(GBL_LOAD_STRING(IDS_DMM_READING_ERROR));
        return 0;
    }
    // An overload says the input is beyond the range, not that the meter is broken: the
    // measurement fails and the next one may succeed.
    if (std::fabs(value) >= kMeterOverloadVolts) {
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_DMM_OVERLOAD), reply.Trim().GetString());
        SetErrorMessage(text);
        return 0;
    }
    return 1;
}
