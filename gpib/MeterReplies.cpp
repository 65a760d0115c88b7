#include "gpib/MeterReplies.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/os/Locale.h"

bool ParseMeterNumber(const CString& text, float& value) {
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
    // Out of range still parses ("%E" gives infinity); the caller rejects what an int cannot hold.
    if (result.ptr == p)
        return false;
    if (result.ec == std::errc::result_out_of_range)
        parsed = HUGE_VALF;
    value = negative ? -parsed : parsed;
    return true;
}

bool RoundMeterReading(float scaled, int& out) {
    const float rounded = scaled >= 0.0f ? scaled + 0.5f : scaled - 0.5f;
    const double wide = rounded;
    if (!(wide > -2147483649.0 && wide < 2147483648.0))
        return false;
    out = static_cast<int>(rounded);
    return true;
}

double ScopeNumber(const CString& reply) {
    return plat::StrToDoubleC(reply.GetString());
}
