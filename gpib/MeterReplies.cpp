#include "gpib/MeterReplies.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/os/Locale.h"

namespace {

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

}  // namespace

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
    // Out of range still parses, as "%E" takes it: a reading below the smallest float is about
    // zero, one above the largest is infinity (an overload; the caller rejects it).
    if (result.ptr == p)
        return false;
    if (result.ec == std::errc::result_out_of_range)
        parsed = BelowOne(p, result.ptr) ? 0.0f : HUGE_VALF;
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
