#pragma once
// The bench multimeter (a 34401A, or a 34410A switched into the 34401A's command language): DC
// voltages in integer units of a caller-chosen power of ten, microvolt readings, and the check of
// the front/rear terminal switch. Every operation returns 1 for success and 0 for failure, with
// the reason in GetErrorMessage().
#include "gpib/CGpib.h"

class CDmm : public CGpib {
public:
    CDmm(int primary, int secondary);

    // Measures on `range` (in 1/1000 V units scaled by `divisor`) and returns the reading in
    // units of 1/(1000 x divisor rounded down to a power of ten) volt.
    int GetDCmV(int range, int resolution, int& measured, int divisor);
    int GetDCuV(int& measured);
    int FrontTerminalsSelected();

private:
    // The reply as one number. A reply that is no number takes the device off line; an
    // overload is a failed reading of a meter that stays on line.
    int ReadReading(float& value);
};
