#pragma once
// The numbers the bench instruments send, apart from their device classes so that they stand on
// their own: the multimeter's readings and the oscilloscope's measurements.
#include "platform/os/CString.h"

// One number at the start of a multimeter reply, as the C library's "%E" conversion takes it
// (leading blanks, a sign, digits, a fraction, an exponent), but in every locale the same. Out of
// range still parses: below the smallest float as 0, above the largest as infinity. False when
// no number starts the reply.
bool ParseMeterNumber(const CString& text, float& value);

// Rounds half away from zero in single precision, as the readings have always been rounded;
// false when the result does not fit an int (an overload reading, infinity, not a number).
bool RoundMeterReading(float scaled, int& out);

// What the multimeter reads when the input exceeds the range (+9.90000000E+37, or negative).
constexpr float kMeterOverloadVolts = 9.9e37f;

// An oscilloscope reply as a number; replies are numbers, possibly with a line feed, and the
// tolerant C routine takes them as they are (0 for a reply that is none).
double ScopeNumber(const CString& reply);
