// The numbers the bench instruments send, on any reply: the multimeter's readings as the
// program scales and rounds them, and the oscilloscope's measurements.
#include <cmath>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "gpib/MeterReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CString reply(std::string(reinterpret_cast<const char*>(data), size).c_str());
    (void)ScopeNumber(reply);
    reply.Remove(',');
    float volts = 0.0f;
    if (!ParseMeterNumber(reply, volts))
        return 0;
    if (std::fabs(volts) >= kMeterOverloadVolts)
        return 0;  // an overload is a failed reading
    // The scales the program asks for: millivolts up to 10^-9 V, and tenths of microvolts.
    for (float scale : {1e3f, 1e6f, 1e7f, 1e9f}) {
        int reading = 0;
        if (RoundMeterReading(volts * scale, reading))
            fuzz::Check(std::fabs(static_cast<double>(reading) - static_cast<double>(volts * scale)) <= 1.0,
                        "a reading rounds to its nearest whole unit");
    }
    return 0;
}
