#include "gpib/CDmm.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "app/core/GblAppSwError.h"
#include "platform/gpib/Gpib488.h"
#include "resources/ResourceIds.h"

namespace {

constexpr const char* kModel = "34401A";
constexpr const char* kLanguageCommand = "SYST:LANG \"%s\"";
constexpr const char* kMicrovoltCommand = "MEAS:VOLT:DC? 1.0000, 0.000001";
// What the meter reads when the input exceeds the range (+9.90000000E+37, or negative).
constexpr float kOverloadVolts = 9.9e37f;

// Whether a number too small or too large for a float lies below its range rather than above
// it: the decimal exponent of its first significant digit is negative. `p`..`end` is the
// number as std::from_chars took it (digits, a fraction, an exponent; no sign).
bool BelowOne(const char* p, const char* end) {
    long long lead = 0;
    bool significant = false;
    bool fraction = false;
    for (; p < end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            fraction = true;
        } else if (fraction) {
            if (!significant) {
                --lead;
                significant = *p != '0';
            }
        } else if (significant) {
            ++lead;
        } else {
            significant = *p != '0';
        }
    }
    long long exponent = 0;
    bool negative = false;
    if (p < end) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        // Far beyond any float: saturating keeps a thousand-digit exponent from overflowing.
        for (; p < end; ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 1000000000LL);
    }
    return lead + (negative ? -exponent : exponent) < 0;
}

// One number at the start of the reply, as the C library's "%E" conversion takes it (leading
// blanks, a sign, digits, a fraction, an exponent), but in every locale the same.
bool ParseFloat(const CString& text, float& value) {
    const char* p = text.GetString();
    const char* end = p + text.GetLength();
    while (p < end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    float parsed = 0.0f;
    const auto result = std::from_chars(p, end, parsed, std::chars_format::general);
    // Out of range still parses, as "%E" takes it: a reading below the smallest float is about
    // zero, one above the largest is infinity (an overload; the caller rejects it).
    if (result.ptr == p)
        return false;
    if (result.ec == std::errc::result_out_of_range)
        parsed = BelowOne(p, result.ptr) ? 0.0f : HUGE_VALF;
    value = negative ? -parsed : parsed;
    return true;
}

// Rounds half away from zero in single precision, as the readings have always been rounded;
// false when the result does not fit an int (an overload reading, infinity, not a number).
bool RoundToInt(float scaled, int& out) {
    const float rounded = scaled >= 0.0f ? scaled + 0.5f : scaled - 0.5f;
    const double wide = rounded;
    if (!(wide > -2147483649.0 && wide < 2147483648.0))
        return false;
    out = static_cast<int>(rounded);
    return true;
}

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
    while (divisor >= 10) {
        scale *= 10;
        ++decimals;
        divisor /= 10;
    }
    CString command;
    command.Format("MEAS:VOLT:DC? %lld.%0*lld, %lld.%0*lld", range / scale, decimals, range % scale,
                   resolution / scale, decimals + 2, resolution % scale);
    if (!Write(command))
        return 0;
    float value = 0.0f;
    if (!ReadReading(value))
        return 0;
    int result = 0;
    if (!RoundToInt(value * static_cast<float>(scale), result)) {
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
    if (!RoundToInt(value * 10000000.0f, tenths)) {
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
    return reply.Find('F') >= 0 ? 1 : 0;
}

int CDmm::ReadReading(float& value) {
    CString reply;
    if (!Read(reply))
        return 0;
    reply.Remove(',');
    if (!ParseFloat(reply, value)) {
        Cleanup(GBL_LOAD_STRING(IDS_DMM_READING_ERROR));
        return 0;
    }
    // An overload says the input is beyond the range, not that the meter is broken: the
    // measurement fails and the next one may succeed.
    if (std::fabs(value) >= kOverloadVolts) {
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_DMM_OVERLOAD), reply.Trim().GetString());
        SetErrorMessage(text);
        return 0;
    }
    return 1;
}
