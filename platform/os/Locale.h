#pragma once
// Numbers in instrument commands, replies and result files never depend on the process locale:
// the Qt display adopts the desktop's locale, and a German desktop must not turn "10.000" into
// "10,000". Every formatting and parsing of such numbers goes through these two helpers.
#include <cstdarg>
#include <string>

namespace plat {

// printf-style formatting in the "C" locale.
std::string FormatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatC(const char* fmt, va_list args);

// strtod in the "C" locale; `end` as strtod's.
double StrToDoubleC(const char* text, char** end = nullptr);

}  // namespace plat
