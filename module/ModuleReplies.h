#pragma once
// The parsing of module replies, apart from the module object so that it stands on its own:
// numbers, the fields of a reply, identity fields, probe and fixture headers. Nothing here ends
// the program: what does not parse is returned as such, and CAcqModule makes it its fatal error.
#include "module/AcqProbeHeader.h"
#include "platform/os/CString.h"
#include "platform/os/WinTypes.h"

// A number as modules send them: decimal, or "#B", "#H", "#O" and binary, hexadecimal or octal
// digits. Leading blanks and a sign are accepted (a minus negates modulo 2^32), hexadecimal takes
// an optional 0x, and the value is held to 32 bits whatever the width of the platform's long.
// False when the text is not one number to its end or the magnitude overflows; the empty text
// reads as 0.
bool ParseReplyNumber(const char* text, LONG& value);

// A decimal fraction in volts ("0.75", "-1.2", "2") as whole millivolts, truncated toward zero.
// The digits are taken as digits, so 0.57 gives 570 and not the 569 of a binary fraction.
bool ParseMilliVolts(const char* text, LONG& millivolts);

// The fields between the separators, empty ones kept: "a,,b" gives a, "" and b. The empty text
// gives no field at all.
void SplitReplyFields(const CString& reply, char separator, CStringArray& fields);
// The words between blanks; runs of blanks count as one.
void SplitReplyWords(const CString& reply, CStringArray& words);

// The position of the first comma of an identity reply at or after `from`; -1 when there is none,
// or when it stands at the very start, where the maker's name belongs.
int IdentityComma(const CString& reply, int from);
// The firmware version that follows "FVER:"; an identity without that field comes from a VISA
// stub and gives "S". False when the field is there but empty.
bool IdentityFirmware(const CString& reply, CString& version);

// A header reply taken apart. `status` is AcqPhdrNone when field 0 says nothing is connected and
// AcqPhdrError for an empty reply, another kind of header or another count of fields. A field
// that must be a number and is not one is named in `faultText` and `faultField` (the status is
// then AcqPhdrError); the fields are read in order up to it.
// A fixture's threshold (field 9) that is no decimal fraction does not spoil the header: its
// other fields are read, mvThreshold stays 0, and `thresholdValid` is false with the field's
// text in `thresholdText`, for the one use of the value to judge.
enum class HeaderFault { None, Number };
struct HeaderParse {
    AcqPhdrStatus status = AcqPhdrError;
    HeaderFault fault = HeaderFault::None;
    int faultField = -1;
    CString faultText;
    bool thresholdValid = true;
    CString thresholdText;
};
// The kind of header in field 0: 0 nothing readable, 1 a probe, 10 a test fixture.
constexpr LONG kHeaderNone = 0;
constexpr LONG kHeaderProbe = 1;
constexpr LONG kHeaderFixture = 10;
HeaderParse ParseProbeHeader(const CString& reply, AcqProbeHeader& header);
HeaderParse ParseFixtureHeader(const CString& reply, FixtureHeader& header);
